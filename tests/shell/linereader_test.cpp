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
        LineCase{"EmptyFile", "", 79, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class FgetlPositionTest : public test::ProgramTest {};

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

}  // namespace
}  // namespace pricedesk
