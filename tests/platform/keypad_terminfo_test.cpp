// The keypad as each terminal type describes it in terminfo: whether curses
// reports a keypad key by its capability's name or our parser meets its raw
// sequence, the key is the character of the same key on the main keyboard.
#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#else
#include <curses.h>
#include <term.h>
#endif
#undef lines
#undef columns

#include <gtest/gtest.h>

#include <string>

#include "platform/keydecode.h"

namespace pricedesk {
namespace {

struct KeypadCap {
  const char* cap;         // the terminfo capability
  const char* curses_name; // what keyname() reports for it
  int key;
};

constexpr KeypadCap kKeypad[] = {
    {"ka1", "KEY_A1", '7'},   {"ka3", "KEY_A3", '9'},   {"kb2", "KEY_B2", '5'},
    {"kc1", "KEY_C1", '1'},   {"kc3", "KEY_C3", '3'},   {"kent", "KEY_ENTER", 13},
    {"kpADD", "kpADD", '+'},  {"kpSUB", "kpSUB", '-'},  {"kpMUL", "kpMUL", '*'},
    {"kpDIV", "kpDIV", '/'},  {"kpDOT", "kpDOT", '.'},  {"kpZRO", "kpZRO", '0'},
    {"kpCMA", "kpCMA", ','},
};

std::u32string code_points(const char* bytes) {
  std::u32string s;
  for (const char* p = bytes; *p; ++p) s += static_cast<char32_t>(static_cast<unsigned char>(*p));
  return s;
}

TEST(KeypadTerminfo, EveryKeypadKeyIsItsMainKeyboardCharacter) {
  for (const char* term : {"xterm", "xterm-256color", "rxvt-unicode", "screen", "tmux-256color",
                           "linux", "vt220"}) {
    int err = 0;
    ASSERT_EQ(setupterm(term, -1, &err), OK) << "no terminfo entry for " << term;
    int found = 0;
    for (const KeypadCap& k : kKeypad) {
      char* seq = tigetstr(k.cap);
      if (!seq || seq == reinterpret_cast<char*>(-1)) continue;
      ++found;
      EXPECT_EQ(key_from_curses_name(k.curses_name), k.key) << term << " " << k.cap;
      std::u32string in = code_points(seq);
      KeyParse p = parse_key_input(in.data(), in.size(), true);
      EXPECT_EQ(p.key, k.key) << term << " " << k.cap << " as raw bytes";
      EXPECT_EQ(p.used, in.size()) << term << " " << k.cap << " as raw bytes";
    }
    // The digit block's sequences of the application keypad, which a
    // terminal still in that mode sends whatever terminfo says.
    for (char digit = '0'; digit <= '9'; ++digit) {
      std::u32string in = {27, 'O', static_cast<char32_t>('p' + (digit - '0'))};
      EXPECT_EQ(parse_key_input(in.data(), in.size(), true).key, digit) << "ESC O for " << digit;
    }
    if (std::string(term).starts_with("xterm")) {
      EXPECT_EQ(found, 13) << term;
    }
    del_curterm(cur_term);
  }
}

}  // namespace
}  // namespace pricedesk
