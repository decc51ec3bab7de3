/*
 * Trims blanks and breaks text into lines, returning new strings, so no result points into the
 * caller's buffer.
 */
#include "shell/text.h"

#include <algorithm>

namespace pricedesk {

std::string trimmed(std::string_view text) {
  size_t b = text.find_first_not_of(kBlankChars);
  if (b == std::string_view::npos) return "";
  return std::string(text.substr(b, text.find_last_not_of(kBlankChars) - b + 1));
}

std::string trimmed_right(std::string_view text) {
  size_t e = text.find_last_not_of(kBlankChars);
  return e == std::string_view::npos ? "" : std::string(text.substr(0, e + 1));
}


std::vector<std::string> wrap_words(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  size_t at = text.find_first_not_of(' ');
  while (at != std::string::npos && at < text.size()) {
    size_t take = std::min(width, text.size() - at);
    if (at + take < text.size()) {
      // The search includes the character just past the line, so a word that fits exactly stays
      // whole: "ab cd" at width 2 gives "ab" and "cd".
      size_t space = text.rfind(' ', at + take);
      if (space != std::string::npos && space > at) take = space - at;
    }
    lines.push_back(text.substr(at, take));
    at = text.find_first_not_of(' ', at + take);
  }
  return lines;
}

}  // namespace pricedesk
