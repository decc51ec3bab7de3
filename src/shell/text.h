// Text helpers every layer shares, so that one set of blanks is what is
// trimmed wherever a field, a name or a line is taken apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pricedesk {

// What counts as blank around a field: blanks, tabs and line ends.
inline constexpr std::string_view kBlankChars = " \t\r\n\f\v";

// The text without the blanks around it.
std::string trimmed(std::string_view text);
// The text without the blanks after it.
std::string trimmed_right(std::string_view text);

// Text broken between words into lines of at most width characters (a
// word longer than that is cut); the blanks between lines are dropped.
std::vector<std::string> wrap_words(const std::string& text, size_t width);

}  // namespace pricedesk
