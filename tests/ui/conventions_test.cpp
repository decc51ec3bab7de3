// Key codes, the message box, the error report, highlights and choice lines.
#include "ui/colours.h"
#include "ui/conventions.h"

#include "platform/mouse.h"
#include "shell/state.h"
#include "support/harness.h"
#include "ui/hints.h"
#include "ui/watching_keys.h"

namespace pricedesk {
namespace {

using namespace test;

class ConventionsTest : public test::ProgramTest {};

TEST(RevatrTest, SwapsTheHalvesAndDropsIntensityAndBlink) {
  struct Case { uint8_t in, out; };
  for (Case c : {Case{0x70, 0x07}, {0x07, 0x70}, {0x17, 0x71}, {0x1F, 0x71}, {0x4A, 0x24},
                 {0x9E, 0x61}, {0xFF, 0x77}, {0x00, 0x00}})
    EXPECT_EQ(revatr(c.in), c.out) << std::hex << int(c.in);
}

TEST_F(ConventionsTest, GetkeyGivesCharactersAndExtendedKeys) {
  keys({key::F1, key::Down, key::CtrlF10, key::Esc, 'a', 255});
  for (int expected : {359, 380, 403, 27, int('a'), 255}) EXPECT_EQ(getkey(), expected);
}

// Screens that take no mouse never see it: getkey passes its events over.
TEST_F(ConventionsTest, GetkeyPassesMouseEventsOverAndGetinputGivesThem) {
  const int click = mouse::code(mouse::Action::Click, 24, 79);
  const int wheel = mouse::code(mouse::Action::WheelUp, 0, 0);
  keys({click, wheel, key::Esc, click, 'a'});
  EXPECT_EQ(dispmsg("a message", nullptr), key::Esc);
  EXPECT_EQ(getinput(), click);
  EXPECT_EQ(getinput(), 'a');
}

// A job that went out is confirmed on row 23 while the next key is awaited,
// whatever screen waits for it; the row, cursor and attribute come back
// before the key acts.  A failed job or a message box shows no such line.
TEST_F(ConventionsTest, APrintJobThatWentOutIsConfirmedUntilTheNextKey) {
  struct Case { const char* printer; bool message_first; bool delivered; };
  for (Case c : {Case{nullptr, false, true}, {nullptr, true, true},
                 {"|sh -c 'cat >/dev/null; exit 3'", false, false}}) {
    const bool confirmed = c.delivered && !c.message_first;
    if (c.printer) ::setenv("PRICEDESK_PRINTER", c.printer, 1);
    disp_setattr(0x1E);
    disp_move(23, 0);
    disp_puts("row 23 of the screen under the line");
    disp_move(5, 7);
    disp_setattr(0x2C);
    const Snapshot before = take_snapshot();
    WatchingKeys watch;
    // A key for each message box (the failed job's, the one shown after),
    // then the key awaited under the line and one after it.
    if (c.printer) watch.push('k');
    if (c.message_first) watch.push('k');
    for (int k : {'a', 'b'}) watch.push(k);
    keyboard_set_source(&watch);
    FILE* prn = print_begin();
    ASSERT_TRUE(prn);
    std::fputs("a job\n", prn);
    EXPECT_EQ(print_end(prn), c.delivered) << c.printer;
    if (c.message_first) dispmsg("a message", nullptr);
    EXPECT_EQ(getkey(), 'a');
    const Snapshot& waiting = watch.snapshots.back();
    std::string expected = confirmed ? " Printed: the job was added to " : before.text(23, 2, 42);
    EXPECT_EQ(waiting.text(23, 2, static_cast<int>(expected.size())), expected) << c.printer;
    if (confirmed) {
      EXPECT_EQ(waiting.attr(23, 3), colours.msgatr);
      EXPECT_NE(waiting.rows[23].find("/printer.out. "), std::string::npos) << waiting.rows[23];
      // Under the line the screen is the caller's (a message box moves the cursor).
      EXPECT_EQ(screen_state().row, 5);
      EXPECT_EQ(screen_state().col, 7);
      EXPECT_EQ(disp_getattr(), 0x2C);
    }
    EXPECT_EQ(getkey(), 'b');
    EXPECT_EQ(take_snapshot().rows[23], before.rows[23]) << c.printer;
    EXPECT_EQ(watch.snapshots.back().rows[23], before.rows[23]) << "only the next key: " << c.printer;
    keyboard_set_source(&keys_);
    ::setenv("PRICEDESK_PRINTER", (dir() + "/printer.out").c_str(), 1);
  }
}

TEST_F(ConventionsTest, MessageBoxRestoresRowsAndTakesAttributeOfCell23x3) {
  disp_setattr(0x1E);
  disp_move(23, 0);
  disp_puts("row 23 text under the box");
  disp_setattr(0x07);
  disp_move(24, 10);
  disp_puts("row 24");
  disp_setattr(0x5C);  // the caller's own attribute: not what comes back
  colours.msgatr = 0x4A;
  std::vector<cell_t> before;
  for (unsigned r = 23; r <= 24; ++r)
    for (unsigned c = 0; c < 80; ++c) before.push_back(disp_peekw(r, c));

  bool checked = false;
  // Look at the box while it waits: the key source is asked only then.
  struct Peek : KeySource {
    bool* checked;
    int next_key() override {
      EXPECT_TRUE(test::rect_has_attr(23, 0, 24, 79, 0x4A));
      EXPECT_EQ(test::text_at(23, 3, 11), "First line ");
      EXPECT_EQ(test::text_at(24, 3, 24), "Hit any key to continue.");
      *checked = true;
      return 'x';
    }
    bool key_waiting() override { return true; }
    void flush() override {}
  } peek;
  peek.checked = &checked;
  keyboard_set_source(&peek);
  EXPECT_EQ(dispmsg("First line", nullptr), 'x');
  keyboard_set_source(&keys_);
  EXPECT_TRUE(checked);

  std::vector<cell_t> after;
  for (unsigned r = 23; r <= 24; ++r)
    for (unsigned c = 0; c < 80; ++c) after.push_back(disp_peekw(r, c));
  EXPECT_EQ(after, before);
  EXPECT_EQ(disp_getattr(), 0x1E);
}

TEST_F(ConventionsTest, MessageBoxSecondLineAndNoLines) {
  keys({'a', 'b'});
  dispmsg(nullptr, "Second");
  EXPECT_EQ(keys_left(), 1u);
  dispmsg(nullptr, nullptr);
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(ConventionsTest, ErrorReportDrawsItsBoxInGreyAndTextInCurrentAttribute) {
  disp_setattr(0x1F);
  kvlogerr(1, "func");
  EXPECT_EQ(char_at(20, 10), 201);
  EXPECT_EQ(char_at(24, 70), 188);
  EXPECT_EQ(attr_at(20, 10), 0x07);
  EXPECT_EQ(attr_at(22, 10), 0x07);
  EXPECT_EQ(char_at(21, 11), ' ');  // frame only
  EXPECT_EQ(text_at(22, 12, 17), "ERROR num=1 func=");
  EXPECT_EQ(text_at(22, 29, 4), "func");
  EXPECT_EQ(attr_at(22, 12), 0x1F);
}

TEST_F(ConventionsTest, ChoiceLineHighlightedAndPlain) {
  colours.selectatr = 0x47;
  disp_setattr(colours.selectatr);
  chgchoice('R', 6, 30, " Price Auto   ");
  EXPECT_EQ(text_at(6, 30, 14), " Price Auto   ");
  EXPECT_TRUE(rect_has_attr(6, 30, 6, 43, 0x74));
  EXPECT_EQ(disp_getattr(), 0x47);
  chgchoice('N', 6, 30, " Price Auto   ");
  EXPECT_TRUE(rect_has_attr(6, 30, 6, 43, 0x47));
}

TEST_F(ConventionsTest, OptionMessages) {
  struct Case { int16_t id; const char* text; };
  for (Case c : {Case{2, "Option not selected"},
                 Case{3, "Prog/data error.  Over max ie or pc entries."}}) {
    struct Peek : KeySource {
      std::string seen;
      int next_key() override { seen = test::row_text(23) + test::row_text(24); return 13; }
      bool key_waiting() override { return true; }
      void flush() override {}
    } peek;
    keyboard_set_source(&peek);
    EXPECT_EQ(opterr(c.id), 0);
    keyboard_set_source(&keys_);
    EXPECT_EQ(peek.seen.substr(3, std::string(c.text).size()), c.text);
    EXPECT_EQ(peek.seen.substr(83, 24), "Hit any key to continue.");
  }
}

}  // namespace
}  // namespace pricedesk
