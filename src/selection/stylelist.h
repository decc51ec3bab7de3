// The style selection screen.
#pragma once

#include <cstdint>

namespace pricedesk {

void dispstybox();
void displaystyle(int16_t entry);
void displaysline(char atr, int16_t line, int16_t stxr);
int16_t selectstyle();

}  // namespace pricedesk
