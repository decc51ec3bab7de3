// The one line reader of every data file.
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell/scramble.h"
#include "support/harness.h"

namespace pricedesk {
namespace {

using test::scrambled;

struct LineCase {
  const char* name;
  std::string content;
  int16_t limit;
  std::vector<std::string> lines;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FgetlTest : public test::ProgramTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(FgetlTest, ReturnsTheLinesOfTheData) {
  const LineCase& c = GetParam();
  write_file("data.txt", c.content);
  DosFile* fp = dos_open("data.txt", "r");
  ASSERT_NE(fp, nullptr);
  std::vector<std::string> got;
  char buf[128];
  while (fgetl(buf, c.limit, fp)) got.emplace_back(buf);
  dos_close(fp);
  EXPECT_EQ(got, c.lines);
}

// The in-place reader gives, line by line, what fgetl leaves in its buffer:
// its first character, the text before a newline, all of it less a final
// newline, and where the line started.
TEST_P(FgetlTest, InPlaceReaderAgreesWithFgetl) {
  const LineCase& c = GetParam();
  write_file("data.txt", c.content);
  DosFile* copied = dos_open("data.txt", "r");
  DosFile* viewed = dos_open("data.txt", "r");
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(viewed, nullptr);
  DataLines lines(viewed, c.limit);
  char buf[128];
  for (int n = 0;; ++n) {
    SCOPED_TRACE(n);
    char* got = fgetl(buf, c.limit, copied);
    long pos = fgetl_last.pos;
    DataLine line;
    ASSERT_EQ(lines.next(line), got != nullptr);
    if (!got) break;
    std::string s(got);
    EXPECT_EQ(line.lead, s.empty() ? 0 : s[0]);
    EXPECT_EQ(std::string(line.text), s.substr(0, s.find('\n')));
    EXPECT_EQ(std::string(line.whole()), !s.empty() && s.back() == '\n' ? s.substr(0, s.size() - 1) : s);
    EXPECT_EQ(lines.start(), pos);
    EXPECT_EQ(fgetl_last.file, viewed);
    EXPECT_EQ(fgetl_last.pos, pos);
  }
  dos_close(copied);
  dos_close(viewed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FgetlTest,
    ::testing::Values(
        LineCase{"CarriageReturnsDropped", "ab\r\ncd\r\n", 79, {"ab\n", "cd\n"}},
        LineCase{"CarriageReturnInsideALine", "a\rb\n", 79, {"ab\n"}},
        LineCase{"CtrlZEndsTheFile", "ab\n\x1a" "cd\n", 79, {"ab\n"}},
        LineCase{"CtrlZInsideALine", "ab\x1a" "cd\n", 79, {"ab"}},
        LineCase{"NoFinalNewline", "ab\ncd", 79, {"ab\n", "cd"}},
        LineCase{"LongLineInPieces", "abcdefgh\nx\n", 5, {"abcd", "efgh", "\n", "x\n"}},
        LineCase{"LineOfExactlyTheLimit", "abcd\n", 5, {"abcd", "\n"}},
        LineCase{"NulByteEndsTheLineText", std::string("a\0b\nc\n", 6), 79, {"a", "c\n"}},
        LineCase{"ScrambledLineLosesItsNewline",
                 scrambled("Hello; world") + "\nplain\n", 79, {"Hello; world", "plain\n"}},
        LineCase{"ScrambledLineWithCarriageReturn", scrambled("ab") + "\r\n", 79, {"ab"}},
        LineCase{"EofMarkerEndsTheData", "a\n*eof\nb\n", 79, {"a\n"}},
        LineCase{"EofMarkerWithTrailingText", "a\n*eof of data\nb\n", 79, {"a\n"}},
        LineCase{"ScrambledEofMarker", "a\n" + scrambled("*eof") + "\nb\n", 79, {"a\n"}},
        LineCase{"EofNeedsAllFourCharacters", "*eo\n*EOF\n", 79, {"*eo\n", "*EOF\n"}},
        LineCase{"EmptyFile", "", 79, {}},
        // Plain lines around the ones that must be put together: each kind
        // of odd byte ends a stretch read in place, and the next one starts.
        LineCase{"OddBytesBetweenPlainLines",
                 std::string("ab\ncd\r\ne\rf\ngh\n\0ij\nk\r\r\nlm\n", 25) + "no\n\x1apq\n", 79,
                 {"ab\n", "cd\n", "ef\n", "gh\n", "", "k\n", "lm\n", "no\n"}},
        LineCase{"CrlfLongerThanTheLimit", "abcd\r\nxy\r\n", 5, {"abcd", "\n", "xy\n"}},
        LineCase{"ScrambledBytesUnscrambleToANewline", scrambled("a\nb;c") + "\r\n", 79, {"a\nb;c"}}),
    [](const auto& info) { return std::string(info.param.name); });

class FgetlPositionTest : public test::ProgramTest {};

// The recorded position is the start of the line just returned, not where reading goes on: after
// the second call all 7 bytes are consumed.
TEST_F(FgetlPositionTest, RemembersWhereTheLastLineStarted) {
  write_file("data.txt", "ab\r\ncd\n");
  DosFile* fp = dos_open("data.txt", "r");
  char buf[81];
  ASSERT_NE(fgetl(buf, 79, fp), nullptr);
  EXPECT_EQ(fgetl_last.pos, 0);
  ASSERT_NE(fgetl(buf, 79, fp), nullptr);
  EXPECT_EQ(fgetl_last.pos, 4);  // raw byte offset, the carriage return counted
  EXPECT_EQ(fgetl_last.file, fp);
  dos_close(fp);
}

// A reader seeks back as the second pass of a model does: the lines read
// again are the same, wherever the stretches read in place began.
TEST_F(FgetlPositionTest, InPlaceReaderAfterASeekBack) {
  write_file("data.txt", "one\r\ntwo\rx\nthree\nfour\n");
  DosFile* fp = dos_open("data.txt", "r");
  ASSERT_NE(fp, nullptr);
  DataLines lines(fp, 100);
  DataLine line;
  std::vector<std::pair<long, std::string>> first, again;
  while (lines.next(line)) first.emplace_back(lines.start(), std::string(line.text));
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(dos_seek(fp, first[1].first), 0);
  DataLines reread(fp, 100);
  while (reread.next(line)) again.emplace_back(reread.start(), std::string(line.text));
  EXPECT_EQ(std::vector(first.begin() + 1, first.end()), again);
  EXPECT_EQ(first[1].second, "twox");
  dos_close(fp);
}

}  // namespace
}  // namespace pricedesk
