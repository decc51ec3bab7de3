// The keyboard as the program sees it: DOS-style key reads (an extended key
// comes as a zero followed by its scan code), a key-waiting test and a flush
// of keys typed ahead; typed lines are the line editor's (ui/lineedit.h).
// Keys come from a source: the terminal backend in the program, a script in
// tests.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace pricedesk {

// Key codes as getkey returns them: a character 1..255, or 300 + scan code.
namespace key {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Plus = 43, Minus = 45;
constexpr int AltE = 318, AltI = 323, AltP = 325, AltS = 331, AltD = 332, AltL = 338;
constexpr int F1 = 359, F2 = 360, F3 = 361, F4 = 362, F5 = 363, F6 = 364, F7 = 365,
              F8 = 366, F9 = 367, F10 = 368, F11 = 433, F12 = 434;
constexpr int Home = 371, Up = 372, PgUp = 373, Left = 375, Right = 377, End = 379,
              Down = 380, PgDn = 381, Ins = 382, Del = 383;
constexpr int CtrlF8 = 401, CtrlF9 = 402, CtrlF10 = 403;
}  // namespace key

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key and returns its code (1..255 or 300 + scan).
  virtual int next_key() = 0;
  virtual bool key_waiting() = 0;  // a key can be read without waiting
  virtual void flush() = 0;        // drops keys typed ahead
};

// What a key source throws when it has no key to give (a test's script has
// run out, or no source is set): a screen left waiting ends instead of
// hanging.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("key script ran out of keys") {}
};

// Where keys come from (not owned); with none a key read throws KeysExhausted.
void keyboard_set_source(KeySource* source);
KeySource* keyboard_source();
// Drops the half of an extended key already read; the source stays, as the
// caller (the program, a test's harness) set it.
void keyboard_reset();

// DOS getch: one byte; an extended key gives 0 and, on the next call, its scan code.
int kb_getch();
bool kb_hit();    // a key is waiting
void kb_flush();  // drops keys typed ahead

}  // namespace pricedesk
