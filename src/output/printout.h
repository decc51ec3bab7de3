// The price summary printout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pricebook/pricebook.h"

namespace pricedesk {

// show_all: the options screen's Alt-L mode, under which captions, notes and
// records not available are printed in every section.
int16_t printprice(bool show_all);
void priceline(int16_t mode, int16_t line);
void printopt(char srchtype, int16_t outtype, FILE* prn, bool show_all);
void inclpr(FILE* prn, const option& opt, int16_t statcode, const char* comment);
// The whole summary of print form 1..3, as F8 prints it, written with "\n"
// line ends to out (the printer stream turns them into "\r\n").
void print_summary(FILE* out, int16_t form, bool show_all);

}  // namespace pricedesk
