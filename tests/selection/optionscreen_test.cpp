// The options screen: summary box, option list rows and attributes,
// scrolling and paging, the display toggles, selections and changes by hand.
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/state.h"
#include "output/screen_fixture.h"
#include "platform/mouse.h"
#include "pricebook/pricebook.h"
#include "selection/optionscreen.h"
#include "selection/state.h"
#include "shell/state.h"
#include "support/loadmodel.h"
#include "ui/colours.h"
#include "ui/hints.h"

namespace pricedesk {
namespace {

using test::attr_at;
using test::rect_has_attr;
using test::text_at;

// Drives the options screen with scripted keys and compares the cells it leaves with rows worked
// out by hand. Each test loads a small style file, marks style 0 as chosen and enters the screen;
// when the keys run out an exception ends the visit and the last picture stays for inspection. The
// row builders return the 78 characters between the frame's sides, so a whole row is compared at
// once. Tests with several cases refresh the working pricebook before each one, but the display
// settings in the selection state carry over from run to run.
constexpr uint8_t kSumFix = 0x1F, kSumVar = 0x17, kOptFix = 0x30, kOptSel = 0x02, kOptInc = 0x0E;
constexpr uint8_t kSelHigh = 0x20;  // revatr(0x02)
// The low three bits move to the background and the intensity bit drops out: 0x0E becomes 0x60,
// not 0xE0.
constexpr uint8_t kIncHigh = 0x60;  // revatr(0x0E)

// The text must not be longer than n. The subtraction is unsigned, so a longer text would ask for
// a huge string and throw instead of being cut; the same holds for right().
std::string pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }
std::string right(const std::string& s, size_t n) { return std::string(n - s.size(), ' ') + s; }

// One option row from column 1, 78 characters, as worked out from the row layout:
// REF in 4, two blanks, code in 6, status, REL in 3, description in 40, prices.
std::string option_row(int ref, const std::string& code, char stat, const std::string& rel,
                       const std::string& desc, int invoice, int list) {
  // The widths add up to 78: 19 up to the description, 40 for it, then 3, 5 for the invoice, the
  // star and a blank, 5 for the list price and 4 blanks. Figures of more than five digits can't be
  // built here.
  return " " + right(std::to_string(ref), 3) + "  " + pad(code, 6) + " " + stat + " " + right(rel, 3) + " " +
         pad(desc, 40) + "   " + right(std::to_string(invoice), 5) + "*" + " " +
         right(std::to_string(list), 5) + "    ";
}
std::string listonly_row(int ref, const std::string& code, char stat, const std::string& desc, int list) {
  // Ten blanks stand where the gap, the invoice and its star would be, so the list price keeps the
  // columns it has in option_row. REL is left blank, so a row with a REL figure has to be written
  // out by the test.
  return " " + right(std::to_string(ref), 3) + "  " + pad(code, 6) + " " + stat + " " + "   " + " " +
         pad(desc, 40) + std::string(10, ' ') + right(std::to_string(list), 5) + "    ";
}
// A caption has no code, status or prices, and its text starts two columns to the right of where
// descriptions start.
std::string caption_row(int ref, const std::string& text) {
  return " " + right(std::to_string(ref), 3) + std::string(17, ' ') + pad(text, 57);
}
// Record 0 is the style, so option n has index n and REF n + 1: option 1 is code O01 with REF 2.
// It alone has status I, standard equipment. Skipping the first letter of the code gives the two
// digits that end the description.
std::string long_row(int n) {  // option On of long.sty: index n, number n + 1
  char code[4];
  snprintf(code, sizeof code, "O%02d", n);
  return option_row(n + 1, code, n == 1 ? 'I' : 'O', "", std::string("Option number ") + (code + 1), 85, 100);
}

class OptionScreenTest : public test::ProgramTest {
 protected:
  // The five attributes and the two highlights made from them all differ, so a check of the
  // attribute alone tells which kind of text a cell holds.
  void SetUp() override {
    ProgramTest::SetUp();
    colours.sumfixatr = kSumFix;
    colours.sumvaratr = kSumVar;
    colours.optfixatr = kOptFix;
    colours.optselatr = kOptSel;
    colours.optincatr = kOptInc;
    for (const char* f : {"sedan.sty", "long.sty", "nolisted.sty"}) copy_fixture(std::string("screens/") + f);
  }
  void load(const char* file) { ASSERT_TRUE(test::load_screen_model(file)); }
  // Opens the options screen of style 0 as the style list does and types
  // the keys, each after the screen has flushed; the screen is inspected
  // where the keys run out.
  void run(std::initializer_list<int> codes) {
    test::push_each_after_flush(keys_, codes);
    run_scripted();
  }
  void run(const std::vector<int>& codes) {
    for (int k : codes) keys({Flush, k});
    run_scripted();
  }
  // Runs the screen on the keys already scripted.
  void run_scripted() {
    // A refresh of the pricebook comes before many runs, so the style is chosen again on every
    // entry. The expected exception also proves that none of the scripted keys left the screen
    // early.
    choose_first_style();
    EXPECT_THROW(procoptions(0), KeysExhausted);
  }
  static void choose_first_style() {
    bigbuf& b = *book.base;
    b.selstyxr = 0;
    // Current and original status are set together, so the style counts as selected from the start
    // and not as a change made during the visit.
    b.options[0].stat = b.options[0].orgstat = 'S';
  }
  option& rec(const char* code) { return book.base->options[test::record_index(code)]; }
  static std::string row(int r) { return text_at(r, 1, 78); }
  // Looks down column 1 of the list rows 10 to 23 for either highlight attribute, since the
  // highlighted record may be drawn as plain or as included. The result is -1 when no row has one.
  static int highlighted_row() { return test::highlighted_row(10, 23, 1, {kSelHigh, kIncHigh}); }
};

TEST_F(OptionScreenTest, SummaryBoxCellByCell) {
  load("sedan.sty");
  run({});
  EXPECT_EQ(test::char_at(0, 0), 201);
  EXPECT_EQ(test::char_at(7, 79), 188);
  EXPECT_TRUE(rect_has_attr(0, 0, 0, 79, kSumFix));
  EXPECT_TRUE(rect_has_attr(7, 0, 7, 79, kSumFix));
  EXPECT_EQ(text_at(0, 33, 13), "PRICE SUMMARY");
  EXPECT_TRUE(rect_has_attr(1, 1, 6, 78, kSumVar));
  EXPECT_EQ(text_at(1, 1, 78), pad(" TESTCAR SEDAN 1993 ", 78));
  EXPECT_EQ(text_at(2, 1, 78), pad(" CODE      " + pad("DESCRIPTION", 48) + " INVOICE    LIST", 78));
  EXPECT_EQ(text_at(3, 1, 78), pad(" SD4-XL   Sedan 4-door XL", 59) + "  15011    17000" + "   ");
  EXPECT_EQ(text_at(4, 1, 78), pad(pad("", 29) + "Shipping: ", 59) + "    500      500" + "   ");
  EXPECT_EQ(text_at(5, 1, 78), pad(pad("", 29) + "Price of options: ", 59) + "      0        0" + "   ");
  // The total is style plus shipping plus options: 15011 + 500 + 0 = 15511 invoice and 17000 + 500
  // + 0 = 17500 list.
  EXPECT_EQ(text_at(6, 1, 78), pad(pad("", 24) + "TOTAL: ", 59) + "  15511    17500" + "   ");
}

// Seeing the screen once is what makes the main menu name its keys.
TEST_F(OptionScreenTest, AVisitIsRememberedForTheMainMenu) {
  load("sedan.sty");
  EXPECT_FALSE(hints.options_seen);
  run({});
  EXPECT_TRUE(hints.options_seen);
}

TEST_F(OptionScreenTest, PricesTooWideForTheirColumnsStopAtTheFrame) {
  load("sedan.sty");
  // Alt-P takes nine characters: such prices do not fit the columns.
  book.base->options[0].list = book.base->options[0].cost = 123456789;
  rec("PKG").cost = rec("PKG").list = 999999999;
  run({});
  // Character 186 is the frame's double side line. The style, total and PKG rows hold the
  // oversized figures, and the checks on rows 4 and 12 show that none of them ran on into the row
  // below.
  for (int r : {3, 6, 11}) EXPECT_EQ(test::char_at(r, 79), 186) << "row " << r;
  EXPECT_EQ(text_at(4, 30, 10), "Shipping: ");
  EXPECT_EQ(row(12).substr(0, 8), "   5  AC");
}

// The last two words of a row: its invoice and list figures.
std::vector<std::string> figure_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  // The columns may shift when a figure is wide, so the figures are found by the blanks between
  // them and not by position. A row of two words or fewer is returned as it is.
  if (words.size() > 2) words.erase(words.begin(), words.end() - 2);
  return words;
}

// Only the style's list price is raised, so the invoice total stays 15511 while the list total
// grows by the shipping: 12000000 + 500 = 12000500. PKG isn't selected, so its price stays out of
// the total.
TEST_F(OptionScreenTest, AFigureTooWideForItsColumnIsNeverShownAsAnotherNumber) {
  using Words = std::vector<std::string>;
  struct Case {
    int32_t style_list, pkg_price;
    Words style_row, total_row, pkg_row;
  } cases[] = {
      // The row's blanks make room: every figure whole.
      {12000000, 850, {"15011", "12000000"}, {"15511", "12000500"}, {"850*", "1000"}},
      {999999999, 999999999, {"15011", "999999999"}, {"15511", "1000000499"},
       {"999999999*", "999999999"}},
  };
  for (const Case& c : cases) {
    load("sedan.sty");
    book.base->options[0].list = c.style_list;
    // A price of 850 means that PKG is left as loaded, with invoice 850 and list 1000; any other
    // value is put into both.
    if (c.pkg_price != 850) rec("PKG").cost = rec("PKG").list = c.pkg_price;
    run({});
    EXPECT_EQ(figure_words(row(3)), c.style_row) << c.style_list;
    EXPECT_EQ(figure_words(row(6)), c.total_row) << c.style_list;
    EXPECT_EQ(figure_words(row(11)), c.pkg_row) << c.pkg_price;
    for (int r : {3, 6, 11}) EXPECT_EQ(test::char_at(r, 79), 186) << "row " << r;
  }
}

TEST_F(OptionScreenTest, OptionsBoxAndTheFirstFourteenListedRecords) {
  load("sedan.sty");
  run({});
  EXPECT_TRUE(rect_has_attr(8, 0, 8, 79, kOptFix));
  EXPECT_TRUE(rect_has_attr(24, 0, 24, 79, kOptFix));
  EXPECT_EQ(test::char_at(8, 0), 201);
  EXPECT_EQ(text_at(8, 30, 14), "SELECT OPTIONS");
  EXPECT_EQ(text_at(8, 66, 6), "17 REF");
  EXPECT_EQ(text_at(24, 8, 64), "F1=Help F2=Info F3=StdEq F4=Mod F5=OptIn F6=Req F8=Print F9=Loan");
  EXPECT_EQ(row(9), " REF  CODE   S REL  " + pad("DESCRIPTION", 40) + " INVOICE  LIST    ");
  EXPECT_TRUE(rect_has_attr(9, 1, 9, 78, kOptFix));

  // REF is the record's index plus one, and the gaps in it matter. REF 8 has status E and gets no
  // row at all, while REF 12 has status P and keeps a blank one. With the caption that makes
  // exactly the fourteen rows 10 to 23.
  std::vector<std::string> want = {
      caption_row(3, "COMFORT GROUP"),
      option_row(4, "PKG", 'O', "", "Comfort package", 850, 1000),
      option_row(5, "AC", 'p', "", "Air conditioning", 425, 500),
      option_row(6, "MATS", 'O', "", "Floor mats", 85, 100),
      option_row(7, "STDRAD", 'I', "", "Standard radio", 255, 300),
      option_row(9, "SUNROO", 'O', "", "Power sunroof", 680, 800),
      option_row(10, "WHEELS", 'O', "", "Alloy wheels", 340, 400),
      option_row(11, "CHROME", 'O', "", "Chrome wheels", 170, 200),
      std::string(78, ' '),  // the hidden record's blank row
      option_row(13, "DEST", 'd', "", "Alternate destination", 553, 650),
      option_row(14, "SEATS", 'O', "", "Leather seats", 510, 600),
      option_row(15, "", 'O', "", "Internal code item", 85, 100),
      option_row(16, "", 'O', "", "Unknown code item", 85, 100),
      option_row(17, "AB", 'O', "", "Hyphen code item", 255, 300),
  };
  for (int r = 10; r <= 23; ++r) EXPECT_EQ(row(r), want[static_cast<size_t>(r - 10)]) << "row " << r;
  // The first listed record is highlighted; standard equipment is drawn as included.
  EXPECT_TRUE(rect_has_attr(10, 1, 10, 78, kSelHigh));
  EXPECT_TRUE(rect_has_attr(11, 1, 13, 78, kOptSel));
  EXPECT_TRUE(rect_has_attr(14, 1, 14, 78, kOptInc));
  // The blank row of the hidden record is painted in the list colour only up to column 73; the
  // last five columns keep the colour of the box.
  EXPECT_TRUE(rect_has_attr(18, 1, 18, 73, kOptSel));
  EXPECT_TRUE(rect_has_attr(18, 74, 18, 78, kOptFix));
  EXPECT_EQ(disp_getattr(), 0x07);
}

// PKG brings in AC and MATS: both turn to i, and their REL figure 4 is PKG's REF. Included options
// add nothing to the sum, so it is PKG's 850 and 1000 alone, and the totals become 15511 + 850 =
// 16361 and 17500 + 1000 = 18500.
TEST_F(OptionScreenTest, SelectingRedrawsFiguresStatusesAndKeepsTheHighlight) {
  load("sedan.sty");
  run({key::Down, key::Enter});
  EXPECT_EQ(rec("PKG").stat, 'S');
  EXPECT_EQ(book.base->seloptxr, test::record_index("PKG"));
  EXPECT_EQ(row(11), option_row(4, "PKG", 'S', "", "Comfort package", 850, 1000));
  // The highlight changes colour with the status: once selected, PKG is drawn as included, and its
  // highlight is the reverse of that attribute.
  EXPECT_TRUE(rect_has_attr(11, 1, 11, 78, kIncHigh));
  EXPECT_EQ(row(12), option_row(5, "AC", 'i', "4", "Air conditioning", 425, 500));
  EXPECT_EQ(row(13), option_row(6, "MATS", 'i', "4", "Floor mats", 85, 100));
  EXPECT_TRUE(rect_has_attr(12, 1, 13, 78, kOptInc));
  EXPECT_EQ(highlighted_row(), 11);
  EXPECT_EQ(text_at(5, 60, 16), "    850     1000");
  EXPECT_EQ(text_at(6, 60, 16), "  16361    18500");
}

// Ins and Plus select, Del and Minus deselect, and Enter switches between the two. The destination
// charge is nine Downs from the caption on row 10, because the blank row of the hidden record
// counts as a step.
TEST_F(OptionScreenTest, SelectionKeysAndTheirActions) {
  load("sedan.sty");
  struct Case {
    std::initializer_list<int> keys;
    const char* code;
    char stat;
  } cases[] = {
      {{key::Down, key::Ins}, "PKG", 'S'},
      {{key::Down, key::Plus}, "PKG", 'S'},
      {{key::Down, key::Plus, key::Del}, "PKG", 'O'},
      {{key::Down, key::Plus, key::Minus}, "PKG", 'O'},
      {{key::Down, key::Enter, key::Enter}, "PKG", 'O'},
      // the destination charge: d becomes D, Enter again gives d back
      {{key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
        key::Down, key::Enter},
       "DEST-X", 'D'},
      {{key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
        key::Down, key::Enter, key::Enter},
       "DEST-X", 'd'},
  };
  for (const Case& c : cases) {
    // Without the refresh a selection from one case would still be there in the next, and Enter
    // would then undo it.
    refresh_working_pricebook(book);
    run(c.keys);
    EXPECT_EQ(rec(c.code).stat, c.stat) << c.code;
  }
}

// A click moves the highlight to the row under the pointer, but only inside the list; the frame in
// column 0 and the headings on row 9 leave it on row 10. A double click also switches the
// selection. The wheel works wherever the pointer is, here over the summary box: one notch takes
// the highlight from row 10 to 13.
TEST_F(OptionScreenTest, TheMouseHighlightsSelectsAndScrolls) {
  load("sedan.sty");
  using mouse::Action;
  struct Case {
    const char* what;
    std::vector<int> keys;
    int row;           // of the highlight
    const char* code;  // a record whose status is looked at, or nullptr
    char stat;
  } cases[] = {
      {"a click on a record", {mouse::code(Action::Click, 13, 50)}, 13, nullptr, 0},
      {"a click on the frame", {mouse::code(Action::Click, 13, 0)}, 10, nullptr, 0},
      {"a click on the headings", {mouse::code(Action::Click, 9, 30)}, 10, nullptr, 0},
      {"a double click selects", {mouse::code(Action::DoubleClick, 11, 20)}, 11, "PKG", 'S'},
      {"and again deselects",
       {mouse::code(Action::DoubleClick, 11, 20), mouse::code(Action::DoubleClick, 11, 20)}, 11, "PKG", 'O'},
      {"the wheel: three a notch", {mouse::code(Action::WheelDown, 3, 3)}, 13, nullptr, 0},
      {"a blank row is a record's too", {mouse::code(Action::Click, 17, 5)}, 17, nullptr, 0},
  };
  for (const Case& c : cases) {
    refresh_working_pricebook(book);
    run(c.keys);
    EXPECT_EQ(highlighted_row(), c.row) << c.what;
    if (c.code) {
      EXPECT_EQ(rec(c.code).stat, c.stat) << c.what;
    }
  }
}

TEST_F(OptionScreenTest, TheWheelScrollsTheListAsDownDoes) {
  load("long.sty");
  run({mouse::code(mouse::Action::WheelDown, 12, 12), mouse::code(mouse::Action::WheelDown, 12, 12),
       mouse::code(mouse::Action::WheelDown, 12, 12), mouse::code(mouse::Action::WheelDown, 12, 12),
       mouse::code(mouse::Action::WheelDown, 12, 12)});  // 15 rows down: 13 to row 23, 2 scrolled
  EXPECT_EQ(highlighted_row(), 23);
  EXPECT_EQ(row(10), long_row(3));
  EXPECT_EQ(row(23), long_row(16));
}

TEST_F(OptionScreenTest, DeselectingWhatIsNotSelectedSaysSo) {
  load("sedan.sty");
  run({key::Down, key::Del});
  // The keys run out while the message is still up, so it can be read in place of the last list
  // row.
  EXPECT_EQ(text_at(23, 3, 19), "Option not selected");
}

// Each letter set by hand has its own effect on the figures. With s the option is charged, so the
// totals rise by 85 and 100 to 15596 and 17600; with i or e it costs nothing. An excluded option
// also keeps the plain highlight. All three put 999 in REL, where an option's REF would otherwise
// stand.
TEST_F(OptionScreenTest, ChangesByHandShowTheLetterAnd999) {
  load("sedan.sty");
  struct Case {
    int key;
    char stat;
    uint8_t attr;
    const char* options_figure;
    const char* total_figure;
  } cases[] = {
      {key::AltS, 's', kIncHigh, "     85      100", "  15596    17600"},
      {key::AltI, 'i', kIncHigh, "      0        0", "  15511    17500"},
      {key::AltE, 'e', kSelHigh, "      0        0", "  15511    17500"},
  };
  for (const Case& c : cases) {
    refresh_working_pricebook(book);
    run({key::Down, key::Down, key::Down, c.key});  // Floor mats, row 13
    EXPECT_EQ(rec("MATS").stat, c.stat);
    EXPECT_EQ(rec("MATS").refline, 999);
    EXPECT_EQ(row(13), option_row(6, "MATS", c.stat, "999", "Floor mats", 85, 100));
    EXPECT_TRUE(rect_has_attr(13, 1, 13, 78, c.attr)) << c.stat;
    EXPECT_EQ(text_at(5, 60, 16), c.options_figure) << c.stat;
    EXPECT_EQ(text_at(6, 60, 16), c.total_figure) << c.stat;
  }
}

TEST_F(OptionScreenTest, PriceOverrideOfAnOption) {
  load("sedan.sty");
  // costper 85: (1000 * 85 + 50) / 100 = 850
  keys({Flush, key::Down, Flush, key::Down, Flush, key::Down, Flush, key::AltP, Flush});
  // The first Enter ends the figure and the second answers the prompt that follows it. An override
  // leaves the status at O and shows only in the prices and the 999.
  type("1000\r\r");
  run_scripted();
  EXPECT_EQ(row(13), option_row(6, "MATS", 'O', "999", "Floor mats", 850, 1000));
  EXPECT_EQ(highlighted_row(), 13);
  EXPECT_TRUE(rect_has_attr(12, 1, 12, 78, kOptSel));
}

// The steps build on each other: F3's setting outlives the refresh and the next entry, so the
// Alt-L run in the middle starts with standard equipment still off, and the last F3 turns it on
// again.
TEST_F(OptionScreenTest, StandardEquipmentAndShowAllToggles) {
  load("sedan.sty");
  std::string noav = option_row(8, "NOAV", 'E', "", "Not available item", 170, 200);
  // List 50 at 85 percent is 42.5, which is rounded up: (50 * 85 + 50) / 100 = 43.
  std::string hide = option_row(12, "HIDE", 'P', "", "Hidden item", 43, 50);
  std::string stdrad = option_row(7, "STDRAD", 'I', "", "Standard radio", 255, 300);

  run({key::AltL});
  EXPECT_EQ(text_at(8, 4, 9), "Alt L  ON");
  EXPECT_TRUE(rect_has_attr(8, 4, 8, 12, 0x07));
  EXPECT_EQ(row(14), stdrad);
  EXPECT_EQ(row(15), noav);
  // With everything shown, NOAV takes row 15 and pushes the later records down by one, so the
  // record that had the blank row 18 appears in full on row 19.
  EXPECT_EQ(row(19), hide);
  EXPECT_EQ(highlighted_row(), 10);

  refresh_working_pricebook(book);
  run({key::AltL, key::AltL});
  EXPECT_EQ(text_at(8, 4, 9), "Alt L OFF");
  EXPECT_EQ(row(15), option_row(9, "SUNROO", 'O', "", "Power sunroof", 680, 800));
  EXPECT_EQ(row(18), std::string(78, ' '));

  refresh_working_pricebook(book);
  run({key::Down, key::Down, key::F3});  // standard equipment off
  EXPECT_EQ(selection.dispincl, 0);
  EXPECT_EQ(row(14), option_row(9, "SUNROO", 'O', "", "Power sunroof", 680, 800));
  // The toggle sends the highlight back to the first listed record, although it stood on row 12
  // when F3 was pressed.
  EXPECT_EQ(highlighted_row(), 10);

  refresh_working_pricebook(book);
  run({key::AltL});  // with F3 off, show-all does not bring it back
  EXPECT_EQ(row(14), noav);

  refresh_working_pricebook(book);
  run({key::F3});
  EXPECT_EQ(selection.dispincl, 1);
  EXPECT_EQ(row(14), stdrad);
}

// The flag is set before the visit to show that entry clears it: row 15 holds the sunroof and not
// NOAV. F3's setting, by contrast, is kept.
TEST_F(OptionScreenTest, EachVisitStartsWithShowAllOff) {
  load("sedan.sty");
  selection.Eover = 1;
  run({});
  EXPECT_EQ(selection.Eover, 0);
  EXPECT_EQ(row(15), option_row(9, "SUNROO", 'O', "", "Power sunroof", 680, 800));
}

TEST_F(OptionScreenTest, DownOnTheBottomRowScrollsByOne) {
  load("long.sty");
  // Thirteen Downs bring the highlight to row 23 and the fourteenth scrolls, so row r shows option
  // r - 8: O02 on row 10 and O15 on row 23.
  run(std::vector<int>(14, key::Down));
  EXPECT_EQ(text_at(8, 66, 6), "31 REF");
  for (int r = 10; r <= 23; ++r) EXPECT_EQ(row(r), long_row(r - 8)) << r;
  EXPECT_EQ(highlighted_row(), 23);
  EXPECT_TRUE(rect_has_attr(23, 1, 23, 78, kSelHigh));
}

// Paging moves by ten records, from option 1 to 11 to 21, and stops there; End goes to 21 as well,
// the first of the last ten. When the window is already at the top, Home leaves the highlight
// where it is, while PgUp takes it to the first row. Up on row 10 scrolls back by one, from 11 to
// 10.
TEST_F(OptionScreenTest, MovementAndPagingAtTheEdges) {
  load("long.sty");
  struct Case {
    std::vector<int> keys;
    int first;      // option number shown on row 10
    int highlight;  // option number highlighted
    int row;        // its row
  } cases[] = {
      {{}, 1, 1, 10},
      {{key::Up}, 1, 1, 10},
      {{key::Home}, 1, 1, 10},
      {{key::PgUp}, 1, 1, 10},
      {{key::Down, key::Down, key::Down, key::Home}, 1, 4, 13},
      {{key::Down, key::Down, key::Down, key::PgUp}, 1, 1, 10},
      {{key::PgDn}, 11, 11, 10},
      {{key::PgDn, key::PgDn}, 21, 21, 10},
      {{key::PgDn, key::PgDn, key::PgDn}, 21, 21, 10},
      {{key::End}, 21, 21, 10},
      {{key::PgDn, key::End}, 21, 21, 10},
      {{key::PgDn, key::PgDn, key::End}, 21, 21, 10},
      {{key::PgDn, key::Home}, 1, 1, 10},
      {{key::PgDn, key::PgUp}, 1, 1, 10},
      {{key::PgDn, key::PgDn, key::PgUp}, 11, 11, 10},
      {{key::PgDn, key::Up}, 10, 10, 10},
      {{key::PgDn, key::PgDn, key::Down, key::Up, key::Up}, 20, 20, 10},
  };
  for (const Case& c : cases) {
    refresh_working_pricebook(book);
    run(c.keys);
    SCOPED_TRACE(testing::Message() << "keys " << c.keys.size() << " first " << c.first);
    EXPECT_EQ(row(10), long_row(c.first));
    EXPECT_EQ(highlighted_row(), c.row);
    EXPECT_EQ(row(c.row), long_row(c.highlight));
    // rows past the last option are blank
    int last_row = 10 + (30 - c.first);
    // With option 21 on row 10, option 30 stands on row 19 and rows 20 to 23 must be blank, with
    // nothing left over from the previous window.
    for (int r = last_row + 1; r <= 23; ++r) EXPECT_EQ(row(r), std::string(78, ' ')) << r;
  }
}

TEST_F(OptionScreenTest, DownToTheVeryEndStopsOnTheLastOption) {
  load("long.sty");
  // Twenty-nine Downs reach option 30: thirteen move the highlight and sixteen scroll, which puts
  // option 17 on row 10. The thirtieth must change nothing.
  run(std::vector<int>(30, key::Down));
  EXPECT_EQ(row(10), long_row(17));
  EXPECT_EQ(row(23), long_row(30));
  EXPECT_EQ(highlighted_row(), 23);
}

// The window starts at the first record even when that one is not listed:
// scrolling must still keep the window and its redraws in step.
TEST_F(OptionScreenTest, ScrollingWithAnUnlistedFirstRecordKeepsTheWindow) {
  load("long.sty");
  selection.dispincl = 0;  // O01 is standard equipment: hidden
  std::vector<int> codes(14, key::Down);
  codes.push_back(key::Ins);
  run(codes);
  // The highlight starts on O02, so fourteen Downs end on O16 and not O15. Selecting it forces a
  // redraw, which would land on the wrong row if the hidden first record were counted as a row of
  // the window.
  EXPECT_EQ(book.base->options[16].stat, 'S');
  EXPECT_EQ(row(10), long_row(3));
  EXPECT_EQ(row(22), long_row(15));
  EXPECT_EQ(row(23), option_row(17, "O16", 'S', "", "Option number 16", 85, 100));
  EXPECT_EQ(highlighted_row(), 23);
}

TEST_F(OptionScreenTest, LongDescriptionsAreCutToTheirColumn) {
  load("sedan.sty");
  int16_t xr = book.stringxr;
  const char* text = "A description that runs past forty characters";
  // The text goes to the end of the used text area, and both copies of the record are pointed at
  // it so that they stay alike. Of its 45 characters the row shows 40, ending in "forty chara".
  std::snprintf(book.stringpt + xr, 60, "%s", text);
  rec("MATS").descriptxr = xr;
  book.base2->options[test::record_index("MATS")].descriptxr = xr;
  run({});
  EXPECT_EQ(row(13), option_row(6, "MATS", 'O', "", std::string(text, 40), 85, 100));
}

// A code that starts with #, i or ? is shown as blank. In the others a hyphen ends the shown part,
// and at most six characters are shown, so SUNROOF loses its last letter. The row is redrawn
// directly for each code, without another visit to the screen.
TEST_F(OptionScreenTest, CodeColumnForEachKindOfCode) {
  load("sedan.sty");
  run({});
  struct Case {
    const char* id;
    const char* shown;
  } cases[] = {
      {"#012   ", ""},       {"iCODE  ", ""},     {"?UNK   ", ""},    {"AB-CD  ", "AB"},
      {"SUNROOF", "SUNROO"}, {"DEST-X ", "DEST"}, {"ABCDEF-", "ABCDEF"},
  };
  const int16_t mats = test::record_index("MATS");
  for (const Case& c : cases) {
    std::snprintf(book.base->options[mats].id, sizeof book.base->options[mats].id, "%s", c.id);
    dispopline('N', 13, mats);
    EXPECT_EQ(text_at(13, 7, 6), pad(c.shown, 6)) << c.id;
  }
}

TEST_F(OptionScreenTest, ListPricesOnly) {
  book.list_only = true;
  load("sedan.sty");
  run({key::Down, key::Enter});
  // This heading has one blank fewer after CODE than the one with invoices, and one more before
  // LIST, so LIST still ends in column 75, above the last digit of the figures.
  EXPECT_EQ(text_at(2, 1, 78), pad(" CODE     " + pad("DESCRIPTION", 48) + "             LIST", 78));
  EXPECT_EQ(text_at(3, 60, 16), "           17000");
  EXPECT_EQ(text_at(4, 60, 16), "             500");
  EXPECT_EQ(text_at(5, 60, 16), "            1000");
  EXPECT_EQ(text_at(6, 60, 16), "           18500");
  EXPECT_EQ(row(9), " REF  CODE   S REL  " + pad("DESCRIPTION", 40) + "          LIST    ");
  EXPECT_EQ(row(11), listonly_row(4, "PKG", 'S', "Comfort package", 1000));
  // Written out because listonly_row has no place for a REL figure, and this row needs PKG's 4.
  EXPECT_EQ(row(13), " " + std::string("  6") + "  " + pad("MATS", 6) + " i " + "  4" + " " +
                         pad("Floor mats", 40) + std::string(10, ' ') + "  100    ");
}

TEST_F(OptionScreenTest, NothingListedMeansNoHighlight) {
  load("nolisted.sty");
  // With no record highlighted, the keys that select, change, page or open a display have nothing
  // to act on: both records keep status E and the list area stays in the box's own colour.
  run({key::Down, key::Enter, key::AltS, key::PgDn, key::End, key::F4});
  EXPECT_EQ(highlighted_row(), -1);
  EXPECT_TRUE(rect_has_attr(10, 1, 23, 78, kOptFix));
  EXPECT_EQ(book.base->options[1].stat, 'E');
  EXPECT_EQ(book.base->options[2].stat, 'E');

  refresh_working_pricebook(book);
  run({key::AltL});  // the show-all display lists them
  EXPECT_EQ(highlighted_row(), 10);
  EXPECT_EQ(row(11), option_row(3, "GONE2", 'E', "", "Gone two", 170, 200));
}

TEST_F(OptionScreenTest, KeysTypedAheadAllActInOrder) {
  load("sedan.sty");
  // Other tests put a flush before every key; here two keys follow one flush, so a screen that
  // threw away waiting input after drawing would end on row 12.
  keys({Flush, key::Down, key::Down, Flush, key::Down});  // the second Down was typed ahead
  run_scripted();
  EXPECT_EQ(highlighted_row(), 13);
}

TEST_F(OptionScreenTest, RelationDisplaysGiveTheListBackWithItsHighlight) {
  load("sedan.sty");
  run({key::Down});
  std::string before = test::screen_dump();
  // Each display is opened and closed again, and the whole screen must equal the picture taken
  // before. The flag dispreqopt is 0 while a display is open and 1 once it has closed, which the
  // last run shows by running out of keys inside F4.
  for (int display : {key::F4, key::F5, key::F6}) {
    refresh_working_pricebook(book);
    run({key::Down, display, key::Esc});
    EXPECT_EQ(test::screen_dump(), before) << display;
    EXPECT_EQ(highlighted_row(), 11);
    EXPECT_EQ(selection.dispreqopt, 1);
  }
  refresh_working_pricebook(book);
  run({key::Down, key::F4});  // stopped inside the change display
  EXPECT_EQ(selection.dispreqopt, 0);
}

TEST_F(OptionScreenTest, LeavingReturnsZero) {
  load("sedan.sty");
  for (int leave : {key::Esc, key::Backspace}) {
    refresh_working_pricebook(book);
    // The screen is entered directly because run_scripted expects an exception, and here the visit
    // has to end normally. No keys left over shows that the leaving key itself was read.
    choose_first_style();
    keys({Flush, key::Down, Flush, leave});
    EXPECT_EQ(procoptions(0), 0);
    EXPECT_EQ(keys_left(), 0u);
  }
}

TEST_F(OptionScreenTest, DumpKeysOnlyWithTheDebugSwitch) {
  load("sedan.sty");
  run({key::CtrlF8, key::CtrlF9});
  EXPECT_EQ(printed(), "");
  switches.debug = 1;
  refresh_working_pricebook(book);
  run({key::Down, key::Enter, key::CtrlF8});
  std::string out = printed();
  // The dump prints the record index and not the REF, so PKG is 3 here and 4 on the screen. The
  // two letters are the current and the original status: S S for the chosen style, S O for an
  // option selected during the visit.
  EXPECT_EQ(out.substr(0, 22), "    0  S S SD4-XL   Se");
  EXPECT_NE(out.find("    3  S O PKG      Comfort package"), std::string::npos);
}

TEST_F(OptionScreenTest, InformationViewerAndPrintMenuRestoreTheScreen) {
  load("sedan.sty");
  run({key::Down});
  std::string before = test::screen_dump();
  refresh_working_pricebook(book);
  // F2 and Esc out of the viewer; F8 and Esc out of the print menu.
  run({key::Down, key::F2, key::Esc, key::F8, key::Esc});
  EXPECT_EQ(test::screen_dump(), before);
  EXPECT_EQ(printed(), "");
}

TEST_F(OptionScreenTest, InformationViewerWritesInTheAttributeCurrentWhenItOpens) {
  // The viewer sets no attribute of its own.  Right after the loan table
  // (F9) that is dataatr, which the table sets last; after a list line has
  // been drawn it is 07.
  colours.dataatr = 0x13;
  struct Case {
    std::vector<int> keys;
    uint8_t attr;
  } cases[] = {
      {{key::F9, '1', '0', '0', key::Enter, ' ', key::F2}, 0x13},
      {{key::F9, '1', '0', '0', key::Enter, ' ', key::Down, key::F2}, 0x07},
  };
  for (const Case& c : cases) {
    load("sedan.sty");
    run(c.keys);
    EXPECT_EQ(text_at(24, 15, 10), "Arrows/pgu");
    EXPECT_TRUE(rect_has_attr(1, 1, 23, 78, c.attr)) << std::hex << int(c.attr);
    // The top line of the frame is 07 in both cases; only the inside, rows 1 to 23 and columns 1
    // to 78, takes the attribute that was current.
    EXPECT_TRUE(rect_has_attr(0, 0, 0, 79, 0x07));
  }
}

}  // namespace
}  // namespace pricedesk
