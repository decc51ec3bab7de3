/*
 * Checks how CP437 codes turn into Unicode, plain ASCII and the letters of the terminal
 * line-drawing set, and how a text-mode attribute byte turns into colours and effects on terminals
 * of different depth. Loops over the code range test the general rules, and short lists of known
 * values pin single entries.
 */
#include <gtest/gtest.h>

#include "platform/cellstyle.h"
#include "platform/cp437.h"

namespace pricedesk {
namespace {

TEST(Cp437, EveryGlyphHasItsOwnUnicodeCharacter) {
  // Typed-in characters come back through the reverse table: each glyph
  // must be told apart.  0 and 255 are blanks (space, no-break space).
  for (int ch = 1; ch < 256; ++ch) {
    // Code 255 stays in the loop, as its no-break space is not U' '.
    if (ch == ' ') continue;
    char32_t u = cp437_to_unicode(static_cast<uint8_t>(ch));
    EXPECT_NE(u, U' ') << ch;
    // Two codes sharing one character would fail here, since the way back can give only one of
    // them.
    EXPECT_EQ(unicode_to_cp437(u), ch) << ch;
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(cp437_to_unicode(201), U'\u2554');
  EXPECT_EQ(cp437_to_unicode(205), U'\u2550');
  EXPECT_EQ(cp437_to_unicode(1), U'\u263a');
  EXPECT_EQ(cp437_to_unicode(127), U'\u2302');
  EXPECT_EQ(cp437_to_unicode(130), U'\u00e9');
  EXPECT_EQ(cp437_to_unicode(254), U'\u25a0');
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int ch = 0; ch < 256; ++ch) {
    char a = cp437_to_ascii(static_cast<uint8_t>(ch));
    // Where char is signed, a code above 127 passed through unchanged would be negative and fail
    // here.
    EXPECT_GE(a, ' ') << ch;
    EXPECT_LE(a, '~') << ch;
  }
  EXPECT_EQ(cp437_to_ascii('A'), 'A');
  EXPECT_EQ(cp437_to_ascii(130), 'e');
  EXPECT_EQ(cp437_to_ascii(186), '|');
  EXPECT_EQ(cp437_to_ascii(205), '-');
  EXPECT_EQ(cp437_to_ascii(201), '+');
}

TEST(Cp437, BoxCharactersGoThroughTheLineDrawingSet) {
  struct Case { uint8_t ch; char acs; } cases[] = {
      // double line, single line, solid block and mixed box styles
      {201, 'l'}, {187, 'k'}, {200, 'm'}, {188, 'j'}, {186, 'x'}, {205, 'q'},
      {218, 'l'}, {191, 'k'}, {192, 'm'}, {217, 'j'}, {179, 'x'}, {196, 'q'},
      {219, '0'}, {213, 'l'}, {184, 'k'}, {212, 'm'}, {190, 'j'},
      {195, 't'}, {180, 'u'}, {194, 'w'}, {193, 'v'}, {197, 'n'}, {206, 'n'}, {177, 'a'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_line_acs(c.ch), c.acs) << int(c.ch);
  // The letter q stands for a horizontal line in the set, but as text it must give 0, meaning no
  // line-drawing character.
  EXPECT_EQ(cp437_line_acs('q'), 0);
  EXPECT_EQ(cp437_line_acs(248), 0);
  EXPECT_EQ(cp437_symbol_acs(248), 'f');  // degree sign
  EXPECT_EQ(cp437_symbol_acs('A'), 0);
}

TEST(CellStyle, AttributesOnEachKindOfTerminal) {
  using D = ColourDepth;
  // The low four bits are the foreground, the next three the background and the top bit blink.
  // 0x4E is foreground 14 on background 4: red and blue swap bits, so 14 becomes 11 and 4 becomes
  // 1. With eight colours, 11 becomes 3 plus bold.
  struct Case {
    uint8_t attr;
    D depth;
    CellLook look;
  } cases[] = {
      {0x07, D::Sixteen, {7, 0}},
      {0x70, D::Sixteen, {0, 7}},
      {0x1F, D::Sixteen, {15, 4}},                       // blue is ANSI 4
      {0x4E, D::Sixteen, {11, 1}},                       // yellow on red
      {0x13, D::Sixteen, {6, 4}},                        // cyan on blue
      {0x9E, D::Sixteen, {11, 4, false, true}},          // blink
      {0x1F, D::Eight, {7, 4, true}},                    // intensity becomes bold
      {0x4E, D::Eight, {3, 1, true}},
      {0x07, D::Mono, {}},
      {0x70, D::Mono, {7, 0, false, false, true}},
      {0x0F, D::Mono, {7, 0, true}},
      {0x01, D::Mono, {7, 0, false, false, false, true}},
      {0x09, D::Mono, {7, 0, true, false, false, true}},
      {0x00, D::Mono, {7, 0, false, false, false, false, true}},
      {0xF0, D::Mono, {7, 0, false, true, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cell_look(c.attr, c.depth), c.look) << std::hex << int(c.attr) << " depth "
                                                  << static_cast<int>(c.depth);
}

TEST(CellStyle, BiosColoursSwapRedAndBlue) {
  // Bits 0 and 2 change places: 1 becomes 4 and 3 becomes 6, while 0, 2, 5 and 7 stay as they are.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int bios = 0; bios < 8; ++bios) EXPECT_EQ(bios_to_ansi(bios), ansi[bios]) << bios;
}

}  // namespace
}  // namespace pricedesk
