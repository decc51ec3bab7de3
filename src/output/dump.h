// The diagnostic dump of the price book (debug switch only).
#pragma once

#include <cstdint>
#include <cstdio>

namespace pricedesk {

// 401: records with their relations; anything else: with their price changes.
void dbugprint(int16_t key);
void write_dump(FILE* out, int16_t key);  // without the final form feed
// The screens' dump keys: Ctrl-F8 and Ctrl-F9 print the dump when the debug
// switch is on (and do nothing without it).  False for any other key.
bool dump_key(int16_t key);

}  // namespace pricedesk
