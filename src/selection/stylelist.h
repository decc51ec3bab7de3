// The style selection screen.
#pragma once

#include <cstdint>

#include "engine/buildsteps.h"

namespace pricedesk {

// Clears the screen and draws the style list's frame and key line.
void dispstybox();
// The style list screen with its window from style entry on.
void displaystyle(int16_t entry);
// Draws style stxr on screen row line; atr 'R' in reverse (the cursor bar),
// 'N' in the list's colour.
void displaysline(char atr, int16_t line, int16_t stxr);
// The style list's keys until Esc or Backspace (0), or Enter: the options
// screen of the highlighted style, then 1.  The highlight is kept in
// selection.entry and selection.line.
int16_t selectstyle();


}  // namespace pricedesk
