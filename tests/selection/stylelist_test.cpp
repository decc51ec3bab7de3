// The style list: its rows, the remembered highlight, scrolling past 20
// styles, the price override and a model without styles.
#include <string>

#include "catalogue/state.h"
#include "output/screen_fixture.h"
#include "platform/mouse.h"
#include "pricebook/pricebook.h"
#include "selection/state.h"
#include "selection/stylelist.h"
#include "shell/state.h"
#include "ui/colours.h"

namespace pricedesk {
namespace {

using test::attr_at;
using test::rect_has_attr;
using test::text_at;

// Reversing swaps background and foreground and loses the intensity bit: 0x1E has background 1 and
// foreground 0xE, which becomes 6, hence 0x61.
constexpr uint8_t kBoxAtr = 0x4F, kListAtr = 0x1E, kHighlight = 0x61;  // revatr(0x1E)

// s must not be longer than n: the unsigned difference would wrap and the string constructor would
// throw.
std::string pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// One style row as the list shows it from column 3.
std::string style_row(const std::string& code, const std::string& desc, const std::string& cost,
                      char mark, const std::string& list) {
  // The widths add up to 6+2+50+6+1+1+6 = 72, so callers read 72 cells from column 3 and the
  // highlight spans columns 3 to 74. Both prices are passed with their leading blank.
  return pad(code, 6) + "  " + pad(desc, 50) + cost + mark + " " + list;
}

class StyleListTest : public test::ProgramTest {
 protected:
  // The base goes first: it resets the program state and enters the fresh directory, so colours
  // set or files copied earlier would be lost.
  void SetUp() override {
    ProgramTest::SetUp();
    colours.selectboxatr = kBoxAtr;
    colours.selectatr = kListAtr;
    for (const char* f : {"sedan.sty", "styles.sty", "nostyle.sty"}) copy_fixture(std::string("screens/") + f);
  }
  // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The rows are drawn
  // here, so whatever affects drawing must be set before the call.
  void load(const char* file, test::ModelAt at = {}) {
    ASSERT_TRUE(test::load_screen_model(file, at));
    displaystyle(0);
  }
  // Runs the list with the keys and leaves it with Esc; returns its result.
  int16_t run(std::initializer_list<int> codes) {
    // Codes join the end of the script, so keys a test queued beforehand are played first. Without
    // the closing Esc the list would read past the script and throw KeysExhausted.
    keys(codes);
    keys({key::Esc});
    return selectstyle();
  }
  // Row of the highlight: the one row of 4..23 drawn reversed.
  static int highlighted_row() { return test::highlighted_row(4, 23, 3, {kHighlight}); }
};

TEST_F(StyleListTest, ScreenLayoutCellByCell) {
  load("sedan.sty");
  run({});
  EXPECT_EQ(test::char_at(0, 0), 201);
  EXPECT_EQ(test::char_at(24, 79), 188);
  EXPECT_EQ(attr_at(0, 0), kBoxAtr);
  EXPECT_EQ(text_at(0, 30, 18), "SELECT MODEL STYLE");
  EXPECT_TRUE(rect_has_attr(0, 30, 0, 47, kBoxAtr));
  EXPECT_EQ(text_at(24, 12, 50), " Up/Dn=move  Enter=choice  Esc/BkSp=exit  F2=info ");
  EXPECT_TRUE(rect_has_attr(24, 12, 24, 61, kBoxAtr));
  EXPECT_EQ(text_at(1, 1, 20), " TESTCAR SEDAN 1993 ");
  // 11 + 48 + 19 characters fill the 78 columns inside the frame. DESCRIPTION starts at column 12,
  // one to the right of the descriptions below it.
  EXPECT_EQ(text_at(3, 1, 78), "  CODE     " + pad("DESCRIPTION", 48) + "  INVOICE   LIST   ");
  EXPECT_EQ(text_at(4, 3, 72), style_row("SD4", "Sedan 4-door XL", " 15011", ' ', " 17000"));
  EXPECT_EQ(text_at(5, 3, 72), style_row("", "Wagon", " 15300", ' ', " 18000"));
  // This rectangle and the four after it cover each cell inside the frame exactly once, so a
  // highlight that is too wide, too narrow or on a second row fails.
  EXPECT_TRUE(rect_has_attr(4, 3, 4, 74, kHighlight));
  EXPECT_TRUE(rect_has_attr(1, 1, 3, 78, kListAtr));
  EXPECT_TRUE(rect_has_attr(5, 1, 23, 78, kListAtr));
  EXPECT_TRUE(rect_has_attr(4, 1, 4, 2, kListAtr));
  EXPECT_TRUE(rect_has_attr(4, 75, 4, 78, kListAtr));
  EXPECT_EQ(disp_getattr(), 0x07);
}

TEST_F(StyleListTest, ATypedPriceTooWideForItsColumnStopsAtTheFrame) {
  load("sedan.sty");
  // Alt-P takes nine characters; the row keeps off the frame and the next row.
  book.base->options[0].cost = book.base->options[0].list = 123456789;
  // load drew this row with the old prices; the wide figures reach the screen only because the
  // list redraws it.
  run({});
  EXPECT_EQ(test::char_at(4, 79), 186);
  EXPECT_EQ(text_at(5, 3, 72), style_row("", "Wagon", " 15300", ' ', " 18000"));
  // Both figures whole: the description's blanks make room for them.
  std::string shown = text_at(4, 3, 76);
  // The text read ends at column 78, the last before the frame, so the two figures with their
  // blanks take columns 59 to 78.
  EXPECT_EQ(shown.substr(shown.size() - 20), " 123456789 123456789") << shown;
}

TEST_F(StyleListTest, ListPricesOnlyRowsAndHeader) {
  // Set before load, which draws the heading and rows read below; no key is needed.
  book.list_only = true;
  load("sedan.sty");
  EXPECT_EQ(text_at(3, 3, 74), "CODE     " + pad("DESCRIPTION", 48) + "            LIST" + " ");
  EXPECT_EQ(text_at(4, 3, 73), pad("SD4", 6) + "  " + pad("Sedan 4-door XL", 50) + "         " + " 17000");
  EXPECT_EQ(text_at(5, 3, 73), pad("", 6) + "  " + pad("Wagon", 50) + "         " + " 18000");
}

TEST_F(StyleListTest, CodesCutAtTheHyphenAndToSixUnlessDebug) {
  load("styles.sty");
  struct Case {
    int16_t debug;
    const char* codes[3];
  } cases[] = {{0, {"AB", "ABCDEF", ""}}, {1, {"AB", "ABCDEFG", ""}}};
  for (const Case& c : cases) {
    switches.debug = c.debug;
    for (int16_t k = 0; k < 3; ++k) {
      displaysline('N', static_cast<int16_t>(4 + k), k);
      // Eight cells take in the two blanks after the code column. With debug on, the seventh
      // letter uses one of them: "ABCDEFG" and a single blank.
      EXPECT_EQ(text_at(4 + k, 3, 8), pad(c.codes[k], 8)) << c.debug << " " << k;
    }
  }
  EXPECT_EQ(text_at(6, 11, 17), "Hidden code style");
}

TEST_F(StyleListTest, UpAndDownStopAtTheEnds) {
  load("sedan.sty");
  struct Case {
    std::initializer_list<int> keys;
    int row;
  } cases[] = {{{key::Up}, 4}, {{key::Down}, 5}, {{key::Down, key::Down, key::Down}, 5},
               {{key::Down, key::Up, key::Up}, 4}};
  for (const Case& c : cases) {
    // The list remembers its highlight, so without this reset the third case would start on row 5,
    // where the second one ended.
    selection = SelectionState{};
    displaystyle(0);
    run(c.keys);
    EXPECT_EQ(highlighted_row(), c.row);
  }
}

TEST_F(StyleListTest, ChosenStyleOpensItsOptionsAndIsRememberedForTheModel) {
  load("styles.sty");
  keys({key::Down, key::Down, key::Enter});
  // A type-ahead flush could swallow an Esc queued directly behind Enter, so it is pushed to
  // arrive after the flush.
  test::push_each_after_flush(keys_, {key::Esc});  // leaves the options screen
  EXPECT_EQ(selectstyle(), 1);
  // Styles count from 0, so the third style is 2 and its row is 4 + 2 = 6, where the highlight is
  // expected again below.
  EXPECT_EQ(book.base->selstyxr, 2);
  EXPECT_EQ(book.base->options[2].stat, 'E');
  EXPECT_EQ(book.base->options[2].orgstat, 'E');

  refresh_working_pricebook(book);
  displaystyle(0);
  run({});
  EXPECT_EQ(highlighted_row(), 6);

  struct Case {
    int16_t makexr, modelxr;
  } others[] = {{0, 1}, {1, 0}};
  // Position 2 on row 6 is remembered for make 0, model 0. Each case changes just one of the two
  // indexes, which must be enough to send the highlight back to the first row.
  for (const Case& c : others) {
    selection.entry = 2;
    selection.line = 6;
    selection.svmkxr = 0;
    selection.svmdlxr = 0;
    selection.listed_make = c.makexr;
    selection.listed_model = c.modelxr;
    displaystyle(0);
    run({});
    EXPECT_EQ(highlighted_row(), 4) << c.makexr << "/" << c.modelxr;
  }
}

// The exception ends the run while the options screen is still open, which leaves the status at
// 'S'; the previous test sees 'E' once that screen has been left.
TEST_F(StyleListTest, TheChosenStyleHoldsSWhileItsOptionsScreenRuns) {
  load("sedan.sty");
  keys({key::Down, key::Enter});
  EXPECT_THROW(selectstyle(), KeysExhausted);  // stopped inside the options screen
  EXPECT_EQ(book.base->options[1].stat, 'S');
  EXPECT_EQ(book.base->options[1].orgstat, 'S');
  EXPECT_EQ(text_at(0, 33, 13), "PRICE SUMMARY");
  // The wagon has no code: six blanks for the code and two for the gap stand before its name.
  EXPECT_EQ(text_at(3, 2, 13), "        Wagon");
}

TEST_F(StyleListTest, PriceOverrideShowsTheNewPricesWithTheMark) {
  load("sedan.sty");
  // costper 883 (tenths): (18000 * 883 + 50) / 100 = 158940, (158940 + 5) / 10 = 15894
  keys({key::AltP, Flush});
  type("18000\r\r");
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(text_at(4, 3, 72), style_row("SD4", "Sedan 4-door XL", " 15894", '*', " 18000"));
  EXPECT_TRUE(rect_has_attr(4, 3, 4, 74, kHighlight));
  EXPECT_EQ(book.base->options[0].list, 18000);
  EXPECT_EQ(book.base->options[0].cost, 15894);
  EXPECT_TRUE(rect_has_attr(12, 20, 14, 60, kListAtr));  // the dialog is gone
}

TEST_F(StyleListTest, TheMouseHighlightsChoosesAndScrolls) {
  using mouse::Action;
  // Nothing is scrolled here, so line is entry + 4 in each case. The wheel codes carry positions
  // on the frame and on row 9 to show that the wheel ignores where the pointer is.
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    int16_t entry, line;
  } cases[] = {
      {"a click on a style", {mouse::code(Action::Click, 6, 40)}, 2, 6},
      {"a click on the frame", {mouse::code(Action::Click, 6, 0)}, 0, 4},
      {"a click on the heading", {mouse::code(Action::Click, 3, 40)}, 0, 4},
      {"the wheel: three a notch", {mouse::code(Action::WheelDown, 0, 0)}, 3, 7},
      {"and back", {mouse::code(Action::WheelDown, 0, 0), mouse::code(Action::WheelUp, 9, 9)}, 0, 4},
  };
  for (const Case& c : cases) {
    selection = SelectionState{};
    load("styles.sty");
    EXPECT_EQ(run(c.keys), 0) << c.what;
    EXPECT_EQ(selection.entry, c.entry) << c.what;
    EXPECT_EQ(selection.line, c.line) << c.what;
    EXPECT_EQ(highlighted_row(), c.line) << c.what;
  }
}

// Row 5 is style 1, and no Enter follows: the double click alone must both highlight and choose.
TEST_F(StyleListTest, ADoubleClickChoosesTheStyle) {
  load("styles.sty");
  keys({mouse::code(mouse::Action::DoubleClick, 5, 10)});
  EXPECT_THROW(selectstyle(), KeysExhausted);  // in the options screen of style 1
  EXPECT_EQ(book.base->selstyxr, 1);
  EXPECT_EQ(text_at(8, 30, 14), "SELECT OPTIONS");
}

TEST_F(StyleListTest, MoreThanTwentyStylesScroll) {
  load("styles.sty");
  EXPECT_EQ(text_at(23, 3, 6), "S20   ");  // style 19 is the last one that fits
  std::initializer_list<int> down19 = {key::Down, key::Down, key::Down, key::Down, key::Down,
                                       key::Down, key::Down, key::Down, key::Down, key::Down,
                                       key::Down, key::Down, key::Down, key::Down, key::Down,
                                       key::Down, key::Down, key::Down, key::Down};
  // Nineteen steps bring the highlight from row 4 to row 23 without scrolling. The twentieth,
  // given to run, moves the window by one, so style 1 becomes the top row.
  keys(down19);
  run({key::Down});
  EXPECT_EQ(highlighted_row(), 23);
  EXPECT_EQ(selection.entry, 20);
  EXPECT_EQ(text_at(4, 3, 6), "ABCDEF");
  EXPECT_EQ(text_at(23, 3, 6), "S21   ");

  // The list goes on from entry 20 without a new displaystyle. Four steps reach the last style,
  // 24, and the other two must do nothing; the top row is then 24 - 19 = 5, code S06.
  run({key::Down, key::Down, key::Down, key::Down, key::Down, key::Down});
  EXPECT_EQ(selection.entry, 24);
  EXPECT_EQ(text_at(23, 3, 72), style_row("S25", "Style number 25", " 19125", ' ', " 22500"));
  EXPECT_EQ(text_at(4, 3, 6), "S06   ");

  // Coming back from the options screen shows the same window.
  keys({key::Enter});
  test::push_each_after_flush(keys_, {key::Esc});
  EXPECT_EQ(selectstyle(), 1);
  refresh_working_pricebook(book);
  // Entry and line together fix the window: the top style is entry - (line - 4), here 24 - 19 = 5.
  displaystyle(0);
  run({});
  EXPECT_EQ(highlighted_row(), 23);
  EXPECT_EQ(text_at(23, 3, 6), "S25   ");
  EXPECT_EQ(text_at(4, 3, 6), "S06   ");

  for (int i = 0; i < 19; ++i) keys({key::Up});
  // The keys are only queued so far; nothing moves until run. Then 19 steps reach row 4 at style 5
  // and the twentieth scrolls to style 4.
  EXPECT_EQ(selection.entry, 24);
  run({key::Up});
  EXPECT_EQ(highlighted_row(), 4);
  EXPECT_EQ(selection.entry, 4);
  EXPECT_EQ(text_at(4, 3, 6), "S05   ");
  EXPECT_EQ(text_at(23, 3, 6), "S24   ");
  EXPECT_TRUE(rect_has_attr(5, 1, 23, 78, kListAtr));
}

TEST_F(StyleListTest, RememberedStyleBeyondAnotherModelsListStartsAtTheFirst) {
  load("styles.sty");
  // The saved make and model match the next list, so only its length shows that entry 24 cannot
  // exist there. These must be set before load, which already calls displaystyle.
  selection.entry = 24;
  selection.line = 23;
  selection.svmdlxr = selection.svmkxr = 0;
  load("sedan.sty");  // same make and model index, from another make file
  run({});
  EXPECT_EQ(selection.entry, 0);
  EXPECT_EQ(highlighted_row(), 4);
}

TEST_F(StyleListTest, ModelWithoutStylesShowsAnEmptyList) {
  load("nostyle.sty");
  // With no style to act on, Enter must choose nothing and Alt-P must open nothing; the result 0
  // comes from the closing Esc.
  EXPECT_EQ(run({key::Down, key::Up, key::Enter, key::AltP}), 0);
  EXPECT_EQ(highlighted_row(), -1);
  EXPECT_TRUE(rect_has_attr(4, 1, 23, 78, kListAtr));
  EXPECT_EQ(text_at(4, 1, 78), std::string(78, ' '));
  EXPECT_EQ(text_at(1, 2, 14), "NO STYLE MODEL");
}

TEST_F(StyleListTest, InformationViewerOpensAndComesBackToTheSameScreen) {
  load("sedan.sty");
  keys({key::Down, key::F2});
  EXPECT_THROW(selectstyle(), KeysExhausted);  // stopped inside the viewer
  EXPECT_EQ(text_at(24, 15, 44), "Arrows/pgup/pgdn=Move    Esc=Exit   F8=Print");
  EXPECT_EQ(text_at(1, 2, 16), "Second info line");

  selection = SelectionState{};
  displaystyle(0);
  run({key::Down});
  std::string without = test::screen_dump();
  selection = SelectionState{};
  displaystyle(0);
  // The barrier keeps PgDn and Esc for the viewer. That Esc closes the viewer, and the one added
  // by run leaves the list.
  run({key::Down, key::F2, Flush, key::PgDn, key::Esc});
  EXPECT_EQ(test::screen_dump(), without);
  // The dump holds text only, so the highlight needs its own check.
  EXPECT_EQ(highlighted_row(), 5);
}

}  // namespace
}  // namespace pricedesk
