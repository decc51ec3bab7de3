// How an attribute byte looks on a terminal: the colour numbers and
// character attributes the terminal backend gives a cell.
#pragma once

#include <cstdint>

namespace pricedesk {

enum class ColourDepth {
  Mono,     // no colours: the monochrome adapter's underline/bold/reverse
  Eight,    // 8 colours: intensity shows as bold
  Sixteen,  // 16 or more colours: intensity is a bright colour
};

struct CellLook {
  int fg = 7;  // ANSI colour number, 0..15 (8..15 only with Sixteen)
  int bg = 0;  // ANSI colour number, 0..7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // drawn as blanks
  bool operator==(const CellLook&) const = default;
};

// BIOS colour numbers have red and blue the other way round from ANSI.
int bios_to_ansi(int colour);
// How attribute attr (BIOS colours, blink bit 7, intensity bit 3) looks at
// the terminal's colour depth; monochrome as the monochrome adapter shows it.
CellLook cell_look(uint8_t attr, ColourDepth depth);

}  // namespace pricedesk
