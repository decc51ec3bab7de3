// What the click tracker makes of mouse reports, and the event codes (the
// reports themselves go through the key decoder: keydecode_test.cpp).
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/keyboard.h"

namespace pricedesk {
namespace {

TEST(ClickTracker, PressesBecomeClicksAndDoubleClicks) {
  using mouse::Action;
  // The two presses differ only in their second field, 1 against 3, and that alone decides whether
  // the tracker answers a press with a click or with 0.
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
  // One tracker takes all the steps, so their order and times matter. The press at 1200 pairs with
  // the one at 1000 although a release lies between. The last left press comes kDoubleClickMs + 1
  // after the one at 1350, a millisecond too late to pair.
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
  // A key read in two parts is numbered 300 plus its second code, at most 555, so a mouse code
  // must start above that to be told from a key.
  EXPECT_GT(mouse::code(mouse::Action::Click, 0, 0), 300 + 255);
  // The highest code must still fit a signed 16-bit integer.
  EXPECT_LE(mouse::kLastCode, 32767);
  for (auto a : {mouse::Action::Click, mouse::Action::DoubleClick, mouse::Action::WheelUp,
                 mouse::Action::WheelDown})
    for (auto [r, c] : {std::pair{0, 0}, std::pair{24, 79}, std::pair{10, 46}}) {
      // Packing and unpacking must be exact inverses, tried at both far corners of the 80x25
      // screen, (0, 0) and (24, 79).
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
