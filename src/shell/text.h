// Text helpers every layer shares, so that one set of blanks is what is
// trimmed wherever a field, a name or a line is taken apart.
#pragma once

#include <string>
#include <string_view>

namespace pricedesk {

// What counts as blank around a field: blanks, tabs and line ends.
inline constexpr std::string_view kBlankChars = " \t\r\n\f\v";

// The text without the blanks around it.
std::string trimmed(std::string_view text);
// The text without the blanks after it.
std::string trimmed_right(std::string_view text);

}  // namespace pricedesk
