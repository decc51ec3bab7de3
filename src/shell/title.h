// The owner-name dialog and the title screen.
#pragma once

#include <cstdint>

namespace pricedesk {

// Asks for the owner's name and writes the owner line into the configuration
// file in place of the 'X' line at byte position xpos (-1: none; the line
// then goes at the end of the file).
void blduserid(int32_t xpos);
void logo();

}  // namespace pricedesk
