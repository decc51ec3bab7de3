// The price summary printout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pricebook/pricebook.h"

namespace pricedesk {

// F8: the print menu over the screen, then the chosen form to the printer;
// a missing printer or a failed job is reported.  Returns 0.  show_all: the
// options screen's Alt-L mode, under which captions, notes and records not
// available are printed in every section.
int16_t printprice(bool show_all);
// Draws print menu line 1..4; mode 1 highlighted, 0 plain.
void priceline(int16_t mode, int16_t line);
// Prints the working book's options of one section, srchtype 'S' selected,
// 'I' standard (without invoice figures), 'O' optional, with the notes form
// outtype asks for; show_all as for printprice.
void printopt(char srchtype, int16_t outtype, FILE* prn, bool show_all);
// The section of print forms 1..3 a record of status stat is printed in:
// 'S' selected, 'I' standard, 'O' optional, 0 none.
char section_of(char stat);
// Prints the targets of opt's relations of type statcode that are on offer,
// the first one headed by comment.
void inclpr(FILE* prn, const option& opt, int16_t statcode, const char* comment);
// The whole summary of print form 1..3, as F8 prints it, written with "\n"
// line ends to out (the printer stream turns them into "\r\n").
void print_summary(FILE* out, int16_t form, bool show_all);
// The boxed part of the summary alone (the deal sheet starts with it).
void print_summary_box(FILE* out);

}  // namespace pricedesk
