// What a terminal sends for a key, turned into the key codes the program
// reads: a character 1..255 or 300 + the PC scan code of an extended key.
// The terminal backend asks curses first (keys it knows from terminfo come
// by name) and hands whatever curses passes through as plain characters to
// parse_key_input.
#pragma once

#include <cstddef>

#include "platform/mouse.h"

namespace pricedesk {

// A key curses reported, by its keyname(): "KEY_F(32)", "KEY_DOWN", or a
// terminfo extended capability such as "kDN5".  0 when it is no PC key.
int key_from_curses_name(const char* name);

// An ordinary character (a Unicode code point): its CP437 code, Backspace
// (8 or 127) as 8, CR and LF as Enter.  0 when it gives no key.
int key_from_char(char32_t ch);

struct KeyParse {
  enum Status { Key, NeedMore } status;
  int key;      // with Key: the key code, 0 when the input means no key
  size_t used;  // with Key: how many characters of the input it took
  MouseReport mouse = {};  // with Key 0: what a mouse report said, if the input was one
};

// Decodes the first key of the input: a plain character, an escape sequence
// (CSI and SS3 forms with xterm modifiers, the Linux console's function
// keys, rxvt's), a mouse report (see parse_mouse_report), or Esc followed
// by a letter or digit (an Alt key).  When
// the input may be the start of a longer sequence, NeedMore, unless at_end
// says nothing more is on its way: then a lone Esc is Esc.
KeyParse parse_key_input(const char32_t* input, size_t n, bool at_end);

}  // namespace pricedesk
