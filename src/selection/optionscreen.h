// The options screen: price summary box and option list.
#pragma once

#include <cstdint>

#include "engine/buildsteps.h"
#include "engine/summary.h"

namespace pricedesk {

// The options screen for style stxr until Esc or Backspace.  Returns 0.
int16_t procoptions(int16_t stxr);
// The options screen of a build already made: the style chosen, its rules
// applied and the user's steps taken (a saved quote reopened).  The style
// is no longer the chosen one afterwards, as when the style list's Enter
// returns.
int16_t resume_options(int16_t stxr);
// priceopt, then the summary box of style stxr: act 'A' draws the box and its
// figures, any other act only the figures.  Returns 1.
int16_t procopthead(char act, int16_t stxr);
// The option list's keys until Esc or Backspace (selection.Eover is cleared
// first).  Returns 0.
int16_t selopt();
// Draws the option list's frame, headings and key line, rows top-2 to 24.
void bldoptbox(int16_t top);
// Redraws the list window from record entry on, shown records only.
void displayops(int16_t entry);
// Draws record opxr on screen row line; atr 'R' draws it in reverse (the
// cursor bar), 'N' in its normal colour.  Returns 1.
int16_t dispopline(char atr, int16_t line, int16_t opxr);
// 1 when option record entry is listed, by the F3 and Alt-L flags of
// selection; 0 when not or when entry is no option.
int16_t chkifdisp(int16_t entry);

}  // namespace pricedesk
