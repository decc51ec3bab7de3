#include "platform/terminal.h"

#include <cstdio>

namespace pricedesk {

// Placeholder until the ncurses backend lands.
bool terminal_open() {
  std::fprintf(stderr, "pricedesk: terminal backend not built yet\n");
  return false;
}

void terminal_close() {}

}  // namespace pricedesk
