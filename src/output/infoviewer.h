// The model information viewer.
#pragma once

#include <cstdint>
#include <cstdio>

namespace pricedesk {

// F2: the model's information text over the whole screen until Esc, F8
// printing it; the screen is given back.  Returns 0.
int16_t dispinfo();
// Writes text xr at the cursor, universal texts indented by four.
void dispinfoline(int16_t xr);

}  // namespace pricedesk
