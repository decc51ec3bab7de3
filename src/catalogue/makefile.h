// The make file reader: the make and model lists.
#pragma once

#include <cstdint>

namespace pricedesk {

// Opens catalogue.makefile (or its alternative with "b"), reads the lists,
// leaves the file open in catalogue.makesfp.  Returns makecnt, or 0.
int16_t makeinit();

}  // namespace pricedesk
