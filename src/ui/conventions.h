// Shared screen and keyboard conventions: key reading, the two-line message
// box, the error report, the highlight attribute and menu choice lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/notices.h"

namespace pricedesk {

// Waits for a key: a character 1..255, or 300 + the scan code of an
// extended key.  Mouse events are passed over.
int16_t getkey();
// getkey with the mouse: a key, or a mouse event's code (platform/mouse.h),
// for the lists and menus that act on the mouse.
int16_t getinput();

// What a list does with a mouse event: a click on one of its rows
// highlights that row's entry, a double click also acts as Enter, a wheel
// notch anywhere moves as kWheelRows presses of Up or Down.
constexpr int kWheelRows = 3;
struct ListMouse {
  enum Act { None, Highlight, Choose, Up, Down } act = None;
  int16_t row = -1;  // with Highlight and Choose
};
// The act of input for a list whose entries stand on rows top..bottom
// between columns left and right; None for a key or a click elsewhere.
ListMouse list_mouse(int16_t input, int top, int bottom, int left, int right);

// The entry after current (wrapping, current itself last) whose text starts,
// after its leading blanks, with the letter or digit k in either case; -1
// when k is none or no entry does.
int16_t entry_by_letter(int16_t k, int16_t current, int16_t count,
                        const std::function<const char*(int16_t entry)>& text);
// Message box on rows 23-24; either line may be null.  Returns the key that
// dismissed it.  The current attribute afterwards is that of cell 23,3 before.
int16_t dispmsg(const char* line1, const char* line2);
// A notice's two lines in the message box: the display the program gives
// the notices seam (set_message_display).
int16_t show_message_box(const Notice& notice);
// Draws an internal error box "ERROR num=ref func=func" on rows 20-24.
void kvlogerr(int16_t ref, const char* func);
// The attribute with foreground and background exchanged (blink and
// intensity dropped): the highlight bar's.
uint8_t revatr(uint8_t atr);
// Writes dbuf at line, lside in the list colour: opt 'R' highlighted (the
// reverse of colours.selectatr), any other letter in the current attribute.
void chgchoice(char opt, int16_t line, int16_t lside, const char* dbuf);

// Where a menu's entries stand: entry i on row first_row + i, a click
// counting between columns left and right; text(i) for the letter keys.
struct MenuPlace {
  int16_t first_row = 0;
  int16_t left = 0, right = 0;
  std::function<const char*(int16_t entry)> text;
};

// The keys of a vertical menu of count entries, the main menu's, the
// make-file menu's and the print menu's: Up and Down move the highlight by
// one (not past either end; redraw(entry, false) then redraw(entry, true)),
// a letter or digit to the next entry starting with it, a click to the
// entry clicked and the wheel as Up and Down; a key of `ends` ends it and
// is returned, and so does a double click, as Enter; every other key is
// ignored.  current is the highlighted entry, drawn so by the caller, and
// is left at the one chosen.
int16_t menu_keys(int16_t& current, int16_t count,
                  const std::function<void(int16_t entry, bool highlighted)>& redraw,
                  std::initializer_list<int16_t> ends, const MenuPlace& place);

// What the user is told whenever a print job cannot start or be delivered.
inline constexpr char kNoPrinter[] = "No printer or print error.";
// Opens the printer for one print job; without one, says so and returns
// nullptr.
FILE* print_begin();
// Ends the print job; when it could not be delivered, says so and returns
// false.
bool print_end(FILE* prn);

// The message box with a printf-formatted first line (second line default).
int16_t dispmsgf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The free stack figure of the size-information messages: the program's
// declared 20000 bytes less what is in use below the mark set at start-up.
void record_stack_base(const char* base);
int stack_bytes_left();
// With the size-information switch on, the message box with that figure.
void show_stack_left();

}  // namespace pricedesk
