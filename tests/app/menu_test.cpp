// The main menu, the switches and the program's start-up, loop and end.
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/mouse.h"
#include "pricebook/pricebook.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/hints.h"
#include "ui/startup.h"
#include "ui/watching_keys.h"

namespace pricedesk {
namespace {

using namespace test;

// Feeds scripted keys to operchoice and run_menu_loop and checks the screens they left behind.
// Keys go into `watch`, which takes a snapshot each time the program waits for one, so watch.at(n)
// is the screen that met key n, counted over the whole test and not per call. MenuTest calls the
// menu directly; ProgramLoopTest builds on it and runs the loop from title to end over its own
// fixture files. The switch tests need neither fixture: they call the two readers and compare the
// global `switches`. Since `switches` and `mainmenu` are globals, tests and cases put them back to
// defaults themselves.
class MenuTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    mainmenu = MainMenu{};
    keyboard_set_source(&watch);
    // Needed for tests that call operchoice without the loop: they compare screen attributes with
    // the values in `colours`.
    read_colour_scheme();
  }
  void TearDown() override {
    // The menu remembers its entry in this global, so a test that ended on another entry would
    // otherwise shift the start of the next one.
    mainmenu = MainMenu{};
    ProgramTest::TearDown();
  }
  void push(std::initializer_list<int> ks) {
    for (int k : ks) watch.push(k);
  }
  // The entry drawn highlighted on a snapshot of the menu, -1 if none.
  static int highlighted(const Snapshot& s) {
    // Column 30 is the first cell of an entry's text, and the entries stand on rows 6 to 11, so
    // the row less 6 is the entry's index. The comparison uses `colours` as it is now, not as it
    // was when the snapshot was taken.
    int found = -1;
    for (int i = 0; i < 6; ++i)
      if (s.attr(6 + i, 30) == revatr(static_cast<uint8_t>(colours.selectatr))) found = i;
    return found;
  }
  WatchingKeys watch;
};

// In menu order, so the index is also what operchoice returns. Each text is padded to 14
// characters, the width of the highlight bar.
const char* const kEntries[6] = {" Users Guide  ", " Price Auto   ", " Loan Table   ",
                                 " Quit         ", " Order Form   ", " Read Me File "};

TEST_F(MenuTest, MenuScreen) {
  push({key::Enter});
  EXPECT_EQ(operchoice(), 0);
  const Snapshot& s = watch.at(0);
  // Characters above 127 are negative where char is signed, so without the cast the comparison
  // with 201 would fail.
  EXPECT_EQ(static_cast<unsigned char>(s.rows[0][0]), 201);
  EXPECT_EQ(static_cast<unsigned char>(s.rows[24][79]), 188);
  EXPECT_EQ(s.attr(0, 0), colours.backatr);
  EXPECT_EQ(static_cast<unsigned char>(s.rows[5][25]), 201);
  EXPECT_EQ(static_cast<unsigned char>(s.rows[12][55]), 188);
  EXPECT_EQ(s.attr(5, 25), colours.selectboxatr);
  EXPECT_EQ(s.text(5, 35, 13), "SELECT OPTION");
  EXPECT_EQ(s.attr(5, 35), colours.selectboxatr);
  EXPECT_EQ(s.text(12, 27, 26), "Up/Down=move  ENTER=choice");
  for (int i = 0; i < 6; ++i) {
    // The box is 29 cells wide inside its frame: 4 blanks, the 14 of the entry and 11 blanks,
    // columns 26 to 54.
    EXPECT_EQ(s.text(6 + i, 26, 29), "    " + std::string(kEntries[i]) + std::string(11, ' '));
    // The highlight swaps the two halves of the attribute, 0x47 to 0x74, and covers columns 30 to
    // 43 alone; the checks at columns 26 and 54 show that the blanks beside the text stay plain.
    uint8_t expected = i == 0 ? 0x74 : 0x47;
    for (int c = 30; c < 44; ++c) EXPECT_EQ(s.attr(6 + i, c), expected) << i << "," << c;
    EXPECT_EQ(s.attr(6 + i, 26), 0x47);
    EXPECT_EQ(s.attr(6 + i, 54), 0x47);
  }
  EXPECT_EQ(s.attr(3, 3), 0x07);
}

// The program's own keys stand on rows the menu leaves blank: F7 under the
// box always, the options screen's keys at the foot once it has been seen.
TEST_F(MenuTest, NewKeysAreShownOnRowsOfTheirOwn) {
  auto inside = [](const Snapshot& s, int row) { return s.text(row, 1, 78); };
  // Builds the 78 cells between the screen's side frames. "F7=Saved quotes" has 15 characters, so
  // it starts at 39 - 7 = 32 in this string, which is screen column 33 because `inside` begins at
  // column 1; the attribute check below reads that same cell.
  auto centred = [](const std::string& text) {
    std::string row(78, ' ');
    row.replace(static_cast<size_t>(39 - static_cast<int>(text.size()) / 2), text.size(), text);
    return row;
  };
  push({key::Enter});
  operchoice();
  EXPECT_EQ(inside(watch.at(0), 13), centred("F7=Saved quotes"));
  EXPECT_EQ(watch.at(0).attr(13, 33), colours.backatr);
  EXPECT_EQ(inside(watch.at(0), 23), std::string(78, ' ')) << "nothing before the options screen";
  // Set by hand in place of a visit to the options screen; the second call to operchoice then
  // draws the line at the foot. Its first wait for a key is snapshot 1, as the first call used up
  // one key.
  hints.options_seen = true;
  push({key::Enter});
  operchoice();
  EXPECT_EQ(inside(watch.at(1), 23),
            centred("On the options screen: F7=Save quote  Alt-D=Deal worksheet  /=Find  F1=Help"));
  for (int row : {14, 22}) EXPECT_EQ(inside(watch.at(1), row), std::string(78, ' ')) << row;
}

// Seven Downs over six entries stop at 5, and Up on the first entry stays at 0. Esc, 'x' and Left
// neither move the highlight nor end the menu, so the Down after them gives 1.
TEST_F(MenuTest, KeysMoveTheHighlightWithoutWrapping) {
  struct Case { std::vector<int> keys; int16_t result; };
  for (const Case& c : {Case{{key::Up, key::Enter}, 0},
                        Case{{key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
                              key::Down, key::Enter}, 5},
                        Case{{key::Esc, 'x', key::Left, key::Down, key::Enter}, 1},
                        Case{{key::Up, key::Up, key::Enter}, 0}}) {
    mainmenu = MainMenu{};
    for (int k : c.keys) watch.push(k);
    EXPECT_EQ(operchoice(), c.result);
    EXPECT_EQ(mainmenu.opt, c.result);
    // Snapshots pile up over the cases, so the last one is the screen that met this case's Enter.
    EXPECT_EQ(highlighted(watch.snapshots.back()), c.result);
  }
}

// Mouse events arrive as key codes in the same script. A click picks the entry by row, 8 - 6 = 2
// for the loan table, at any column inside the frame. The last wheel case shows the stop at the
// end: 0 to 3, then 5 instead of 6, and one notch up gives 2; without the stop it would give 3.
TEST_F(MenuTest, LettersAndTheMouseMoveTheHighlight) {
  using mouse::Action;
  const int click_loan = mouse::code(Action::Click, 8, 40);
  struct Case { const char* what; std::vector<int> keys; int16_t result; };
  for (const Case& c : {
           Case{"a letter", {'l', key::Enter}, 2},
           Case{"in either case", {'Q', key::Enter}, 3},
           Case{"the next one starting with it", {'r', 'o', key::Enter}, 4},
           Case{"a letter no entry starts with", {'z', key::Enter}, 0},
           Case{"a click on an entry", {click_loan, key::Enter}, 2},
           Case{"anywhere inside the box", {mouse::code(Action::Click, 8, 26), key::Enter}, 2},
           Case{"a click beside the box", {mouse::code(Action::Click, 8, 60), key::Enter}, 0},
           Case{"a click on the frame", {mouse::code(Action::Click, 12, 40), key::Enter}, 0},
           Case{"a double click chooses", {click_loan, mouse::code(Action::DoubleClick, 8, 40)}, 2},
           Case{"a double click alone", {mouse::code(Action::DoubleClick, 10, 30)}, 4},
           Case{"the wheel: three a notch", {mouse::code(Action::WheelDown, 0, 0), key::Enter}, 3},
           Case{"and not past the end", {mouse::code(Action::WheelDown, 0, 0),
                                          mouse::code(Action::WheelDown, 0, 0),
                                          mouse::code(Action::WheelUp, 0, 0), key::Enter}, 2},
       }) {
    mainmenu = MainMenu{};
    for (int k : c.keys) watch.push(k);
    EXPECT_EQ(operchoice(), c.result) << c.what;
    // Reads the live screen, not a snapshot: a double click moves the highlight and chooses in one
    // key, so the last snapshot was taken before the move.
    EXPECT_EQ(attr_at(6 + c.result, 30), revatr(static_cast<uint8_t>(colours.selectatr))) << c.what;
  }
}

TEST_F(MenuTest, HighlightIsKeptBetweenCalls) {
  push({key::Down, key::Down, key::Enter});
  EXPECT_EQ(operchoice(), 2);
  push({key::Down, key::CtrlF10});
  // Ctrl-F10 returns 10, a value outside the entries' 0 to 5, so a caller can tell it from a
  // choice.
  EXPECT_EQ(operchoice(), 10);
  // Snapshots 0 to 2 belong to the first call; number 3 is the second call's opening screen,
  // before its Down.
  EXPECT_EQ(highlighted(watch.at(3)), 2);
  EXPECT_EQ(mainmenu.opt, 3);  // Ctrl-F10 leaves it where it was
  push({key::Enter});
  EXPECT_EQ(operchoice(), 3);
}

// `args` leaves out the program name. `expected` is a whole Switches, so a case also shows that
// the other compared switches kept their defaults.
struct SwitchCase {
  std::vector<const char*> args;
  Switches expected;
};

TEST(SwitchesTest, FirstCharacterOfEachArgument) {
  // Starts from the defaults and changes just what the case names, so a changed default needs no
  // edit in the table.
  auto with = [](auto set) {
    Switches s;
    set(s);
    return s;
  };
  // The first case must change nothing: '-' and '/' are themselves the first characters and are
  // not skipped, and an empty argument has no letter to read.
  for (const SwitchCase& c : {
           SwitchCase{{"-d", "/s", "x", ""}, Switches{}},
           SwitchCase{{"d"}, with([](Switches& s) { s.debug = 1; })},
           SwitchCase{{"Debug"}, with([](Switches& s) { s.debug = 1; })},
           SwitchCase{{"b"}, with([](Switches& s) { s.fscreen = 0; })},
           SwitchCase{{"M"}, with([](Switches& s) { s.mono = 1; })},
           SwitchCase{{"size"}, with([](Switches& s) { s.meminfo = 1; })},
           SwitchCase{{"l", "L"}, with([](Switches& s) { s.List = 1; })},
           SwitchCase{{"q"}, with([](Switches& s) { s.Quit = 0; })},
           SwitchCase{{"n"}, with([](Switches& s) { s.mouse = 0; })},
           SwitchCase{{"NoMouse"}, with([](Switches& s) { s.mouse = 0; })},
           SwitchCase{{"l", "q", "d"}, with([](Switches& s) { s.List = 1, s.Quit = 0, s.debug = 1; })},
       }) {
    switches = Switches{};
    std::vector<char*> argv{const_cast<char*>("pricedesk")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    // This argv has no closing null pointer, unlike the one main receives, so read_switches must
    // stop by the count.
    read_switches(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(switches.debug, c.expected.debug);
    EXPECT_EQ(switches.fscreen, c.expected.fscreen);
    EXPECT_EQ(switches.mono, c.expected.mono);
    EXPECT_EQ(switches.meminfo, c.expected.meminfo);
    EXPECT_EQ(switches.List, c.expected.List);
    EXPECT_EQ(switches.Quit, c.expected.Quit);
    EXPECT_EQ(switches.mouse, c.expected.mouse);
  }
  switches = Switches{};
}

// NO_COLOR turns colour off and mono on with any text in it, even "no". PRICEDESK_MOUSE turns the
// mouse off with "0"; the other values tried, "1" and empty, leave it on.
TEST(SwitchesTest, TheEnvironment) {
  struct Case {
    const char* no_color;  // nullptr: not set
    const char* mouse;
    int16_t colour, mono, mouse_on;
  } cases[] = {
      {nullptr, nullptr, 1, 0, 1},
      {"1", nullptr, 0, 1, 1},
      {"no", nullptr, 0, 1, 1},  // any value
      {"", nullptr, 1, 0, 1},    // empty counts as not set
      {nullptr, "0", 1, 0, 0},
      {nullptr, "1", 1, 0, 1},
      {nullptr, "", 1, 0, 1},
      {"yes", "0", 0, 1, 0},
  };
  // Unsetting for nullptr keeps "not set" apart from "set but empty", and clears what the case
  // before left in the environment.
  auto set = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const Case& c : cases) {
    switches = Switches{};
    set("NO_COLOR", c.no_color);
    set("PRICEDESK_MOUSE", c.mouse);
    read_environment();
    // A null pointer must not reach the string concatenation, hence the "(unset)" text.
    std::string label = std::string("NO_COLOR=") + (c.no_color ? c.no_color : "(unset)") +
                        " PRICEDESK_MOUSE=" + (c.mouse ? c.mouse : "(unset)");
    EXPECT_EQ(switches.colour, c.colour) << label;
    EXPECT_EQ(switches.mono, c.mono) << label;
    EXPECT_EQ(switches.mouse, c.mouse_on) << label;
  }
  ::unsetenv("NO_COLOR");
  ::unsetenv("PRICEDESK_MOUSE");
  switches = Switches{};
}

class ProgramLoopTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Drops the scheme that MenuTest::SetUp has just read, so the loop starts from default
    // colours.
    colours = Colours{};
    copy_fixture("shell/start", ".");
  }
  // Index of the first snapshot whose row shows the text at the column.
  size_t first_showing(int row, int col, const std::string& text, size_t from = 0) const {
    // Gives SIZE_MAX when nothing matches. Check for that before using the index: SIZE_MAX + 1
    // wraps to 0 and would quietly test the first screen.
    for (size_t i = from; i < watch.snapshots.size(); ++i)
      if (watch.at(i).text(row, col, static_cast<int>(text.size())) == text) return i;
    return SIZE_MAX;
  }
  bool menu_on(size_t i) const { return watch.at(i).text(5, 35, 13) == "SELECT OPTION"; }
};

TEST_F(ProgramLoopTest, StartsWithTheTitleAndQuitEndsWithAPlainScreen) {
  // Flush marks a point where the program empties the keyboard; it takes no snapshot. So snapshot
  // 0 is the title waiting for 'x' and snapshot 1 the menu waiting for the first Down.
  push({Flush, 'x', Flush, key::Down, key::Down, key::Down, key::Enter});
  run_menu_loop();
  // An empty script shows that the loop ran up to the Enter on Quit and did not end earlier.
  EXPECT_EQ(watch.remaining(), 0u);
  EXPECT_EQ(watch.at(0).text(24, 30, 24), "Hit any key to continue.");
  EXPECT_EQ(watch.at(0).text(1, 2, 9), "TEST LOGO");
  EXPECT_NE(watch.at(0).rows[19].find("Property of  Test Dealer"), std::string::npos);
  EXPECT_TRUE(menu_on(1));
  EXPECT_TRUE(rect_has_attr(0, 0, 24, 79, 0x07));
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row_text(r), std::string(80, ' '));
  EXPECT_EQ(screen_state().hidden, 0);
  EXPECT_EQ(disp_getattr(), 0x07);
}

TEST_F(ProgramLoopTest, QuitSwitchShowsTheTitleAgainAndCtrlF10Ends) {
  switches.Quit = 0;
  push({Flush, 'x', Flush, key::Down, key::Down, key::Down, key::Enter, Flush, 'y', Flush,
        key::CtrlF10});
  run_menu_loop();
  EXPECT_EQ(watch.remaining(), 0u);
  // One for each key without the Flush marks: 'x', three Downs, Enter, 'y' and Ctrl-F10. The title
  // that comes back is therefore number 5 and the menu after it number 6, still on Quit.
  ASSERT_EQ(watch.snapshots.size(), 7u);
  EXPECT_EQ(watch.at(5).text(24, 30, 24), "Hit any key to continue.");
  EXPECT_TRUE(menu_on(6));
  EXPECT_EQ(highlighted(watch.at(6)), 3);
}

TEST_F(ProgramLoopTest, SizeMessageOnceAfterTheTitle) {
  switches.meminfo = 1;
  // 'x' leaves the title, 'k' the size message, and Ctrl-F10 the menu, which makes them snapshots
  // 0, 1 and 2.
  push({Flush, 'x', Flush, 'k', key::CtrlF10});
  run_menu_loop();
  std::string text = "Buff size or data = " + std::to_string(sizeof(bigbuf));
  EXPECT_EQ(watch.at(1).text(23, 3, static_cast<int>(text.size())), text);
  EXPECT_TRUE(menu_on(2));
  EXPECT_EQ(first_showing(23, 3, "Buff size", 2), SIZE_MAX);
}

TEST_F(ProgramLoopTest, EntriesOpenTheirScreensAndTheMenuComesBackOnTheSameEntry) {
  struct Case { int downs; int row; const char* text; };
  for (Case c : {Case{0, 1, "Guide first line"}, {4, 1, "Order form first line"},
                 {5, 1, "Read-me first line"}}) {
    // Without this, first_showing could find a screen left by an earlier case.
    watch.snapshots.clear();
    mainmenu = MainMenu{};
    push({Flush, 'x', Flush});
    for (int i = 0; i < c.downs; ++i) push({key::Down});
    push({key::Enter, Flush, key::Esc, key::CtrlF10});
    run_menu_loop();
    size_t viewer = first_showing(c.row, 2, c.text);
    ASSERT_NE(viewer, SIZE_MAX) << c.text;
    // The viewer reads a single key, Esc, so the snapshot right after it must be the menu.
    EXPECT_TRUE(menu_on(viewer + 1));
    EXPECT_EQ(highlighted(watch.at(viewer + 1)), c.downs);
  }
}

TEST_F(ProgramLoopTest, LoanTableFromTheMenu) {
  push({Flush, 'x', Flush, key::Down, key::Down, key::Enter});
  // The "\r" is the Enter that ends the typed amount.
  watch.push_text("20000\r");
  push({key::F8, Flush, key::CtrlF10});
  run_menu_loop();
  size_t table = first_showing(24, 25, "F8=print");
  ASSERT_NE(table, SIZE_MAX);
  EXPECT_EQ(watch.at(table).text(16, 25, 4), " 332");
  EXPECT_TRUE(menu_on(table + 1));
  EXPECT_EQ(highlighted(watch.at(table + 1)), 2);
  EXPECT_EQ(watch.at(table + 1).text(23, 3, 31), "Printed: the job was added to /")
      << "the print is confirmed on the screen that follows";
  EXPECT_NE(printed().find("MONTHLY PAYMENT TABLE for $20000 Loan"), std::string::npos);
}

TEST_F(ProgramLoopTest, PriceAutoRunsThePricingAndComesBack) {
  // No universal option file here: the pricing run reports it and returns.
  push({Flush, 'x', Flush, key::Down, key::Enter, 'k', key::CtrlF10});
  run_menu_loop();
  EXPECT_EQ(watch.remaining(), 0u);
  // Five keys are read, so the last snapshot is number 4, the menu meeting Ctrl-F10, and the one
  // before it is the message that 'k' dismisses. Row 23 must differ between the two.
  size_t last = watch.snapshots.size() - 1;
  EXPECT_TRUE(menu_on(last));
  EXPECT_EQ(highlighted(watch.at(last)), 1);
  EXPECT_NE(watch.at(last - 1).rows[23], watch.at(last).rows[23]) << "a message was shown";
}

}  // namespace
}  // namespace pricedesk
