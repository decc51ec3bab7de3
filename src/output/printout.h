// The price summary printout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/summary.h"

namespace pricedesk {

// F8: the print menu over the screen, then the chosen form to the printer;
// a missing printer or a failed job is reported.  Returns 0.  show_all: the
// options screen's Alt-L mode, under which captions, notes and records not
// available are printed in every section.
int16_t printprice(bool show_all);
// Draws print menu line 1..4; mode 1 highlighted, 0 plain.
void priceline(int16_t mode, int16_t line);

}  // namespace pricedesk
