// The monthly loan payment table.
#pragma once

#include <cstdint>

namespace pricedesk {

// Monthly payment per dollar: row = annual rate in percent (0..16),
// column = term 12, 24, ... 72 months.
extern const float inttbl[17][6];

// Runs the loan table over rows 8 to 24 of the current screen.
int16_t getintdata();

}  // namespace pricedesk
