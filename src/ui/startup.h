// The screens' start: the display, its colours and the owner name.
#pragma once

namespace pricedesk {

// Opens the display, chooses the attributes, reads the configuration file
// and, when it holds no owner name, runs the owner-name dialog.
void init();

// The built-in colour scheme: thirteen hexadecimal attributes in the order
// of the Colours fields.
inline constexpr char colscr[] = "71 70 07 17 47 4A 50 4F 30 17 1F 01 13";
// Reads colscr into the thirteen attributes.
void read_colour_scheme();

}  // namespace pricedesk
