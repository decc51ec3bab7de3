/*
 * Recognises the two mouse report forms at the start of the input and turns presses and wheel
 * notches into event codes. Both parsers pass their numbers to report_of, which reads the button
 * bits and makes the coordinates count from 0. ClickTracker then takes the report with its screen
 * cell and time, and remembers the last click between calls to tell a double click.
 */
#include "platform/mouse.h"

namespace pricedesk {

namespace {

constexpr int kMotion = 32, kWheel = 64;
constexpr int kModifierBits = 4 | 8 | 16;  // Shift, Meta, Ctrl
constexpr size_t kLongestReport = 32;
constexpr long kLargestValue = 100000;

MouseParse need_more() { return {MouseParse::NeedMore, {}, 0}; }
MouseParse not_mouse() { return {MouseParse::NotMouse, {}, 0}; }

// b as both forms send it (less the 32 of the old form), x and y from 1.
MouseReport report_of(long b, long x, long y, bool released) {
  MouseReport r;
  r.row = static_cast<int>(y - 1);
  r.col = static_cast<int>(x - 1);
  int buttons = static_cast<int>(b) & ~kModifierBits;
  // Tested before the release check: motion with no button held can arrive as 35 = 32 + 3, whose
  // low bits would pass for a release.
  if (buttons & kMotion) return r;  // dragging: nothing a list acts on
  if (buttons & kWheel) {
    if ((buttons & 3) == 0) r.kind = MouseReport::WheelUp;
    if ((buttons & 3) == 1) r.kind = MouseReport::WheelDown;
    return r;
  }
  if (released || (buttons & 3) == 3) {  // the old form's release does not say which button
    r.kind = MouseReport::Release;
    return r;
  }
  r.kind = MouseReport::Press;
  r.button = (buttons & 3) + 1;
  return r;
}

// "ESC [ < b ; x ; y M|m"
MouseParse parse_sgr(const char32_t* input, size_t n, bool at_end) {
  long values[3] = {0, 0, 0};
  int count = 0;
  for (size_t i = 3; i < n && i < kLongestReport; ++i) {
    char32_t c = input[i];
    if (c >= '0' && c <= '9') {
      // Growth stops once a value reaches 100000, so the largest is 999999 and the casts to int in
      // report_of stay exact.
      if (values[count] < kLargestValue) values[count] = values[count] * 10 + (c - '0');
    } else if (c == ';' && count < 2) {
      ++count;
    } else if ((c == 'M' || c == 'm') && count == 2) {
      MouseReport r = report_of(values[0], values[1], values[2], c == 'm');
      if (values[1] < 1 || values[2] < 1) r.kind = MouseReport::None;
      return {MouseParse::Report, r, i + 1};
    } else {
      return {MouseParse::Report, {}, i + 1};  // damaged: dropped up to here
    }
  }
  if (n >= kLongestReport) return {MouseParse::Report, {}, kLongestReport};  // endless: cut off
  // A report broken off at the end of input is swallowed whole, with kind None.
  return at_end ? MouseParse{MouseParse::Report, {}, n} : need_more();
}

// "ESC [ M b x y"
MouseParse parse_x10(const char32_t* input, size_t n, bool at_end) {
  if (n < 6) return at_end ? not_mouse() : need_more();
  long b = static_cast<long>(input[3]) - 32, x = static_cast<long>(input[4]) - 32,
       y = static_cast<long>(input[5]) - 32;
  if (b < 0 || x < 1 || y < 1) return {MouseParse::Report, {}, 6};
  return {MouseParse::Report, report_of(b, x, y, false), 6};
}

}  // namespace

MouseParse parse_mouse_report(const char32_t* input, size_t n, bool at_end) {
  if (n < 3 || input[0] != 27 || input[1] != '[') return not_mouse();
  if (input[2] == '<') return parse_sgr(input, n, at_end);
  if (input[2] == 'M') return parse_x10(input, n, at_end);
  return not_mouse();
}

int ClickTracker::event_code(const MouseReport& report, int row, int col, long now_ms) {
  switch (report.kind) {
    case MouseReport::WheelUp: return mouse::code(mouse::Action::WheelUp, row, col);
    case MouseReport::WheelDown: return mouse::code(mouse::Action::WheelDown, row, col);
    case MouseReport::Press: break;
    // A release leaves the remembered click alone, as one normally arrives between the two presses
    // of a double click.
    default: return 0;
  }
  if (report.button != 1) return 0;
  bool again = row == last_row_ && col == last_col_ && now_ms - last_click_ms_ <= kDoubleClickMs;
  if (again) {
    // Row -1 matches no screen cell: presses at 1000, 1300 and 1500 ms give Click, DoubleClick,
    // Click.
    last_row_ = last_col_ = -1;  // a third press starts over
    return mouse::code(mouse::Action::DoubleClick, row, col);
  }
  last_row_ = row;
  last_col_ = col;
  last_click_ms_ = now_ms;
  return mouse::code(mouse::Action::Click, row, col);
}

}  // namespace pricedesk
