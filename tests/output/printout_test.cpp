// The price summary printout: the three print forms, the show-all and
// list-prices-only variants, and the print menu around them.  The expected
// texts in tests/fixtures/screens were worked out from the print formats.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/state.h"
#include "output/printout.h"
#include "output/screen_fixture.h"
#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "selection/state.h"
#include "selection/stylelist.h"
#include "shell/state.h"
#include "support/loadmodel.h"

namespace pricedesk {
namespace {

using test::attr_at;
using test::text_at;


// What a printing function writes, as text.
std::string written_by(const std::function<void(FILE*)>& print) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  print(out);
  // open_memstream settles buffer and size only on a flush or close, so the stream is closed
  // before the text is copied. The buffer then belongs to the caller and has to be freed.
  fclose(out);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

// Takes the show-all flag from selection.Eover at the time of the call, so a test sets that field,
// and book.list_only, before asking for the text.
std::string summary(int16_t form) {
  return written_by([form](FILE* out) { print_summary(book, out, form, selection.Eover != 0); });
}

// Brings the working price book to one known selection, in a fixed order: load the model, select
// style 0, then choose the options one by one. The fixture texts hold for exactly this state.
class PrintoutTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("screens/sedan.sty");
    ASSERT_TRUE(test::load_screen_model("sedan.sty"));
    select_style_headless(*book.base, 0);
    // A package with its contents, an option that excludes another, one
    // with a class requirement and a price change, and a destination charge.
    for (const char* code : {"PKG", "WHEELS", "SEATS", "DEST-X"}) select(code);
  }
  // Selecting is followed by pricing each time, so the totals are up to date after every option. A
  // negative index means the code is unknown and must stop here, before it is used as a subscript.
  void select(const char* code) {
    int16_t xr = test::record_index(code);
    ASSERT_GE(xr, 0) << code;
    book.base->seloptxr = xr;
    optsel(*book.base, 'A', xr);
    priceopt(*book.base);
  }
};

// A failure here points at the selection or the fixture rather than at the printing, since the
// other tests compare whole texts that depend on these totals and statuses.
TEST_F(PrintoutTest, StateBeforePrintingIsTheOneTheExpectedFormsAssume) {
  const bigbuf& b = *book.base;
  EXPECT_EQ(b.optcost, 1700);
  EXPECT_EQ(b.optlist, 2000);
  EXPECT_EQ(b.shcost, 553);
  EXPECT_EQ(b.shlist, 650);
  EXPECT_EQ(b.options[test::record_index("DEST-X")].stat, 'D');
  EXPECT_EQ(b.options[test::record_index("CHROME")].stat, 'e');
  EXPECT_EQ(b.options[test::record_index("AC")].stat, 'i');
}

TEST_F(PrintoutTest, EachFormPrintsItsSectionsAndNotes) {
  struct Case {
    int16_t form;
    int16_t eover;
    char dealer;
    const char* expected;
  } cases[] = {
      {1, 0, 0, "sedan_form1.txt"},
      {2, 0, 0, "sedan_form2.txt"},
      {3, 0, 0, "sedan_form3.txt"},
      {3, 1, 0, "sedan_form3_showall.txt"},
      {1, 0, 1, "sedan_form1_listonly.txt"},
  };
  // Both switches are set on every pass, so no case inherits the show-all or list-only setting of
  // the one before. The dealer field is what turns list_only on.
  for (const Case& c : cases) {
    selection.Eover = c.eover;
    book.list_only = c.dealer != 0;
    std::string expected = test::screens_fixture_text(c.expected);
    // Stops an empty fixture text from being compared as if it were the expected form.
    ASSERT_FALSE(expected.empty()) << c.expected;
    EXPECT_EQ(summary(c.form), expected) << c.expected;
  }
}

TEST_F(PrintoutTest, StyleWithAQuestionMarkCodePrintsABlankCode) {
  // SetUp left style 0 with four options in the working book, so it is refreshed before style 1 is
  // selected.
  refresh_working_pricebook(book);
  select_style_headless(*book.base, 1);
  std::string text = summary(1);
  // The code keeps its 10 columns as blanks, so the name field of 46 and both prices stay where
  // they are for other styles; the invoice price begins at column 60. The leading newline in the
  // search ties the match to the start of a line.
  std::string want = "* " + std::string(10, ' ') + " " + "Wagon" + std::string(41, ' ') + " " +
                     " 15300 " + "  " + " 18000" + "  *\n";
  EXPECT_NE(text.find("\n" + want), std::string::npos) << text;
}

// The label goes on the first target that is printed, whichever relation
// comes first, and a kind whose targets are all left out prints nothing.
TEST_F(PrintoutTest, NotesLeaveOutExcludedAndUnavailableTargets) {
  const std::string label = std::string(5, ' ') + std::string(8, ' ') + "Incl  : ";
  // 5 + 8 + 8 characters of label make 21, so later targets line up under the first.
  const std::string more = std::string(21, ' ');
  // Pads to 40 columns; the text must not be longer, since the unsigned subtraction would wrap.
  auto line = [](const char* text) { return std::string(text) + std::string(40 - std::strlen(text), ' ') + " \n"; };
  struct Case {
    char ac, mats;  // statuses of the two records the package includes
    std::string expected;
  } cases[] = {
      {'i', 'i', label + line("Air conditioning") + more + line("Floor mats")},
      {'e', 'i', label + line("Floor mats")},
      {'E', 'i', label + line("Floor mats")},
      {'i', 'E', label + line("Air conditioning")},
      {'e', 'E', ""},
  };
  bigbuf& b = *book.base;
  const option& pkg = b.options[test::record_index("PKG")];
  for (const Case& c : cases) {
    // Statuses are written straight into the records, past the option rules, so each combination
    // can be set up directly. Either 'e' or 'E' drops a target, and when both targets drop, the
    // label goes too.
    b.options[test::record_index("AC")].stat = c.ac;
    b.options[test::record_index("MATS")].stat = c.mats;
    EXPECT_EQ(written_by([&pkg](FILE* out) { inclpr(book, out, pkg, 'i', "Incl"); }), c.expected)
        << c.ac << c.mats;
  }
}

// Splitting removes the newline, so an index into a line is its print column, counted from 0.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  return lines;
}

// In every form, list-prices-only mode blanks exactly the invoice columns
// (60-66 in the box, 62-68 in the list head, 63-68 in the option lines).
TEST_F(PrintoutTest, ListPricesOnlyBlanksOnlyTheInvoiceColumnsInEveryForm) {
  selection.Eover = 1;
  for (int16_t form : {int16_t{1}, int16_t{2}, int16_t{3}}) {
    book.list_only = false;
    std::vector<std::string> normal = lines_of(summary(form));
    book.list_only = true;
    std::vector<std::string> listonly = lines_of(summary(form));
    // Line counts and line lengths must agree before the loops below, which use the same indexes
    // on both texts.
    ASSERT_EQ(listonly.size(), normal.size()) << form;
    int changed = 0;
    for (size_t i = 0; i < normal.size(); ++i) {
      ASSERT_EQ(listonly[i].size(), normal[i].size()) << form << ": " << normal[i];
      for (size_t c = 0; c < normal[i].size(); ++c) {
        if (listonly[i][c] == normal[i][c]) continue;
        ++changed;
        EXPECT_EQ(listonly[i][c], ' ') << form << ": " << listonly[i];
        // 60 to 68 is the union of the three ranges, so one test covers box, list head and option
        // lines.
        EXPECT_TRUE(c >= 60 && c <= 68) << form << " column " << c << ": " << listonly[i];
      }
    }
    // Without this the test would also pass if list_only changed nothing.
    EXPECT_GT(changed, 0) << form;
  }
}

class PrintMenuTest : public PrintoutTest {
 protected:
  void SetUp() override {
    PrintoutTest::SetUp();
    disp_setattr(0x1E);
    // The shift binds before the or, giving the attribute in the high byte and the character in
    // the low one: 0x1E2E. Dots over the whole screen show any cell the menu touches outside its
    // box or fails to put back.
    disp_fillbox(0x1E << 8 | '.', 0, 0, 24, 79);
    disp_setattr(0x07);
    before_ = test::screen_dump();
  }
  std::string before_;
};

// Looks at the screen each time the program waits for a key, then answers
// with the next key of its list: the printer stays open while the menu
// waits, so the menu must be left normally.
class LookingKeys : public KeySource {
 public:
  LookingKeys(std::function<void()> look, std::vector<int> answers)
      : look_(std::move(look)), answers_(std::move(answers)) {}
  int next_key() override {
    // Looking comes before the check for remaining answers, so the screen is examined at every
    // wait, including one that then runs out.
    look_();
    if (next_ >= answers_.size()) throw KeysExhausted();
    return answers_[next_++];
  }
  bool key_waiting() override { return false; }
  // Does nothing on purpose: dropping the pending answers would lose the rest of the script.
  void flush() override {}

 private:
  std::function<void()> look_;
  std::vector<int> answers_;
  size_t next_ = 0;
};

TEST_F(PrintMenuTest, MenuLayoutAndItsHighlight) {
  const char* lines[] = {"Print with Selected Options", "Print with Selected and Included Options",
                         "Print with All Options", "Exit"};
  int highlighted = 0, looks = 0;
  auto look = [&] {
    ++looks;
    EXPECT_EQ(test::char_at(13, 15), 201);
    EXPECT_EQ(test::char_at(18, 60), 188);
    EXPECT_EQ(text_at(13, 30, 19), "SELECT PRINT OPTION");
    for (int k = 0; k < 4; ++k) {
      std::string want = std::string(lines[k]) + std::string(40 - std::string(lines[k]).size(), ' ');
      EXPECT_EQ(text_at(14 + k, 17, 40), want);
      // The bar covers just the 40 text columns, 17 to 56; the checks below require the margin
      // columns beside it to keep the normal attribute on the chosen line too.
      EXPECT_TRUE(test::rect_has_attr(14 + k, 17, 14 + k, 56, k == highlighted ? 0x70 : 0x07)) << k;
    }
    EXPECT_TRUE(test::rect_has_attr(14, 16, 17, 16, 0x07));
    EXPECT_TRUE(test::rect_has_attr(14, 57, 17, 59, 0x07));
    EXPECT_EQ(text_at(12, 15, 3), "...");  // nothing outside the menu is touched
    EXPECT_EQ(text_at(19, 15, 3), "...");
    EXPECT_EQ(disp_getattr(), 0x07);
  };
  LookingKeys keys_and_looks(
      [&] {
        look();
        highlighted = looks == 1 ? 1 : 0;  // Down, then Up
      },
      {key::Down, key::Up, key::Esc});
  keyboard_set_source(&keys_and_looks);
  EXPECT_EQ(printprice(selection.Eover != 0), 0);
  // The looking source is a local object, so the fixture's own source is put back before it goes
  // out of scope.
  keyboard_set_source(&keys_);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(printed(), "");
}

// The highlight stops at both ends instead of wrapping: Up from the first line still prints form
// 1, and five Downs rest on Exit, from where one Up reaches form 3. F12 chooses like Enter; Exit,
// Esc and Backspace print nothing.
TEST_F(PrintMenuTest, ChosenLineIsPrintedAndTheScreenComesBack) {
  struct Case {
    std::initializer_list<int> keys;
    const char* expected;  // nullptr: nothing printed
  } cases[] = {
      {{key::Enter}, "sedan_form1.txt"},
      {{key::Down, key::F12}, "sedan_form2.txt"},
      {{key::Down, key::Down, key::Enter}, "sedan_form3.txt"},
      {{key::Up, key::Enter}, "sedan_form1.txt"},
      {{key::Down, key::Down, key::Down, key::Down, key::Down, key::Up, key::Enter},
       "sedan_form3.txt"},
      {{key::Down, key::Down, key::Down, key::Enter}, nullptr},
      {{key::Down, key::Esc}, nullptr},
      {{key::Backspace}, nullptr},
  };
  for (const Case& c : cases) {
    clear_printed();
    keys({Flush});
    for (int k : c.keys) keys({k});
    EXPECT_EQ(printprice(selection.Eover != 0), 0);
    EXPECT_EQ(keys_left(), 0u);
    // Fixtures hold plain newlines while the printer receives CR LF, so the expected text is
    // converted first.
    EXPECT_EQ(printed(), c.expected ? test::with_crlf(test::screens_fixture_text(c.expected)) : "");
    EXPECT_EQ(test::screen_dump(), before_);
    EXPECT_EQ(disp_getattr(), 0x07);
  }
}

TEST_F(PrintMenuTest, NoPrinterIsReportedBeforeAnyChoice) {
  printer_unavailable();
  keys({Flush});
  // With no key queued the wait at the box throws, which shows that the report comes before the
  // menu asks for a choice.
  EXPECT_THROW(printprice(selection.Eover != 0), KeysExhausted);
  EXPECT_EQ(text_at(23, 3, 26), "No printer or print error.");
  EXPECT_EQ(text_at(14, 17, 27), "Print with Selected Options");  // menu still under the box

  // The throw left menu and box on the screen, so the background is rebuilt and recorded again.
  // One 'x' then ends the whole call, with no menu choice read.
  screen_reset();
  disp_fillbox(0x1E << 8 | '.', 0, 0, 24, 79);
  std::string before = test::screen_dump();
  keys({Flush, 'x'});
  EXPECT_EQ(printprice(selection.Eover != 0), 0);
  EXPECT_EQ(test::screen_dump(), before);
  EXPECT_EQ(printed(), "");
}

TEST_F(PrintMenuTest, FailedDeliveryOfAPrintedFormIsReported) {
  // A command that cannot take the job: the printer opens, closing fails.
  ::setenv("PRICEDESK_PRINTER", "|false", 1);
  // Enter is used up by the menu, so running out of keys means the box came after the choice, when
  // the job was closed.
  keys({Flush, key::Enter});
  EXPECT_THROW(printprice(selection.Eover != 0), KeysExhausted);
  EXPECT_EQ(text_at(23, 3, 26), "No printer or print error.");
}

TEST_F(PrintMenuTest, WithTheDebugSwitchTheBoxSaysWhatThePrinterCommandSaid) {
  ::setenv("PRICEDESK_PRINTER", "|sh -c 'cat >/dev/null; echo spooler: queue is down >&2; exit 1'",
           1);
  switches.debug = 1;
  // The command first reads its whole input, so writing the form succeeds and only its exit status
  // reports the failure. Its error text then appears on row 24, padded with blanks to 24 columns.
  keys({Flush, key::Enter});
  EXPECT_THROW(printprice(selection.Eover != 0), KeysExhausted);
  EXPECT_EQ(text_at(23, 3, 26), "No printer or print error.");
  EXPECT_EQ(text_at(24, 3, 24), "spooler: queue is down  ");
}

// No key follows, so the run stops at the first wait, and that must be the size box, ahead of the
// menu.
TEST_F(PrintMenuTest, SizeInformationComesFirst) {
  switches.meminfo = 1;
  keys({Flush});
  EXPECT_THROW(printprice(selection.Eover != 0), KeysExhausted);
  EXPECT_EQ(text_at(23, 3, 23), " Bytes left in stack = ");
}

}  // namespace
}  // namespace pricedesk
