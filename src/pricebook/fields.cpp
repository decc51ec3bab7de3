/*
 * Copies fields out of lines that are read in place, and reports lines that are not taken.
 * table_full decides whether an entry fits and hands a refused line to debugline, which cuts it to
 * the message box's width.
 */
#include "pricebook/fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {
// Columns the message box leaves for one line of text.
constexpr size_t kMessageWidth = 76;
}  // namespace

const char* line_end(const char* line) { return strchrnul(line, '\n'); }

size_t field_copy(const Field& f, char* out, size_t limit) {
  size_t n = 0;
  while (n < f.n && n < limit && f.p[n]) {
    out[n] = f.p[n];
    ++n;
  }
  out[n] = 0;
  return n;
}

int16_t debugline(const char* message, std::string_view line, bool line_first) {
  char shown[kMessageWidth + 1];
  size_t n = std::min(line.size(), kMessageWidth);
  // The view need not end in a zero, so the cut copy gets its own.
  std::memcpy(shown, line.data(), n);
  shown[n] = 0;
  return line_first ? data_problem(shown, message) : data_problem(message, shown);
}

// With capacity 200, a count of 199 passes and 200 is refused, whether or not debug is on.
bool table_full(int count, int capacity, const char* message, std::string_view line) {
  if (count < capacity) return false;
  if (switches.debug) debugline(message, line);
  return true;
}

}  // namespace pricedesk
