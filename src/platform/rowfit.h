// Fitting a row of text and figures into the room left before a frame.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pricedesk {

// The row as it is when it fits.  Otherwise blanks past the room go first;
// a figure (a word of digits, with sign, point, comma or the approximate
// mark "*") that still crosses the edge is never cut to another number:
// the row's runs of blanks are narrowed, the rightmost first, until it
// fits, and a figure that still cannot be shown whole shows as "*" up to
// the edge.  Text that crosses the edge is cut, as before.
std::string fit_row(std::string_view row, size_t room);

}  // namespace pricedesk
