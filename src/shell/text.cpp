#include "shell/text.h"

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

}  // namespace pricedesk
