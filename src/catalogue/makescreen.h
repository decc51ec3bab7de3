// The make-file menu and the make and model selection screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/makefile.h"

namespace pricedesk {

// A make with more models than this shows them a box-full at a time: the
// box keeps its largest size and the highlight moves from page to page.
constexpr int kModelBoxLines = 23;

// The make-file menu when the configuration lists more than one make file:
// sets catalogue.makefile and mmmsgnum to the chosen entry and returns it;
// -1 when Esc left the menu.
int16_t detmake();
// Draws the make and model screen's frame, title, key line and the chosen
// make file's message.
void bldmakescr();
// Draws the make box; returns its first row (also kept in catalogue.mktop).
int16_t dispmake();
// Draws the highlighted make's model box; returns its model count (kept in
// catalogue.modelcnt), 0 with "no models" shown.
int16_t dispmodel();
// The make list's keys: returns key::Enter (Enter, Right) or key::Esc (Esc,
// Backspace); catalogue.makexr is the highlighted make.
int16_t selmake();
// The model list's keys: Enter loads and prices the model and comes back,
// +/- change the year shown; returns key::Esc when left.
int16_t selmodel();
// Draws model modxr's line at line, lside: opt 'R' highlighted, 'N' plain.
void chgmodchoice(char opt, int16_t line, int16_t lside, int16_t modxr);

// Draws make catalogue.makexr highlighted in the make box (nothing when the
// make file gave no makes).
void hilitemake();

}  // namespace pricedesk
