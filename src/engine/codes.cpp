/*
 * Decides how a stored code is displayed: blank when its first character is a hidden leader,
 * otherwise cut.
 */
#include "engine/codes.h"

#include <cstdio>
#include <cstring>

#include "pricebook/pricebook.h"

namespace pricedesk {

bool list_prices_only(const PriceBookState& bk) { return bk.list_only; }

bool code_hidden(const char* id, const char* leaders) {
  // strchr also finds the terminating zero, so without the first test an empty code would count as
  // hidden.
  return id[0] != '\0' && std::strchr(leaders, id[0]) != nullptr;
}

void cut_code(const char* id, size_t maxlen, char* out) {
  size_t n = 0;
  while (n < maxlen && id[n] != '\0' && id[n] != '-') {
    out[n] = id[n];
    ++n;
  }
  out[n] = '\0';
}

void shown_code(const char* id, const char* leaders, size_t maxlen, const char* blank, char* out) {
  if (code_hidden(id, leaders))
    std::snprintf(out, maxlen + 1, "%s", blank);
  else
    cut_code(id, maxlen, out);
}

}  // namespace pricedesk
