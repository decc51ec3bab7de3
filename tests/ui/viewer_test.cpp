// The text file viewer: paging, the index, the end marker and printing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/mouse.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/viewer.h"
#include "shell/scramble.h"
#include "ui/watching_keys.h"

namespace pricedesk {
namespace {

using namespace test;

std::string numbered(int from, int to) {
  std::string s;
  for (int k = from; k <= to; ++k) s += "line " + std::to_string(k) + "\n";
  return s;
}

class ViewerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    keyboard_set_source(&watch);
    colours.fileatr = 0x70;
  }
  // Opens the guide with the given keys; the last one should leave.
  void view(const std::string& text, std::initializer_list<int> keys_) {
    // The letter 'i' opens guide.txt, so the text must be in place before info() is called. info()
    // returns once a key leaves the viewer; the script has to end with one.
    write_file("guide.txt", text);
    for (int k : keys_) watch.push(k);
    info('i');
  }
  // Gives the text between the borders, columns 2 to 78, without trailing blanks. On a blank row
  // find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is empty.
  static std::string page_line(const Snapshot& s, int row) {
    std::string t = s.text(row, 2, 77);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  WatchingKeys watch;
};

TEST_F(ViewerTest, FrameAndFirstPage) {
  view(numbered(1, 10), {Flush, key::Esc});
  const Snapshot& s = watch.at(0);
  EXPECT_EQ(s.attr(0, 0), 0x07);
  EXPECT_EQ(static_cast<unsigned char>(s.rows[0][0]), 201);
  EXPECT_EQ(s.text(24, 15, 44), "Arrows/PgUp/PgDn=Move    Esc=Exit   F8=Print");
  EXPECT_EQ(s.attr(24, 15), 0x07);
  for (int r = 1; r <= 23; ++r)
    for (int c = 1; c <= 78; ++c) ASSERT_EQ(s.attr(r, c), 0x70) << r << "," << c;
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(page_line(s, k), "line " + std::to_string(k));
  EXPECT_EQ(page_line(s, 11), "");
  // The counter gives the last line on screen, padded to three places, then the total.
  EXPECT_EQ(s.text(24, 66, 10), "  10 of 10");
}

// Snapshot i is the screen after i keys. Whole rows are compared, so the counter must stand still
// as well.
TEST_F(ViewerTest, ShortTextNeverMoves) {
  view(numbered(1, 10),
       {Flush, key::Up, key::Down, key::PgUp, key::PgDn, key::Home, key::End, key::Esc});
  for (size_t i = 1; i < watch.snapshots.size(); ++i)
    EXPECT_EQ(watch.at(i).rows, watch.at(0).rows) << "after key " << i;
}

// Backspace leaves the viewer just as Esc does elsewhere. Attributes are compared apart from the
// text, since a blank cell can differ in colour alone.
TEST_F(ViewerTest, LeavingRestoresTheScreen) {
  disp_setattr(0x1E);
  disp_move(3, 3);
  disp_puts("under the viewer");
  Snapshot before = take_snapshot();
  view(numbered(1, 30), {Flush, key::PgDn, key::Backspace});
  EXPECT_EQ(take_snapshot().rows, before.rows);
  EXPECT_EQ(take_snapshot().attrs, before.attrs);
}

// End puts the last line on row 21, so the top is 100 - 20 = 80 and two rows stay blank. PgUp and
// PgDn move 18 lines: 80 to 62, and 2 to 20. The counter is top + 22, held at the total: 62 + 22 =
// 84.
TEST_F(ViewerTest, HundredLines) {
  view(numbered(1, 100), {Flush, key::End, key::PgUp, key::Home, key::Down, key::PgDn, key::Up,
                          key::Esc});
  struct Expect { size_t at; int top; const char* position; };
  for (Expect e : {Expect{0, 1, "  23 of 100"}, {1, 80, " 100 of 100"}, {2, 62, "  84 of 100"},
                   {3, 1, "  23 of 100"}, {4, 2, "  24 of 100"}, {5, 20, "  42 of 100"},
                   {6, 19, "  41 of 100"}}) {
    const Snapshot& s = watch.at(e.at);
    for (int r = 1; r <= 23; ++r) {
      int line = e.top + r - 1;
      EXPECT_EQ(page_line(s, r), line <= 100 ? "line " + std::to_string(line) : "")
          << "snapshot " << e.at << " row " << r;
    }
    EXPECT_EQ(s.text(24, 66, 11), e.position) << "snapshot " << e.at;
  }
}

TEST_F(ViewerTest, TheWheelScrollsThreeLinesANotchAndClicksDoNothing) {
  using mouse::Action;
  view(numbered(1, 100), {Flush, mouse::code(Action::WheelDown, 12, 40),
                          mouse::code(Action::WheelDown, 0, 0), mouse::code(Action::WheelUp, 5, 5),
                          mouse::code(Action::Click, 3, 10), mouse::code(Action::DoubleClick, 3, 10),
                          key::Esc});
  // Entry i is the top line after i events. The wheel works with the pointer on the frame too, and
  // both clicks leave the top at 4.
  const int tops[] = {1, 4, 7, 4, 4, 4};
  for (size_t i = 0; i < std::size(tops); ++i)
    EXPECT_EQ(page_line(watch.at(i), 1), "line " + std::to_string(tops[i])) << "snapshot " << i;
}

TEST_F(ViewerTest, MovesStopAtTheEnds) {
  view(numbered(1, 30), {Flush, key::Up, key::PgUp, key::PgDn, key::Down, key::Esc});
  EXPECT_EQ(page_line(watch.at(1), 1), "line 1");
  EXPECT_EQ(page_line(watch.at(2), 1), "line 1");
  EXPECT_EQ(page_line(watch.at(3), 1), "line 10");  // last top: 30 - 20
  EXPECT_EQ(page_line(watch.at(4), 1), "line 10");
  EXPECT_EQ(watch.at(4).text(24, 66, 10), "  30 of 30");
}

TEST_F(ViewerTest, MarkerEndsTheTextOnScreenAndOnPaper) {
  view(numbered(1, 40) + ">end of guide\n" + numbered(41, 60), {Flush, key::End, key::F8, key::Esc});
  EXPECT_EQ(watch.at(0).text(24, 66, 10), "  23 of 40");
  const Snapshot& end = watch.at(1);
  EXPECT_EQ(page_line(end, 1), "line 20");
  EXPECT_EQ(page_line(end, 21), "line 40");
  EXPECT_EQ(page_line(end, 22), "");
  std::string expected;
  for (int k = 1; k <= 40; ++k) expected += "line " + std::to_string(k) + "\r\n";
  EXPECT_EQ(printed(), expected + "\f");
}

// The index holds 298 lines; the screen never goes past them, while the
// printer still gets the whole text.
TEST_F(ViewerTest, TextLongerThanTheIndexShowsItsFirst298Lines) {
  view(numbered(1, 400), {Flush, key::End, key::Down, key::F8, key::Esc});
  EXPECT_EQ(watch.at(0).text(24, 66, 11), "  23 of 298");
  // Snapshot 1 follows End and snapshot 2 follows Down, which must not move past the last top, 298
  // - 20 = 278.
  for (size_t at : {1u, 2u}) {
    const Snapshot& end = watch.at(at);
    EXPECT_EQ(page_line(end, 1), "line 278") << at;
    EXPECT_EQ(page_line(end, 21), "line 298") << at;
    EXPECT_EQ(page_line(end, 22), "") << at;
    EXPECT_EQ(end.text(24, 66, 11), " 298 of 298") << at;
  }
  std::string expected;
  for (int k = 1; k <= 400; ++k) expected += "line " + std::to_string(k) + "\r\n";
  EXPECT_EQ(printed(), expected + "\f");
}

// The "*eof" line ends the text like the '>' marker and is not counted.
TEST_F(ViewerTest, EofLineEndsTheText) {
  view(numbered(1, 5) + "*eof\n" + numbered(6, 50), {Flush, key::Esc});
  EXPECT_EQ(watch.at(0).text(24, 66, 9), "   5 of 5");
}

// The reader breaks the line after 79 characters and a row shows 77, so characters 77 and 78,
// counting from 0, appear on neither row. The second row holds the remaining 41. The repeating
// alphabet makes a shift by one visible.
TEST_F(ViewerTest, LongLineIsShownAsTwoLinesEachCut) {
  std::string longline;
  for (int i = 0; i < 120; ++i) longline += static_cast<char>('A' + i % 26);
  view(longline + "\n", {Flush, key::Esc});
  const Snapshot& s = watch.at(0);
  EXPECT_EQ(page_line(s, 1), longline.substr(0, 77));
  EXPECT_EQ(s.text(1, 79, 1)[0], static_cast<char>(186));
  EXPECT_EQ(page_line(s, 2), longline.substr(79));
  EXPECT_EQ(s.text(24, 66, 9), "   2 of 2");
}

TEST_F(ViewerTest, FormFeedLines) {
  std::string text = "one\n\fPage two\n" + numbered(3, 24) + "\fPage three\n" + numbered(26, 30);
  view(text, {Flush, key::Down, key::Down, key::Home, key::Esc});
  EXPECT_EQ(watch.at(0).text(2, 2, 10), "  age two ");
  EXPECT_EQ(page_line(watch.at(2), 23), "");             // line 25 scrolled in
  EXPECT_EQ(page_line(watch.at(2), 22), "line 24");
  EXPECT_EQ(page_line(watch.at(3), 2), "");              // line 2 scrolled back in
  EXPECT_EQ(page_line(watch.at(3), 3), "line 3");
}

// Tabs stop at screen columns divisible by 8: 'a' is at column 2 and 'b' lands on 8, and after 60
// x's the digits start at 64. After 74 y's the next stop is 80, outside the frame, so "ab" is not
// shown. A vertical tab takes one blank.
TEST_F(ViewerTest, ControlCharactersStayInsideTheFrame) {
  view("a\tb\n" + std::string(60, 'x') + "\t0123456789\n" + std::string(74, 'y') +
           "\tab\nup\vdown\n",
       {Flush, key::Esc});
  const Snapshot& s = watch.at(0);
  EXPECT_EQ(s.text(1, 2, 7), "a     b");
  EXPECT_EQ(s.text(2, 62, 12), "  0123456789");
  EXPECT_EQ(page_line(s, 3), std::string(74, 'y'));
  EXPECT_EQ(static_cast<unsigned char>(s.rows[3][79]), 186);
  EXPECT_EQ(page_line(s, 4), "up down");
  EXPECT_EQ(page_line(s, 5), "");
}

// CR LF is not doubled and a bare LF gains a CR. The scrambled line comes out readable but without
// a line end, so "last" follows "secret" directly.
TEST_F(ViewerTest, PrintsEveryLineAsTheReaderGivesIt) {
  std::string text = "one\r\n\fpage two\n" + scrambled("secret") + "\nlast\n>end\nhidden\n";
  view(text, {Flush, key::F8, key::Esc});
  EXPECT_EQ(printed(), "one\r\n\fpage two\r\nsecretlast\r\n\f");
}

// Snapshot 1 is the message box waiting for 'k'; snapshot 2 is the page after it, with rows and
// attribute restored.
TEST_F(ViewerTest, PrinterUnavailableIsReportedAndTheViewerStays) {
  printer_unavailable();
  view(numbered(1, 3), {Flush, key::F8, 'k', key::Esc});
  EXPECT_EQ(watch.at(1).text(23, 3, 26), "No printer or print error.");
  EXPECT_EQ(page_line(watch.at(2), 1), "line 1");
  EXPECT_EQ(page_line(watch.at(2), 23), "");  // the message box is gone
  EXPECT_EQ(watch.at(2).attr(23, 3), 0x70);
}

TEST_F(ViewerTest, StackFigureWithSizeSwitch) {
  switches.meminfo = 1;
  // Here 'k' stands before Flush because the box with the figure comes up ahead of the first page.
  view(numbered(1, 3), {'k', Flush, key::Esc});
  EXPECT_EQ(watch.at(0).text(23, 3, 23), " Bytes left in stack = ");
}

TEST_F(ViewerTest, EachLetterOpensItsFile) {
  struct Case { int16_t letter; const char* file; };
  for (Case c : {Case{'i', "guide.txt"}, {'o', "order.txt"}, {'r', "readme.txt"}}) {
    write_file(c.file, std::string("this is ") + c.file + "\n");
    watch.push(Flush);
    watch.push(key::Esc);
    info(c.letter);
    // Snapshots pile up over the three cases, so the latest one belongs to this file.
    EXPECT_EQ(page_line(watch.snapshots.back(), 1), std::string("this is ") + c.file);
  }
}

TEST_F(ViewerTest, MissingFileIsReported) {
  watch.push('k');
  info('r');
  EXPECT_EQ(watch.at(0).text(23, 3, 20), "IO error or no file.");
  // A single snapshot means that the box alone asked for a key and no page was shown.
  EXPECT_EQ(watch.snapshots.size(), 1u);
}

// Lines up to the end marker, as a reader of the file counts them.
int lines_before_marker(const std::string& text) {
  std::istringstream in(text);
  int n = 0;
  // rfind with position 0 tests just the first character, so a '>' further along a line does not
  // stop the count.
  for (std::string line; std::getline(in, line) && line.rfind('>', 0) != 0;) ++n;
  return n;
}

// The bundled texts grow with each feature; the viewer's index has a fixed
// size, so a text that outgrows it silently loses its end.
TEST_F(ViewerTest, BundledTextsFitTheViewer) {
  struct Case { int16_t letter; const char* file; };
  for (Case c : {Case{'i', "guide.txt"}, {'o', "order.txt"}, {'r', "readme.txt"}}) {
    std::ifstream in(std::filesystem::path(PRICEDESK_DATA) / c.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened also gives an empty text, and is caught here.
    ASSERT_FALSE(text.str().empty()) << c.file;
    write_file(c.file, text.str());
    // Cleared so that at(1) below is this file's screen after End, not the first file's.
    watch.snapshots.clear();
    watch.push(Flush);
    watch.push(key::End);
    watch.push(key::Esc);
    info(c.letter);
    const int n = lines_before_marker(text.str());
    char want[32];
    // After End both figures must equal the file's own count. A text of 310 lines would show " 298
    // of 298" and fail, as would one with a line long enough to be split in two.
    std::snprintf(want, sizeof want, " %3d of %d", n, n);
    ASSERT_GE(watch.snapshots.size(), 2u) << c.file;
    EXPECT_EQ(watch.at(1).text(24, 66, static_cast<int>(std::strlen(want))), want) << c.file;
  }
}

}  // namespace
}  // namespace pricedesk
