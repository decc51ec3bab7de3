// Scrambles a line as a data publisher does: each byte combined with the
// running key, which starts at the fixed value and counts down.
#pragma once

#include <string>

#include "shell/config.h"

namespace pricedesk::test {

inline std::string scrambled(const std::string& plain) {
  std::string out;
  uint8_t k = kScrambleKeyStart;
  for (char c : plain) out += static_cast<char>(static_cast<uint8_t>(c) ^ k--);
  return out;
}

}  // namespace pricedesk::test
