// The make-file menu and the make and model selection screen.
#pragma once

#include <cstdint>

namespace pricedesk {

// A make with more models than this shows them a box-full at a time: the
// box keeps its largest size and the highlight moves from page to page.
constexpr int kModelBoxLines = 23;

int16_t detmake();
void bldmakescr();
int16_t dispmake();
int16_t dispmodel();
int16_t selmake();
int16_t selmodel();
void chgmodchoice(char opt, int16_t line, int16_t lside, int16_t modxr);

// Draws make catalogue.makexr highlighted in the make box (nothing when the
// make file gave no makes).
void hilitemake();

}  // namespace pricedesk
