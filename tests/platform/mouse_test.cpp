// Mouse reports as terminals send them, through the key decoder; what the
// click tracker makes of them; the event codes.
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keydecode.h"
#include "platform/keyboard.h"

namespace pricedesk {
namespace {

std::u32string chars(const std::string& bytes) {
  std::u32string s;
  for (char c : bytes) s += static_cast<char32_t>(static_cast<unsigned char>(c));
  return s;
}

// The old form: each value a character, 32 above it (coordinates from 1).
std::string x10(int b, int col, int row) {
  return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(33 + col) +
         static_cast<char>(33 + row);
}

struct ReportCase {
  const char* what;
  std::string bytes;
  MouseReport::Kind kind;
  int button, row, col;  // row and col 0-based
};

const ReportCase kReports[] = {
    {"SGR left press", "\x1b[<0;47;11M", MouseReport::Press, 1, 10, 46},
    {"SGR left release", "\x1b[<0;47;11m", MouseReport::Release, 0, 10, 46},
    {"SGR middle press", "\x1b[<1;1;1M", MouseReport::Press, 2, 0, 0},
    {"SGR right press", "\x1b[<2;80;25M", MouseReport::Press, 3, 24, 79},
    {"SGR wheel up", "\x1b[<64;10;5M", MouseReport::WheelUp, 0, 4, 9},
    {"SGR wheel down", "\x1b[<65;10;5M", MouseReport::WheelDown, 0, 4, 9},
    {"SGR press with Ctrl held", "\x1b[<16;3;4M", MouseReport::Press, 1, 3, 2},
    {"SGR beyond 223 columns", "\x1b[<0;300;40M", MouseReport::Press, 1, 39, 299},
    {"SGR drag: no report", "\x1b[<32;5;5M", MouseReport::None, 0, 4, 4},
    {"SGR column 0 is damaged", "\x1b[<0;0;5M", MouseReport::None, 0, 0, 0},
    {"X10 left press", x10(0, 46, 10), MouseReport::Press, 1, 10, 46},
    {"X10 release", x10(3, 46, 10), MouseReport::Release, 0, 10, 46},
    {"X10 wheel up", x10(64, 0, 0), MouseReport::WheelUp, 0, 0, 0},
    {"X10 wheel down", x10(65, 79, 24), MouseReport::WheelDown, 0, 24, 79},
};

TEST(MouseReports, DecodeWholeThroughTheKeyDecoder) {
  for (const ReportCase& c : kReports) {
    std::u32string in = chars(c.bytes) + U"x";  // what follows is left alone
    KeyParse p = parse_key_input(in.data(), in.size(), false);
    ASSERT_EQ(p.status, KeyParse::Key) << c.what;
    EXPECT_EQ(p.used, c.bytes.size()) << c.what;
    EXPECT_EQ(p.key, 0) << c.what;
    EXPECT_EQ(p.mouse.kind, c.kind) << c.what;
    if (c.kind == MouseReport::None) continue;
    EXPECT_EQ(p.mouse.row, c.row) << c.what;
    EXPECT_EQ(p.mouse.col, c.col) << c.what;
    if (c.kind == MouseReport::Press) {
      EXPECT_EQ(p.mouse.button, c.button) << c.what;
    }
  }
}

TEST(MouseReports, CutShortTheyWaitForTheRest) {
  for (const ReportCase& c : kReports) {
    for (size_t n = 1; n < c.bytes.size(); ++n) {
      std::u32string in = chars(c.bytes.substr(0, n));
      KeyParse p = parse_key_input(in.data(), in.size(), false);
      EXPECT_EQ(p.status, KeyParse::NeedMore) << c.what << " cut to " << n;
    }
  }
}

TEST(MouseReports, WhatIsNoReportIsNoEvent) {
  struct Case {
    const char* what;
    std::string bytes;
    int key;
    size_t used;
  } cases[] = {
      // "ESC [ M" with nothing after it is no report: a sequence of no key.
      {"ESC [ M at the end", "\x1b[M", 0, 3},
      // A damaged report is dropped whole, up to the character that broke it.
      {"SGR with a letter inside", "\x1b[<0;4x;5M", 0, 7},
  };
  for (const Case& c : cases) {
    std::u32string in = chars(c.bytes);
    KeyParse p = parse_key_input(in.data(), in.size(), true);
    EXPECT_EQ(p.key, c.key) << c.what;
    EXPECT_EQ(p.used, c.used) << c.what;
    EXPECT_EQ(p.mouse.kind, MouseReport::None) << c.what;
  }
}

TEST(ClickTracker, PressesBecomeClicksAndDoubleClicks) {
  using mouse::Action;
  MouseReport press{MouseReport::Press, 1, 0, 0};
  MouseReport right{MouseReport::Press, 3, 0, 0};
  MouseReport release{MouseReport::Release, 0, 0, 0};
  MouseReport wheel{MouseReport::WheelDown, 0, 0, 0};
  struct Step {
    const MouseReport* report;
    int row, col;
    long ms;
    int code;  // 0: none
  };
  const Step steps[] = {
      {&press, 10, 46, 1000, mouse::code(Action::Click, 10, 46)},
      {&release, 10, 46, 1050, 0},
      {&press, 10, 46, 1200, mouse::code(Action::DoubleClick, 10, 46)},
      {&press, 10, 46, 1300, mouse::code(Action::Click, 10, 46)},  // a third press starts again
      {&press, 11, 46, 1350, mouse::code(Action::Click, 11, 46)},  // another cell
      {&press, 11, 46, 1351 + ClickTracker::kDoubleClickMs, mouse::code(Action::Click, 11, 46)},
      {&right, 11, 46, 1900, 0},
      {&wheel, 3, 3, 1950, mouse::code(Action::WheelDown, 3, 3)},
  };
  ClickTracker clicks;
  for (const Step& s : steps)
    EXPECT_EQ(clicks.event_code(*s.report, s.row, s.col, s.ms), s.code) << "at " << s.ms;
}

TEST(MouseEvents, CodesLieBeyondEveryKeyAndGiveBackTheirCell) {
  EXPECT_GT(mouse::code(mouse::Action::Click, 0, 0), 300 + 255);
  EXPECT_LE(mouse::kLastCode, 32767);
  for (auto a : {mouse::Action::Click, mouse::Action::DoubleClick, mouse::Action::WheelUp,
                 mouse::Action::WheelDown})
    for (auto [r, c] : {std::pair{0, 0}, std::pair{24, 79}, std::pair{10, 46}}) {
      mouse::Event e = mouse::event_of(mouse::code(a, r, c));
      EXPECT_EQ(e.action, a);
      EXPECT_EQ(e.row, r);
      EXPECT_EQ(e.col, c);
    }
  EXPECT_FALSE(mouse::is_event(key::CtrlF10));
  EXPECT_FALSE(mouse::is_event(mouse::kLastCode + 1));
}

}  // namespace
}  // namespace pricedesk
