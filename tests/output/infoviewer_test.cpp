// The model information viewer: its window over the information table,
// the scrolling keys, the indentation of universal texts and the printout.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "output/infoviewer.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"
#include "support/harness.h"

namespace pricedesk {
namespace {

using test::row_text;
using test::text_at;

// Builds an information table by hand and runs dispinfo on it with scripted keys. Tests either let
// the viewer return, or cut it off while it waits for a key to read the window from the screen;
// after a cut the window is still up, so a second run resets the screen first.
class InfoViewerTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(alloc_pricebooks(book));
    ASSERT_TRUE(alloc_univdata(book));
  }

  // Appends a text to the model text area and returns its description index.
  int16_t model_text(const std::string& text) {
    int16_t xr = book.stringxr;
    std::memcpy(book.stringpt + xr, text.c_str(), text.size() + 1);
    book.stringxr = static_cast<int16_t>(static_cast<size_t>(xr) + text.size() + 1);
    return xr;
  }
  void universal_text(int n, const char* text) {
    // univpt keeps bare pointers into these strings. A deque does not move its elements when it
    // grows at the end, and being static it outlives the single test; a vector could reallocate
    // and leave the pointers dangling.
    static std::deque<std::string> keep;  // stable addresses
    keep.emplace_back(text);
    book.univpt[n] = keep.back().data();
  }
  // An information table of n model lines "line 0", "line 1", ...
  void lines(int n) {
    for (int i = 0; i < n; ++i) book.infoxrtbl[i] = model_text("line " + std::to_string(i));
    // Zero marks the end of the table, so n lines occupy n + 1 entries.
    book.infoxrtbl[n] = 0;
  }
  // Model texts and the universal texts 127, 160 and 12 in one table.
  void margin_table() {
    universal_text(127, "margin on paper");
    universal_text(160, "margin on screen");
    universal_text(12, "indented note");
    book.infoxrtbl[0] = model_text("first line");
    book.infoxrtbl[1] = 127;
    book.infoxrtbl[2] = 160;
    book.infoxrtbl[3] = 12;
    book.infoxrtbl[4] = model_text("model text");
    book.infoxrtbl[5] = 0;
  }
  void viewer_keys(std::initializer_list<int> codes) {
    keys({Flush});
    keys(codes);
    // The closing Esc lets dispinfo return normally, in contrast to run_and_capture, which leaves
    // it out.
    keys({key::Esc});
  }
  // What row r shows from column 2, without the trailing blanks.
  static std::string shown(int r) {
    std::string s = text_at(r, 2, 76);
    // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static std::string position() { return text_at(24, 66, 11); }

  // Runs the viewer, but takes the screen as it stood before the final Esc.
  std::vector<std::string> run_and_capture(std::initializer_list<int> codes) {
    keys({Flush});
    keys(codes);
    std::vector<std::string> rows;
    try {
      dispinfo();
    } catch (const KeysExhausted&) {
      for (int r = 0; r < kScreenRows; ++r) rows.push_back(row_text(r));
    }
    return rows;
  }
};

// Element 0 is left out on the screen, so ten elements fill rows 1 to 9, yet the position still
// counts all ten. None of the three keys may move so short a text.
TEST_F(InfoViewerTest, ShortTextShowsFromElementOneAndDoesNotScroll) {
  lines(10);
  auto screen = run_and_capture({key::Down, key::PgDn, key::End});
  ASSERT_FALSE(screen.empty());
  for (size_t r = 1; r <= 9; ++r) EXPECT_EQ(screen[r].substr(2, 6), "line " + std::to_string(r)) << r;
  EXPECT_EQ(screen[10].substr(1, 78), std::string(78, ' '));
  EXPECT_EQ(screen[24].substr(15, 44), "Arrows/pgup/pgdn=Move    Esc=Exit   F8=Print");
  EXPECT_EQ(screen[24].substr(66, 10), "  10 of 10");
  // The frame is the double-line box.
  EXPECT_EQ(static_cast<unsigned char>(screen[0][0]), 201);
  EXPECT_EQ(static_cast<unsigned char>(screen[24][79]), 188);
}

TEST_F(InfoViewerTest, TwentyFourElementsScrollUntilTopFour) {
  lines(24);
  auto screen = run_and_capture({key::Down, key::Down, key::Down, key::Down, key::Down});
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[1].substr(2, 6), "line 4");
  EXPECT_EQ(screen[20].substr(2, 7), "line 23");
  for (size_t r = 21; r <= 23; ++r) EXPECT_EQ(screen[r].substr(1, 78), std::string(78, ' ')) << r;
  EXPECT_EQ(screen[24].substr(66, 10), "  24 of 24");
}

// A page moves 18 elements, 1 to 19, and End goes to 100 - 20 = 80. The position is the top plus
// 22, capped at the count: 19 gives 41, while 79 would give 101 and shows 100.
TEST_F(InfoViewerTest, HundredElementsPageEndHomeAndUp) {
  lines(100);
  struct Case {
    std::vector<int> keys;
    int first_shown;
    const char* position;
  } cases[] = {
      {{key::Up}, 1, "  23 of 100"},
      {{key::PgDn}, 19, "  41 of 100"},
      {{key::PgDn, key::PgUp}, 1, "  23 of 100"},
      {{key::End}, 80, " 100 of 100"},
      {{key::End, key::Home}, 1, "  23 of 100"},
      {{key::End, key::Down}, 80, " 100 of 100"},
      {{key::End, key::Up}, 79, " 100 of 100"},
  };
  for (const Case& c : cases) {
    // The previous case ended in an exception with its window still up, so each one starts from a
    // fresh screen.
    screen_reset();
    keys({Flush});
    for (int k : c.keys) keys({k});
    try {
      dispinfo();
    } catch (const KeysExhausted&) {
    }
    SCOPED_TRACE(c.first_shown);
    for (int r = 1; r <= 23; ++r) {
      int element = c.first_shown + r - 1;
      std::string want = element < 100 ? "line " + std::to_string(element) : "";
      EXPECT_EQ(shown(r), want) << "row " << r;
    }
    EXPECT_EQ(text_at(24, 66, 11), c.position);
  }
}

// Universal texts are set in by four blanks. On the screen 160 is the one that stays at the margin
// and 127 is indented; on paper the two change places.
TEST_F(InfoViewerTest, UniversalTextsIndentExceptTheTwoMarginTexts) {
  margin_table();
  auto screen = run_and_capture({});
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[1].substr(2, 19), "    margin on paper");
  EXPECT_EQ(screen[2].substr(2, 16), "margin on screen");
  EXPECT_EQ(screen[3].substr(2, 17), "    indented note");
  EXPECT_EQ(screen[4].substr(2, 10), "model text");
  EXPECT_EQ(screen[24].substr(66, 9), "   5 of 5");
}

// Paper starts at element 0, which the window skips, and the form feed closes the job.
TEST_F(InfoViewerTest, PrintsEveryElementIncludingTheFirstThenAFormFeed) {
  margin_table();
  viewer_keys({key::F8});
  dispinfo();
  EXPECT_EQ(printed(),
            "first line\r\n"
            "margin on paper\r\n"
            "    margin on screen\r\n"
            "    indented note\r\n"
            "model text\r\n"
            "\f");
}

TEST_F(InfoViewerTest, MissingPrinterIsReportedAndTheViewerGoesOn) {
  lines(30);
  printer_unavailable();
  // With no key after F8 the run stops while the error box waits, so the capture shows the box.
  auto during = run_and_capture({key::F8});
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(during[23].substr(3, 26), "No printer or print error.");
  EXPECT_EQ(during[24].substr(3, 24), "Hit any key to continue.");

  screen_reset();
  auto after = run_and_capture({key::F8, 'x', key::Down});
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[1].substr(2, 6), "line 2");
  EXPECT_EQ(after[23].substr(2, 7), "line 24");
  EXPECT_EQ(printed(), "");
}

TEST_F(InfoViewerTest, LeavingRestoresTheScreenExactly) {
  lines(40);
  disp_setattr(0x1E);
  disp_move(5, 7);
  disp_puts("underneath");
  disp_setattr(0x07);
  std::string before = test::screen_dump();
  uint8_t attr_before = test::attr_at(5, 7);
  for (int leave : {key::Esc, key::Backspace}) {
    // Scrolling first means the window has been redrawn over the caller's text several times
    // before it is left.
    keys({Flush, key::PgDn, key::Down, leave});
    EXPECT_EQ(dispinfo(), 0);
    EXPECT_EQ(test::screen_dump(), before);
    EXPECT_EQ(test::attr_at(5, 7), attr_before);
  }
}

}  // namespace
}  // namespace pricedesk
