// How a record's code, and whether its invoice price, is shown on the
// screens and on paper.  The stored code is 7 characters padded with
// spaces; every display cuts it before its first '-' (the part after it is
// the maker's variant, which users do not order by) and most cut it to the
// 6 columns they have room for.
#pragma once

#include <cstddef>

namespace pricedesk {

struct PriceBookState;

// True when the price books are in the dealer's list-prices-only mode:
// invoice prices are shown and printed as blanks.
bool list_prices_only(const PriceBookState& bk);

// True when the code begins with one of the characters of leaders: such
// codes are internal (universal options, "i" and "?" codes) and shown blank.
bool code_hidden(const char* id, const char* leaders);

// Copies at most maxlen characters of id, stopping before the first '-',
// into out (which holds maxlen + 1 characters).
void cut_code(const char* id, size_t maxlen, char* out);

// The code as a display shows it: the text blank for a hidden code (see
// code_hidden), else the code cut to maxlen.  out holds maxlen + 1
// characters, and so must blank.
void shown_code(const char* id, const char* leaders, size_t maxlen, const char* blank, char* out);

}  // namespace pricedesk
