// Search on the option list and the style list: what matches (code as
// stored and as shown, description, any case), the order (forward from the
// highlight, wrapping), records the display flags hide, the prompt on row
// 24 and where the highlight and the window end up.
#include <string>
#include <vector>

#include "catalogue/state.h"
#include "output/screen_fixture.h"
#include "pricebook/pricebook.h"
#include "selection/listsearch.h"
#include "selection/optionscreen.h"
#include "selection/state.h"
#include "selection/stylelist.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "support/loadmodel.h"

namespace pricedesk {
namespace {

using test::text_at;

constexpr uint8_t kOptFix = 0x30, kOptSel = 0x02, kOptInc = 0x0E;
constexpr uint8_t kSelHigh = 0x20, kIncHigh = 0x60;  // revatr of kOptSel, kOptInc
constexpr int16_t kCaption = 2;  // sedan.sty's "COMFORT GROUP", the first record after the styles
constexpr char kOptionsHelp[] = "F1=Help F2=Info F3=StdEq F4=Mod F5=OptIn F6=Req F8=Print F9=Loan";

class SearchTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    colours.optfixatr = kOptFix;
    colours.optselatr = kOptSel;
    colours.optincatr = kOptInc;
    for (const char* f : {"sedan.sty", "long.sty", "styles.sty"})
      copy_fixture(std::string("screens/") + f);
  }
  void load(const char* file) {
    ASSERT_TRUE(test::load_screen_model(file));
    test::choose_style(0);
  }
  // The options screen of style 0 on the keys; inspected where they run out.
  void run_options(const std::vector<int>& codes) {
    for (int k : codes) keys({k});
    EXPECT_THROW(selopt(), KeysExhausted);
  }
  static std::vector<int> find(const char* text) {
    std::vector<int> k = {'/'};
    for (const char* p = text; *p; ++p) k.push_back(static_cast<unsigned char>(*p));
    k.push_back(key::Enter);
    return k;
  }
  static std::vector<int> then(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static int highlighted_row() { return test::highlighted_row(10, 23, 1, {kSelHigh, kIncHigh}); }
  static std::string screen_cells() {
    std::string all;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) {
        cell_t cell = screen_state().cells[r][c];
        all += static_cast<char>(cell & 0xFF);
        all += static_cast<char>(cell >> 8);
      }
    return all;
  }
};

TEST_F(SearchTest, WhatAnOptionSearchFinds) {
  load("sedan.sty");
  struct Case {
    const char* from;   // code of the record searched from
    const char* text;
    int16_t dispincl, eover;
    SearchFind::Where where;
    const char* found;  // code of the record found; "" for the caption
  } cases[] = {
      {"PKG", "mats", 1, 0, SearchFind::Listed, "MATS"},             // code, lower case
      {"PKG", "FLOOR", 1, 0, SearchFind::Listed, "MATS"},            // description, upper case
      {"PKG", "cd", 1, 0, SearchFind::Listed, "AB-CD"},              // stored code past the '-'
      {"SUNROOF", "wheels", 1, 0, SearchFind::Listed, "WHEELS"},
      {"WHEELS", "wheels", 1, 0, SearchFind::Listed, "CHROME"},      // the next one, not this one
      {"CHROME", "wheels", 1, 0, SearchFind::Listed, "WHEELS"},      // round past the end
      {"AB-CD", "code", 1, 0, SearchFind::Listed, "iCODE"},          // from the last record
      {"MATS", "comfort", 1, 0, SearchFind::Listed, ""},             // a caption is listed too
      {"SUNROOF", "sunroof", 1, 0, SearchFind::Listed, "SUNROOF"},   // the only match is this one
      {"PKG", "radio", 1, 0, SearchFind::Listed, "STDRAD"},
      {"PKG", "radio", 0, 0, SearchFind::HiddenByF3, "STDRAD"},      // F3 hides standard equipment
      {"PKG", "radio", 0, 1, SearchFind::HiddenByF3, "STDRAD"},      // and Alt-L does not show it
      {"PKG", "not avail", 1, 0, SearchFind::HiddenByAltL, "NOAV"},  // unavailable: not listed
      {"PKG", "not avail", 1, 1, SearchFind::Listed, "NOAV"},
      {"PKG", "hidden item", 1, 0, SearchFind::HiddenByAltL, "HIDE"},  // a blank row
      {"PKG", "hidden item", 1, 1, SearchFind::Listed, "HIDE"},
      {"PKG", "sedan", 1, 0, SearchFind::Nowhere, nullptr},          // styles are not options
      {"PKG", "zzz", 1, 0, SearchFind::Nowhere, nullptr},
  };
  for (const Case& c : cases) {
    selection.dispincl = c.dispincl;
    selection.Eover = c.eover;
    SearchFind got = find_option(test::record_index(c.from), c.text);
    std::string label = std::string(c.text) + " from " + c.from;
    EXPECT_EQ(got.where, c.where) << label;
    if (c.found) {
      EXPECT_EQ(got.index, c.found[0] ? test::record_index(c.found) : kCaption) << label;
    }
  }
}

TEST_F(SearchTest, WhatAStyleSearchFinds) {
  ASSERT_TRUE(test::load_screen_model("styles.sty"));
  struct Case {
    int16_t from;
    const char* text;
    int16_t found;  // -1: nothing
  } cases[] = {
      {0, "seven", 1},       // description
      {0, "abcdefg", 1},     // a seven-letter code, shown as six
      {1, "cdef", 0},        // AB-CDEF, shown as AB: round past the end
      {0, "hidden", 2},      // "?HIDDEN" shows no code, its stored code matches
      {0, "NUMBER 25", 24},
      {24, "style", 0},
      {0, "only option", -1},  // options are not styles
  };
  for (const Case& c : cases) {
    SearchFind got = find_style(c.from, c.text);
    EXPECT_EQ(got.where == SearchFind::Listed ? got.index : -1, c.found) << c.text;
  }
}

TEST_F(SearchTest, ThePromptCoversTheHelpLineUntilItCloses) {
  load("sedan.sty");
  run_options({'/', 'm', 'a', 'x', key::Backspace});
  EXPECT_EQ(text_at(24, 1, 9), " Find: ma");
  EXPECT_EQ(text_at(24, 56, 22), "Enter=find  Esc=cancel");
  EXPECT_EQ(test::char_at(24, 0), 200);  // the frame's corners stay
  EXPECT_EQ(test::char_at(24, 79), 188);

  // Esc gives the help line back and leaves the highlight where it was.
  refresh_working_pricebook(book);
  test::choose_style(0);
  run_options({key::Down, '/', 'm', 'a', key::Esc});
  EXPECT_EQ(text_at(24, 8, 64), kOptionsHelp);
  EXPECT_EQ(highlighted_row(), 11);
  EXPECT_EQ(test::attr_at(24, 8), kOptFix);
}

TEST_F(SearchTest, AJumpLeavesTheScreenAsDownDoes) {
  load("long.sty");
  struct Case {
    const char* text;
    int downs;  // the same record reached with Down
  } cases[] = {
      {"05", 4},  // inside the window
      {"number 30", 29},  // far below it: the window scrolls
  };
  for (const Case& c : cases) {
    refresh_working_pricebook(book);
    test::choose_style(0);
    run_options(std::vector<int>(static_cast<size_t>(c.downs), key::Down));
    std::string by_down = screen_cells();
    refresh_working_pricebook(book);
    test::choose_style(0);
    run_options(find(c.text));
    EXPECT_TRUE(screen_cells() == by_down) << c.text << "\n" << test::screen_dump();
  }
}

TEST_F(SearchTest, ASearchThatWrapsShowsTheRecordAtTheTop) {
  load("long.sty");
  run_options(then(find("30"), find("02")));
  EXPECT_EQ(highlighted_row(), 10);
  EXPECT_EQ(text_at(10, 1, 30), "   3  O02    O     Option numb");
  EXPECT_EQ(text_at(11, 7, 3), "O03");
}

TEST_F(SearchTest, EmptyPromptAndNRepeatTheLastSearch) {
  load("long.sty");
  struct Case {
    std::vector<int> keys;
    int row;
  } cases[] = {
      {find("o0"), 11},  // from O01, highlighted on entry
      {then(find("o0"), {'n'}), 12},
      {then(find("o0"), {'n', 'n'}), 13},
      {then(find("o0"), find("")), 12},
      {{'n'}, 10},  // nothing searched yet: n does nothing
  };
  for (const Case& c : cases) {
    selection = SelectionState{};
    refresh_working_pricebook(book);
    test::choose_style(0);
    run_options(c.keys);
    EXPECT_EQ(highlighted_row(), c.row);
  }
}

TEST_F(SearchTest, MessagesWhenNothingListedMatches) {
  load("sedan.sty");
  struct Case {
    std::vector<int> keys;
    const char* message;
  } cases[] = {
      {then({key::F3}, find("radio")), "\"radio\" is hidden standard equipment: F3 shows it."},
      {find("Not avail"), "\"Not avail\" is in an unlisted option: Alt-L shows it."},
      {find("zzz"), "Nothing matches \"zzz\"."},
  };
  for (const Case& c : cases) {
    selection = SelectionState{};
    refresh_working_pricebook(book);
    test::choose_style(0);
    run_options(c.keys);
    std::string want = c.message;
    EXPECT_EQ(text_at(23, 3, static_cast<int>(want.size())), want);
    EXPECT_EQ(text_at(24, 3, 24), "Hit any key to continue.");
  }
}

TEST_F(SearchTest, TheStyleListJumpsAndScrollsAsDownDoes) {
  ASSERT_TRUE(test::load_screen_model("styles.sty"));
  displaystyle(0);
  for (int i = 0; i < 22; ++i) keys({key::Down});
  EXPECT_THROW(selectstyle(), KeysExhausted);
  std::string by_down = screen_cells();

  selection = SelectionState{};
  ASSERT_TRUE(test::load_screen_model("styles.sty"));
  displaystyle(0);
  for (int k : find("number 23")) keys({k});
  EXPECT_THROW(selectstyle(), KeysExhausted);
  EXPECT_TRUE(screen_cells() == by_down) << test::screen_dump();
  EXPECT_EQ(selection.entry, 22);
  EXPECT_EQ(selection.line, 23);

  // Round past the last style, the first one shows on the top row.
  for (int k : find("first")) keys({k});
  EXPECT_THROW(selectstyle(), KeysExhausted);
  EXPECT_EQ(selection.entry, 0);
  EXPECT_EQ(selection.line, 4);
  EXPECT_EQ(text_at(4, 3, 13), "AB      First");
}

}  // namespace
}  // namespace pricedesk
