// The price summary: its figures and the printout's text, as F8 prints it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pricebook/pricebook.h"

namespace pricedesk {

// Each works on the price books bk (its working book and texts).

// Prints the working book's options of one section, srchtype 'S' selected,
// 'I' standard (without invoice figures), 'O' optional, with the notes form
// outtype asks for; show_all: the options screen's Alt-L mode, under which
// captions, notes and records not available are printed in every section.
void printopt(const PriceBookState& bk, char srchtype, int16_t outtype, FILE* prn, bool show_all);
// The section of print forms 1..3 a record of status stat is printed in:
// 'S' selected, 'I' standard, 'O' optional, 0 none.
char section_of(char stat);
// Prints the targets of opt's relations of type statcode that are on offer,
// the first one headed by comment.
void inclpr(const PriceBookState& bk, FILE* prn, const option& opt, int16_t statcode, const char* comment);
// The whole summary of print form 1..3, as F8 prints it, written with "\n"
// line ends to out (the printer stream turns them into "\r\n").
void print_summary(const PriceBookState& bk, FILE* out, int16_t form, bool show_all);
// The boxed part of the summary alone (the deal sheet starts with it).
void print_summary_box(const PriceBookState& bk, FILE* out);
// The list TOTAL of the summary box (row 6) for style stxr: style,
// shipping and options.
long summary_list_total(const PriceBookState& bk, int16_t stxr);

}  // namespace pricedesk
