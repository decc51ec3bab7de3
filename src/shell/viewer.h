// The full-screen text file viewer for the guide, the order form and the
// read-me file.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"

namespace pricedesk {

// file: 'i' guide.txt, 'o' order.txt, 'r' readme.txt.
void info(int16_t file);
int16_t dispfile(DosFile* dfp, char prsv);

}  // namespace pricedesk
