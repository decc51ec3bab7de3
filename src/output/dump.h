// The diagnostic dump of the price book (debug switch only).
#pragma once

#include <cstdint>
#include <cstdio>

namespace pricedesk {

// Prints the working book's records to the printer: key 401 (Ctrl-F8) with
// their relations, any other key with their price changes.  Nothing without
// a printer.
void dbugprint(int16_t key);
void write_dump(FILE* out, int16_t key);  // without the final form feed
// The screens' dump keys: Ctrl-F8 and Ctrl-F9 print the dump when the debug
// switch is on (and do nothing without it).  False for any other key.
bool dump_key(int16_t key);

}  // namespace pricedesk
