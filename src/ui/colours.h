// The screens' colour attributes, one struct, so that a test puts them
// back to their start in one assignment.
#pragma once

#include <cstdint>

namespace pricedesk {

// The thirteen screen attributes; the defaults are the monochrome set.
struct Colours {
  uint16_t logoatr = 0x70;       // title screen
  uint16_t fileatr = 0x07;       // text viewer
  uint16_t backatr = 0x07;       // menu and make screen background
  uint16_t selectboxatr = 0x70;  // frames and headings of the lists
  uint16_t selectatr = 0x70;     // list entries
  uint16_t msgatr = 0x70;        // message box
  uint16_t sumfixatr = 0x70;     // summary box frame and labels
  uint16_t sumvaratr = 0x07;     // summary box figures
  uint16_t optfixatr = 0x70;     // option list frame and headings
  uint16_t optselatr = 0x07;     // option not in the vehicle
  uint16_t optincatr = 0x0F;     // option in the vehicle
  uint16_t optspecatr = 0x07;    // not used on any screen
  uint16_t dataatr = 0x07;       // loan table
};
inline Colours colours;

}  // namespace pricedesk
