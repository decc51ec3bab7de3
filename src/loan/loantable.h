// The monthly loan payment table.
#pragma once

#include <cstdint>

namespace pricedesk {

// Monthly payment per dollar: row = annual rate in percent (0..16),
// column = term 12, 24, ... 72 months.
extern const float inttbl[17][6];

// Runs the loan table over rows 8 to 24 of the current screen.
int16_t getintdata();

// The figures of one table cell: the monthly payment as the table prints it
// (before the "%4.0f" rounding) and the total interest.
double monthly_payment(uint16_t loan, int rate, int term_index);
double total_interest(uint16_t loan, int rate, int term_index);

}  // namespace pricedesk
