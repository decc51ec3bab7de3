// The mouse: what terminals report of it, and the events the program reads.
//
// Mouse events travel with the keys, as codes beyond every key's code (a
// key is at most 300 + 255), so that the key codes stay exactly what they
// are; getkey passes them over, and only the lists and menus that act on
// the mouse read them (getinput).  An event's code names its action and the
// cell of the 25x80 screen it happened on:
//
//   10000 + action * 2000 + row * 80 + column
//
// with the actions Click 0 (button 1 went down), DoubleClick 1 (it went
// down again soon after, on the same cell), WheelUp 2 and WheelDown 3 (one
// notch).  The largest code, 17999, fits the 16-bit key code.
#pragma once

#include <cstddef>

#include "platform/screen.h"

namespace pricedesk {

namespace mouse {

enum class Action { Click = 0, DoubleClick = 1, WheelUp = 2, WheelDown = 3 };

constexpr int kFirstCode = 10000;
constexpr int kCells = kScreenRows * kScreenCols;
constexpr int kLastCode = kFirstCode + 4 * kCells - 1;

constexpr int code(Action action, int row, int col) {
  return kFirstCode + static_cast<int>(action) * kCells + row * kScreenCols + col;
}
constexpr bool is_event(int code) { return code >= kFirstCode && code <= kLastCode; }

struct Event {
  Action action;
  int row, col;
};
// code must be an event's (is_event).
constexpr Event event_of(int code) {
  int n = code - kFirstCode;
  int cell = n % kCells;
  return {static_cast<Action>(n / kCells), cell / kScreenCols, cell % kScreenCols};
}

}  // namespace mouse

// A report of the terminal, at a cell of the terminal counted from 0,0.
struct MouseReport {
  enum Kind { None, Press, Release, WheelUp, WheelDown } kind = None;
  int button = 0;  // with Press: 1 left, 2 middle, 3 right
  int row = 0, col = 0;
};

struct MouseParse {
  enum Status { Report, NeedMore, NotMouse } status;
  MouseReport report;  // with Report; kind None for what no list acts on (motion)
  size_t used;         // with Report: how many characters it took
};

// A mouse report at the start of the input: xterm's SGR form
// "ESC [ < b ; x ; y M" (m when a button goes up) or the older
// "ESC [ M b x y" with each value a character 32 above it (coordinates 33
// above, as they count from 1).  NeedMore when the input may be the start of
// one and at_end does not say that nothing more is coming.
MouseParse parse_mouse_report(const char32_t* input, size_t n, bool at_end);

// Turns reports into the program's events: a press of button 1 is a click,
// or a double click when it comes within kDoubleClickMs of the one before on
// the same cell; a wheel notch is itself; everything else is nothing.
class ClickTracker {
 public:
  static constexpr long kDoubleClickMs = 400;
  // The event's code for a report already moved onto screen cell row, col,
  // at time now_ms; 0 when it makes no event.
  int event_code(const MouseReport& report, int row, int col, long now_ms);

 private:
  long last_click_ms_ = 0;
  int last_row_ = -1, last_col_ = -1;
};

}  // namespace pricedesk
