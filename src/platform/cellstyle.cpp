#include "platform/cellstyle.h"

namespace pricedesk {

int bios_to_ansi(int colour) {
  return (colour & 2) | ((colour & 1) << 2) | ((colour & 4) >> 2);
}

namespace {

// The monochrome adapter knows only a few looks: black on light is reverse,
// blue (foreground 1) is underlined, black on black is not shown.
CellLook mono_look(uint8_t attr) {
  CellLook look;
  int fg = attr & 7, bg = (attr >> 4) & 7;
  look.bold = (attr & 0x08) != 0;
  look.blink = (attr & 0x80) != 0;
  if (fg == 0 && bg == 0)
    look.invisible = true;
  else if (fg == 0)
    look.reverse = true;
  else if (fg == 1 && bg == 0)
    look.underline = true;
  return look;
}

}  // namespace

CellLook cell_look(uint8_t attr, ColourDepth depth) {
  if (depth == ColourDepth::Mono) return mono_look(attr);
  CellLook look;
  bool bright = (attr & 0x08) != 0;
  look.fg = bios_to_ansi(attr & 7);
  look.bg = bios_to_ansi((attr >> 4) & 7);
  look.blink = (attr & 0x80) != 0;
  if (bright) {
    if (depth == ColourDepth::Sixteen)
      look.fg += 8;
    else
      look.bold = true;
  }
  return look;
}

}  // namespace pricedesk
