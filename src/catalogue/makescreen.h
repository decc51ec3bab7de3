// The make-file menu and the make and model selection screen.
#pragma once

#include <cstdint>

namespace pricedesk {

int16_t detmake();
void bldmakescr();
int16_t dispmake();
int16_t dispmodel();
int16_t selmake();
int16_t selmodel();
void chgmodchoice(char opt, int16_t line, int16_t lside, int16_t modxr);

}  // namespace pricedesk
