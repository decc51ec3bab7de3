// The model information viewer.
#pragma once

#include <cstdint>
#include <cstdio>

namespace pricedesk {

int16_t dispinfo();
void dispinfoline(int16_t xr);
// The printed form of the information text (without the final form feed).
void print_info(FILE* out);

}  // namespace pricedesk
