// The make-file menu and the make and model selection screen.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pricedesk {

// A make with more models than this shows them a box-full at a time: the
// box keeps its largest size and the highlight moves from page to page.
constexpr int kModelBoxLines = 23;

int16_t detmake();
// The name of make-file entry `entry` of the configuration: its file name
// and the year suffix, in out (size bytes).
void build_makefile_name(int16_t entry, char* out, size_t size);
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
