// The relation displays (F4, F5, F6) and the help box (F1).
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace pricedesk {

int16_t dispincinfo(int16_t entry);
int16_t dispinclopt(int16_t entry);
int16_t dispoptreq(int16_t entry);
int16_t opthelp();

// A box drawn over the screen that gives back what it covered, for the
// dialogs and message boxes of the option rules and the help box: saves the
// rectangle, then frames it in `style` and `atr` with a blank inside in the
// same attribute; the current attribute becomes `atr`.
void open_box(SavedRect& saved, int style, uint8_t atr, unsigned top, unsigned left,
              unsigned bottom, unsigned right);
// Puts the covered cells back; the current attribute becomes 07.
void close_box(const SavedRect& saved);

}  // namespace pricedesk
