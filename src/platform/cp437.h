// Code page 437, the character set of the cell buffer, and what a terminal
// can show for each of its 256 characters.
#pragma once

#include <cstdint>

namespace pricedesk {

// The Unicode character of a CP437 glyph.  Control codes have glyphs too
// (1 is a smiling face, 26 an arrow); 0 and 255 show as blanks.
char32_t cp437_to_unicode(uint8_t ch);
// The CP437 character of a Unicode character, or -1 when CP437 has none.
int unicode_to_cp437(char32_t ch);
// The nearest plain ASCII character, for terminals without Unicode.
char cp437_to_ascii(uint8_t ch);
// The terminal line-drawing (ACS) character of a box or block glyph, as its
// acsc letter ('l' upper-left corner, 'q' horizontal line, ...); 0 when the
// glyph is not part of the line-drawing set.  Double lines become single.
char cp437_line_acs(uint8_t ch);
// Further glyphs that the line-drawing set happens to have (degree sign,
// arrows, bullet, ...), for terminals without Unicode; 0 when none.
char cp437_symbol_acs(uint8_t ch);

}  // namespace pricedesk
