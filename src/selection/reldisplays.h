// The relation displays (F4, F5, F6) and the help box (F1).
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace pricedesk {

int16_t dispincinfo(int16_t entry);
int16_t dispinclopt(int16_t entry);
int16_t dispoptreq(int16_t entry);
int16_t opthelp();


}  // namespace pricedesk
