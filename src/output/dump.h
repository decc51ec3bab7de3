// The diagnostic dump of the price book (debug switch only).
#pragma once

#include <cstdint>
#include <cstdio>

namespace pricedesk {

// 401: records with their relations; anything else: with their price changes.
void dbugprint(int16_t key);
void write_dump(FILE* out, int16_t key);  // without the final form feed

}  // namespace pricedesk
