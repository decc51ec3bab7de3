// The relation displays (F4, F5, F6), the requirement error box and the help
// box, run headless on the displays.sty and require.sty fixtures.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <memory>

#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "selection/reldisplays.h"
#include "selection/rules_steps.h"
#include "selection/state.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

// The string must be no longer than n: the subtraction is unsigned, so a longer one would wrap to
// a huge count and make the constructor throw.
std::string pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
// Right-aligns in three columns, so 7 gives two blanks before the digit and 17 gives one. Numbers
// from 100 up get no padding.
std::string num3(int n) { return std::string(n < 10 ? "  " : n < 100 ? " " : "") + std::to_string(n); }

// displays.sty: HUB #2; L01..L13 #3..#15, odd ones select HUB, even ones
// include it; LE #16 (E) includes it; T01..T13 #17..#29; BIG #30 s T01-T03,
// i T04-T06, o T07-T09, e T10-T13, $ T10 56/70; REQ #31 N T01-T04, n T05-T07,
// 1 T08 T09 LE, 2 T10-T13; ALONE #32 N LE; NEEDY #33 N ALONE, s T13.
std::string lister(int n) {
  // Lister n is record n + 2. The number is not padded, so a row grows by one character from n =
  // 8, record 10, onwards.
  return std::string(n % 2 ? "Option is selected by  #" : "Option is included in  #") +
         std::to_string(n + 2) + "   " + pad("Lister " + two(n), 40);
}
std::string target(int n) { return pad("Target " + two(n), 40); }
// The class follows the groups of REQ: n = 8 gives class '1' and record 24. LE also stands in
// class 1 but has no row here, because the display passes over it as unavailable.
std::string requirement(int n) {
  const char* cls = n <= 4 ? nullptr : n <= 7 ? "n" : n <= 9 ? "1" : "2";
  std::string head = cls ? std::string(" Requires one of '") + cls + "'   #" : " Requires               #";
  return head + num3(n + 16) + "   " + target(n) + " ";
}
// Target n is record n + 16, so n = 5 gives record 21 with status 'i'. The row is 76 characters
// wide, the full space between the frame's sides.
std::string change(int n) {
  char letter = n <= 3 ? 's' : n <= 6 ? 'i' : n <= 9 ? 'o' : 'e';
  return " Changes status of  #" + num3(n + 16) + "  to  '" + letter + "'  " + target(n) + " ";
}

// Loads displays.sty before each test. A test calls play() with the whole key sequence, runs a
// display, which reads the keys until one makes it leave, and then examines the screen shots, one
// for each key read.
class RelDisplays : public ProgramTest {
 protected:
  // The entry colour 0x17 differs from 0x07, so the tests can tell cells drawn in the data colour
  // from those cleared by a scroll.
  void SetUp() override {
    ProgramTest::SetUp();
    load("displays.sty");
    colours.dataatr = 0x17;
  }
  // May be called again in a test to switch to another fixture. A failed ASSERT_TRUE leaves only
  // this helper: choose_style is skipped, but the calling test goes on.
  void load(const char* name) {
    copy_fixture(std::string("rules/") + name);
    ASSERT_TRUE(load_style_file(name));
    choose_style(0);
  }
  // Shot 0 is the screen before the first key takes effect, and shot k the screen after k keys.
  // The list must end with a key that leaves the display. Each call discards the shots of the one
  // before.
  void play(std::vector<int> keys) {
    shots_ = std::make_unique<ScreenShotKeys>(std::move(keys));
    keyboard_set_source(shots_.get());
  }
  // The entry rows of a shot, from `col`, as wide as `first`'s text.
  void expect_rows(size_t shot, int col, const std::vector<std::string>& rows) {
    // Entry rows start at screen row 12. Only the width of the expected text is compared, so
    // whatever stands to its right needs a check of its own.
    for (size_t r = 0; r < rows.size(); ++r)
      EXPECT_EQ(shots_->text(shot, 12 + static_cast<int>(r), col,
                             static_cast<int>(rows[r].size())),
                rows[r])
          << "shot " << shot << " row " << 12 + r;
  }
  // Both ends are included: lines(2, 12, f) gives eleven rows.
  template <typename F>
  std::vector<std::string> lines(int from, int to, F line) {
    std::vector<std::string> v;
    for (int n = from; n <= to; ++n) v.push_back(line(n));
    return v;
  }
  // Owns the key source. The keyboard keeps only the plain pointer, so this must stay alive while
  // a display runs.
  std::unique_ptr<ScreenShotKeys> shots_;
};

// Each display with 13 entries: Down, Down, Down, Home (Up for F6), Esc.
TEST_F(RelDisplays, ListScrollAndRestart) {
  // restart_key is the key that brings back the first entry. down_scrolls_past_end tells whether a
  // third Down still scrolls when entry 13 is already in view.
  struct Row {
    int16_t (*display)(int16_t);
    const char* subject;
    int restart_key;
    std::string title;
    int titlecol;
    std::string subject_line;
    int subjectcol, col;
    std::string (*entry)(int);
    bool down_scrolls_past_end;
  };
  const Row rows[] = {
      {dispincinfo, "HUB", key::Home, "DISPLAY OPTIONS THAT INCLUDE SELECTED OPTION", 15,
       "Option  #  2  " + pad("Hub option", 40), 15, 3, lister, false},
      {dispoptreq, "REQ", key::Up, "DISPLAY REQUIRED INFORMATION", 25,
       "Selecting option  # 31  " + pad("Requires many", 40), 10, 2, requirement, false},
      {dispinclopt, "BIG", key::Home, "DISPLAY OPTIONS INFORMATION", 25,
       "Selecting option  # 30  " + pad("Changes many", 40), 10, 2, change, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // the options screen holds the requirement display off around F4
    selection.dispreqopt = row.display == dispinclopt ? 0 : 1;
    // Five keys give five shots: the first page, one after each Down, and one after the restart
    // key. Esc changes nothing in the shots, since its shot is taken before it acts.
    play({key::Down, key::Down, key::Down, row.restart_key, key::Esc});
    row.display(record_index(row.subject));
    ASSERT_EQ(shots_->shots(), 5u);
    EXPECT_EQ(shots_->text(0, 10, row.titlecol, static_cast<int>(row.title.size())), row.title);
    EXPECT_EQ(shots_->text(0, 11, row.subjectcol, static_cast<int>(row.subject_line.size())),
              row.subject_line);
    EXPECT_EQ(shots_->text(0, 23, 25, 26), "DOWN/HOME=more  ESC=return");
    // The frame runs from row 10 to row 23 and from column 1 to column 78. That leaves rows 12 to
    // 22 for eleven entries, so thirteen entries need two scrolls.
    EXPECT_EQ(shots_->chr(0, 10, 1), 218);
    EXPECT_EQ(shots_->chr(0, 23, 78), 217);
    EXPECT_EQ(shots_->attr(0, 10, row.titlecol), 0x71);
    EXPECT_EQ(shots_->attr(0, 23, 25), 0x71);
    EXPECT_EQ(shots_->attr(0, 11, row.subjectcol), 0x17);
    EXPECT_EQ(shots_->attr(0, 12, row.col), 0x17);
    EXPECT_EQ(shots_->flushes, 0) << "keys typed ahead stay queued";
    expect_rows(0, row.col, lines(1, 11, row.entry));
    expect_rows(1, row.col, lines(2, 12, row.entry));
    EXPECT_EQ(shots_->chr(1, 22, 1), 179) << "the scroll leaves the frame alone";
    EXPECT_EQ(shots_->chr(1, 22, 78), 179) << "the scroll leaves the frame alone";
    // Entry 12 is on the bottom row after one Down. Its text ends before column 72 for F4 and 73
    // for F5, leaving cells to check. For F6 it is 2 + 76 = 78, already on the frame, so the check
    // is skipped.
    const int after_text = row.col + static_cast<int>(row.entry(12).size());
    if (after_text <= 77) {
      EXPECT_EQ(shots_->attr(1, 22, after_text), 0x07) << "the row freed by the scroll";
    }
    expect_rows(2, row.col, lines(3, 13, row.entry));
    // On the third Down F6 moves entry 13 up to row 21 and leaves row 22 blank, while the other
    // two keep entries 3 to 13.
    if (row.down_scrolls_past_end) {
      expect_rows(3, row.col, lines(4, 13, row.entry));
      EXPECT_EQ(shots_->text(3, 22, 2, 76), std::string(76, ' '));
    } else {
      // nothing left to show (F5 passes over the unavailable LE): Down does nothing
      expect_rows(3, row.col, lines(3, 13, row.entry));
    }
    expect_rows(4, row.col, lines(1, 11, row.entry));
  }
}

// Down and Home on a short list change nothing; the change display does
// not list a record whose REL figure comes from a price change ("$" of DOL
// on TGT2), as its status stays "O".
TEST_F(RelDisplays, NoEntries) {
  struct Row {
    int16_t (*display)(int16_t);
    const char* fixture;
    const char* subject;
  };
  const Row rows[] = {{dispincinfo, "displays.sty", "ALONE"},
                      {dispoptreq, "displays.sty", "ALONE"},
                      {dispinclopt, "displays.sty", "HUB"},
                      {dispinclopt, "prices.sty", "DOL"}};
  // Needed for the ALONE row of dispoptreq, which returns at once without reading a key when this
  // is 0.
  selection.dispreqopt = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subject);
    load(row.fixture);
    // Clears what the previous round drew, so that old text cannot affect the checks of this one.
    screen_reset();
    play({key::Down, key::Home, key::Esc});
    row.display(record_index(row.subject));
    ASSERT_EQ(shots_->shots(), 3u);
    // The same two rows are compared before any key, after Down and after Home, which shows that
    // neither key moved the message.
    for (size_t shot = 0; shot < 3; ++shot) {
      EXPECT_EQ(shots_->text(shot, 12, 2, 76), pad("    No entries for this option.", 76)) << shot;
      EXPECT_EQ(shots_->text(shot, 13, 2, 76), std::string(76, ' ')) << shot;
    }
  }
}

TEST_F(RelDisplays, LeavingKeysAndOtherKeys) {
  struct Row {
    int16_t (*display)(int16_t);
    int own, other;
    int16_t dispreqopt;  // held at 0 around the change display, as the options screen does
  };
  // own is the function key that leaves the display, as Esc and Backspace do. other belongs to a
  // different display and must be ignored.
  const Row rows[] = {{dispincinfo, key::F5, key::F4, 1},
                      {dispinclopt, key::F4, key::F6, 0},
                      {dispoptreq, key::F6, key::F5, 1}};
  for (const Row& row : rows) {
    selection.dispreqopt = row.dispreqopt;
    for (int leave : {row.own, int{key::Esc}, int{key::Backspace}}) {
      // Three shots prove that neither the foreign function key nor 'x' ended the display, and
      // that the third key was reached.
      play({row.other, 'x', leave});
      row.display(record_index("REQ"));
      EXPECT_EQ(shots_->shots(), 3u) << leave;
      // REQ may scroll, so an ignored key that moved the list would show up as a different first
      // row.
      EXPECT_EQ(shots_->text(2, 12, 2, 76), shots_->text(0, 12, 2, 76));
    }
  }
}

TEST_F(RelDisplays, RequirementDisplayIsSilentWhileHeldOff) {
  selection.dispreqopt = 0;
  // With an empty key list and no shots expected, the test also shows that no key is waited for.
  play({});
  // The attribute goes in the high byte and the character in the low one: 0x1E and 'x' make
  // 0x1E78. A cell that is written over then stands out.
  disp_fillbox(0x1E << 8 | 'x', 0, 0, 24, 79);
  EXPECT_EQ(dispoptreq(record_index("REQ")), 0);
  EXPECT_TRUE(rect_has_attr(0, 0, 24, 79, 0x1E));
  EXPECT_EQ(shots_->shots(), 0u);
}

// The trial drops NEEDY for its unmet requirement without showing the
// requirement display (one key only), and still lists what it selects.
TEST_F(RelDisplays, ChangeDisplayOfAnOptionWithUnmetRequirements) {
  selection.dispreqopt = 0;
  // A requirement display would read a key of its own and add a shot. The single Esc therefore
  // belongs to the change display.
  play({key::Esc});
  dispinclopt(record_index("NEEDY"));
  ASSERT_EQ(shots_->shots(), 1u);
  EXPECT_EQ(shots_->text(0, 12, 2, 76), " Changes status of  # 29  to  's'  " + target(13) + " ");
  EXPECT_EQ(shots_->text(0, 4, 10, 61), std::string(61, ' ')) << "error box removed at once";
}

// The trial starts from the statuses as loaded: an option the user's
// selections have excluded lists the same changes as with nothing selected,
// whether its excluder stands after it (XHI) or before it (XLO).
TEST_F(RelDisplays, ChangeDisplayStartsFromTheLoadedStatuses) {
  struct Row {
    const char* subject;
    const char* excluder;
    std::string listed;
  };
  const Row rows[] = {
      {"YLO", "XHI", " Changes status of  #  4  to  's'  " + pad("Selected with low", 40) + " "},
      {"YHI", "XLO", " Changes status of  #  7  to  's'  " + pad("Selected with high", 40) + " "},
  };
  // Keeps the trial from opening the requirement display, which would use up the only Esc.
  selection.dispreqopt = 0;
  for (const Row& row : rows) {
    // Loads afresh for each subject, so the excluder selected in the previous round does not carry
    // over.
    load("exclude.sty");
    const int16_t subject = record_index(row.subject);
    // The order matters: the first pass runs with nothing selected, and the second selects the
    // excluder in the same book.
    for (bool excluded : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.subject << " excluded " << excluded);
      if (excluded) {
        optsel(*book.base, 'A', record_index(row.excluder));
        priceopt(*book.base);
        // Without this the second pass could succeed although the subject had never been excluded.
        ASSERT_EQ(book.base->options[subject].stat, 'e');
      }
      play({key::Esc});
      dispinclopt(subject);
      EXPECT_EQ(shots_->text(0, 12, 2, 76), row.listed);
      EXPECT_EQ(shots_->text(0, 13, 2, 76), std::string(76, ' '));
    }
  }
}

// Holds a full copy of the option records, so statuses and prices can be compared one by one after
// the trial.
struct Snapshot {
  option records[kMaxRecords];
};

TEST_F(RelDisplays, ChangeDisplayLeavesEverythingAsBefore) {
  bigbuf& b = *book.base;
  auto select = [&](const char* code) {
    optsel(*book.base, 'A', record_index(code));
    priceopt(*book.base);
  };
  // The key source lives only as long as this call, so play() must install another before the
  // display reads a key. The record is marked kByHand before priceopt runs, so that repricing sees
  // the mark.
  auto override_price = [&](const char* code, const char* typed) {
    MessageRecorder typing;
    typing.type(std::string(typed) + "\r\r");
    keyboard_set_source(&typing.keys);
    chgprice('O', record_index(code));
    b.options[record_index(code)].refline = kByHand;
    priceopt(*book.base);
  };
  // Builds a mixture of states for the trial to disturb: a selected target, a target excluded by
  // hand, two typed prices, and HUB selected through L01.
  select("T01");
  b.options[record_index("T05")].stat = 'e';
  b.options[record_index("T05")].refline = kByHand;
  priceopt(*book.base);
  override_price("T10", "250");
  select("L01");
  override_price("BIG", "900");
  const int16_t big = record_index("BIG");
  // These asserts prove that the setup took effect. Otherwise comparing before and after could
  // pass with nothing to restore.
  ASSERT_EQ(b.options[record_index("HUB")].stat, 's');
  ASSERT_EQ(b.options[big].dislist, 900);
  // the trial's "$" of BIG reaches the overridden T10; its typed price comes back
  ASSERT_EQ(b.options[record_index("T10")].dislist, 250);
  Snapshot before;
  // Copies raw bytes for all kMaxRecords places, while the comparison below stops at optcnt, the
  // records in use.
  std::memcpy(before.records, b.options, sizeof before.records);
  const int32_t optcost = b.optcost, optlist = b.optlist;

  selection.dispreqopt = 0;
  play({key::Esc});
  dispinclopt(big);
  // Prices again before comparing, so the totals are checked as they stand once the restored
  // statuses and prices have been worked through.
  priceopt(*book.base);

  for (int16_t i = 0; i < b.optcnt; ++i) {
    const option &was = before.records[i], &now = b.options[i];
    SCOPED_TRACE(std::string(was.id));
    EXPECT_EQ(now.stat, was.stat);
    EXPECT_EQ(now.refline, was.refline);
    EXPECT_EQ(now.aprox, was.aprox);
    if (i == big) {
      // the one exception: the subject's typed price goes back to its base
      EXPECT_EQ(now.discost, now.cost);
      EXPECT_EQ(now.dislist, now.list);
    } else {
      EXPECT_EQ(now.discost, was.discost);
      EXPECT_EQ(now.dislist, was.dislist);
    }
  }
  EXPECT_EQ(b.optcost, optcost);
  EXPECT_EQ(b.optlist, optlist);
}

// Selecting NFIRST with its requirements unmet draws the error box and runs the requirement
// display from within it. The test checks the shot taken while both are up, then what is left on
// the screen after Esc.
TEST_F(RelDisplays, RequirementErrorBoxSavesAndRestoresItsRectangle) {
  load("require.sty");
  disp_fillbox(0x1E << 8 | 'x', 0, 0, 24, 79);
  selection.dispreqopt = 1;
  play({key::Esc});
  const int16_t nfirst = record_index("NFIRST");
  optsel(*book.base, 'A', nfirst);
  ASSERT_EQ(shots_->shots(), 1u);
  // The border covers rows 2 to 6 and columns 10 to 70. Cell 2,29 lies just left of the title, so
  // the border must run right up to it.
  for (auto [row, col] : {std::pair{2, 10}, {2, 70}, {6, 10}, {6, 70}, {4, 10}, {4, 70}, {2, 29}})
    EXPECT_EQ(shots_->chr(0, row, col), 219) << row << "," << col;
  EXPECT_EQ(shots_->attr(0, 2, 10), 0x07);
  // The inside is 59 wide, columns 11 to 69, and is cleared to blanks instead of showing the
  // filled background.
  EXPECT_EQ(shots_->text(0, 3, 11, 59), std::string(59, ' '));
  EXPECT_EQ(shots_->attr(0, 3, 11), 0x07);
  EXPECT_EQ(shots_->text(0, 2, 30, 16), "REQUIRMENT ERROR");
  EXPECT_EQ(shots_->attr(0, 2, 30), 0x70);
  EXPECT_EQ(shots_->text(0, 4, 20, 23), "Option #2 is required. ");
  EXPECT_EQ(shots_->attr(0, 4, 20), 0x07);
  // The row above the box keeps its fill, so the box does not spill upwards.
  EXPECT_EQ(shots_->text(0, 1, 10, 61), std::string(61, 'x'));
  // the requirement display runs from the box
  EXPECT_EQ(shots_->text(0, 11, 10, 64), "Selecting option  # 10  " + pad("Class 2 then plain", 40));
  // Plain two is listed twice, once for class 2 and once for class 1: an option that meets several
  // classes gets a row for each.
  const std::string listed[] = {" Requires one of '2'   #  3   " + pad("Plain two", 40) + " ",
                                 " Requires               #  2   " + pad("Plain one", 40) + " ",
                                 " Requires one of '1'   #  3   " + pad("Plain two", 40) + " "};
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(shots_->text(0, 12 + r, 2, static_cast<int>(listed[r].size())), listed[r]);

  // Rows 0 to 9 include the whole box and must have their fill back. The requirement display
  // starts at row 10 and stays on the screen.
  for (int row = 0; row <= 9; ++row) EXPECT_EQ(row_text(row), std::string(80, 'x')) << row;
  EXPECT_TRUE(rect_has_attr(0, 0, 9, 79, 0x1E));
  EXPECT_EQ(text_at(10, 25, 28), "DISPLAY REQUIRED INFORMATION") << "the display is not removed";
  EXPECT_EQ(disp_getattr(), 0x07);
  // The refused option is back at 'O', so the failed selection leaves no mark on it.
  EXPECT_EQ(book.base->options[nfirst].stat, 'O');
}

// The help box pages through helpfile.txt in pieces of 55 characters.
class HelpBox : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The lengths are chosen around the piece size: a short line, one of exactly 55 characters,
    // and one of 70, which splits into 55 and 15.
    std::string text = "First line of help\n" + std::string(55, 'A') + "\n" + std::string(70, 'B') + "\n";
    for (int n = 4; n <= 12; ++n) text += "Line " + two(n) + "\n";
    text += "*eof\nAfter the end marker\n";
    write_file("helpfile.txt", text);
  }
  // Reads 57 columns for a piece of at most 55, so the two cells after it are checked to be blank
  // as well.
  std::string piece(size_t shot, int row) { return shots_->text(shot, row, 12, 57); }
  void play(std::vector<int> keys) {
    shots_ = std::make_unique<ScreenShotKeys>(std::move(keys));
    keyboard_set_source(shots_.get());
  }
  std::unique_ptr<ScreenShotKeys> shots_;
};

TEST_F(HelpBox, PagesThroughTheFile) {
  disp_fillbox(0x1E << 8 | 'x', 0, 0, 24, 79);
  // Covers paging past the end, a key that is ignored there, the return to the start, and one page
  // forward and back.
  play({key::PgDn, key::PgDn, 'q', key::Home, key::PgDn, key::PgUp, key::Esc});
  opthelp();
  ASSERT_EQ(shots_->shots(), 7u);
  // The line of exactly 55 characters is followed by an empty row, because its line end becomes a
  // piece of its own. The 70 characters take two rows with no gap, which makes nine rows in all.
  const std::vector<std::string> first = {
      pad("First line of help", 57), std::string(55, 'A') + "  ", std::string(57, ' '),
      std::string(55, 'B') + "  ", pad(std::string(15, 'B'), 57), pad("Line 04", 57),
      pad("Line 05", 57), pad("Line 06", 57), pad("Line 07", 57)};
  // Five lines remain for the second page, 8 to 12, and four blank rows fill it up to nine.
  std::vector<std::string> second;
  for (int n = 8; n <= 12; ++n) second.push_back(pad("Line " + two(n), 57));
  while (second.size() < 9) second.push_back(std::string(57, ' '));
  const std::vector<std::string> blank(9, std::string(57, ' '));
  // One page for each shot: PgDn from the last text page gives a blank one, 'q' keeps it, and Home
  // returns to the first.
  const std::vector<std::string>* pages[] = {&first, &second, &blank, &blank,
                                             &first, &second, &first};
  for (size_t shot = 0; shot < 7; ++shot)
    for (int row = 13; row <= 21; ++row)
      EXPECT_EQ(piece(shot, row), (*pages[shot])[static_cast<size_t>(row - 13)])
          << "shot " << shot << " row " << row;
  EXPECT_EQ(shots_->text(0, 22, 25, 27), "Home/PgDn=scrol    Esc=exit");
  EXPECT_EQ(shots_->chr(0, 12, 10), 201);
  EXPECT_EQ(shots_->chr(0, 22, 70), 188);
  for (int row = 12; row <= 22; ++row)
    for (int col = 10; col <= 70; ++col) ASSERT_EQ(shots_->attr(0, row, col), 0x70);
  EXPECT_EQ(shots_->flushes, 0) << "keys typed ahead stay queued";
  EXPECT_TRUE(rect_has_attr(0, 0, 24, 79, 0x1E)) << screen_dump();
  // Row 17 crosses the middle of the box, so its text shows that the characters come back as well
  // as the attributes.
  EXPECT_EQ(row_text(17), std::string(80, 'x'));
  EXPECT_EQ(disp_getattr(), 0x07);
}

// The count includes the "." and ".." entries and the descriptor opendir itself uses. It is
// therefore too high by the same amount each time and serves only for comparing two calls. It is 0
// if the directory cannot be opened.
int open_files() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST_F(HelpBox, OpensAgainEveryTime) {
  const int files = open_files();
  for (int i = 0; i < 40; ++i) {
    // Leaves from the second page, so the next round shows that the box starts again at the first
    // line and does not keep its place.
    play({key::PgDn, key::Backspace});
    opthelp();
    ASSERT_EQ(piece(0, 13), pad("First line of help", 57)) << "time " << i;
  }
  // An equal count after forty rounds means that each call closed the help file it opened.
  EXPECT_EQ(open_files(), files);
}

TEST_F(HelpBox, MissingFile) {
  // Removes the file SetUp wrote, so that opening it fails.
  std::remove("helpfile.txt");
  disp_fillbox(0x1E << 8 | 'x', 0, 0, 24, 79);
  play({key::Esc});
  opthelp();
  ASSERT_EQ(shots_->shots(), 1u);
  // The message appears on rows 23 and 24, below the box, which has already been drawn and stays
  // empty.
  EXPECT_EQ(shots_->text(0, 23, 3, 13), " No help file");
  EXPECT_EQ(shots_->text(0, 24, 3, 24), "Hit any key to continue.");
  EXPECT_EQ(shots_->text(0, 13, 11, 59), std::string(59, ' ')) << "the empty box stands";
  // The whole screen is checked, so the message rows must be restored along with the box.
  EXPECT_TRUE(rect_has_attr(0, 0, 24, 79, 0x1E)) << screen_dump();
  EXPECT_EQ(row_text(13), std::string(80, 'x'));
}

}  // namespace
}  // namespace pricedesk::test
