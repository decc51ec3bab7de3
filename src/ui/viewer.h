// The full-screen text file viewer for the guide, the order form and the
// read-me file.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/dosfile.h"

namespace pricedesk {

// Shows a text in the viewer until Esc or Backspace: file 'i' guide.txt,
// 'o' order.txt, 'r' readme.txt; any other letter shows nothing.  A file
// that cannot be opened gets "IO error or no file.".
void info(int16_t file);
// The viewer on an open text over the whole screen until Esc or Backspace,
// F8 printing it; the screen is given back.  prsv is unused.  Returns 0.
int16_t dispfile(DosFile* dfp, char prsv);

// The window on rows 1 to 23 that both text viewers page through: lines
// 1..linecnt, of which draw shows count from line first on, from row top
// down.  Rows uncovered by a scroll are blanked in attribute attr.
struct TextWindow {
  int16_t linecnt = 0;
  int attr = 0x07;
  std::function<void(int first, int top, int count)> draw;
  std::function<void()> print;  // F8
};

// The viewers' keys until Esc or Backspace: Up/Down move a line, PgUp/PgDn
// 18 lines, Home goes to the first line and End to the last 20.  The
// position shows on row 24.  The caller has drawn the first page.
void page_text(const TextWindow& window);

}  // namespace pricedesk
