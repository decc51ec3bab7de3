// scramble / unscramble: round trips through the program's line reader,
// and the lines that must be refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/dosfile.h"
#include "shell/config.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

// The lines the program's reader returns for a file, newlines included.
std::vector<std::string> read_with_fgetl(const char* name) {
  std::vector<std::string> lines;
  DosFile* fp = dos_open(name, "r");
  if (!fp) return lines;
  char buf[100];
  while (fgetl(buf, 100, fp)) lines.push_back(buf);
  dos_close(fp);
  return lines;
}

std::string strip_newlines(const std::vector<std::string>& lines) {
  std::string all;
  for (std::string l : lines) {
    if (!l.empty() && l.back() == '\n') l.pop_back();
    all += l + "|";
  }
  return all;
}

// A plain line whose byte at index 4 scrambles to b (the key is 0xE3 there).
std::string line_with_fifth_byte_becoming(unsigned char b) {
  return std::string("Abcd") + static_cast<char>(b ^ 0xE3) + "efg";
}

}  // namespace

class ScrambleTest : public ProgramTest {};

TEST_F(ScrambleTest, RoundTripKeepsBytesAndReadsTheSame) {
  const std::string original =
      "#1;Air conditioning\r\n\r\n PKG ; i ; AC; RADIO;\r\nlast line without a line end";
  write_file("data.txt", original);
  std::vector<std::string> plain = read_with_fgetl("data.txt");

  ToolResult r = run_tool(tools::run_scramble, {"data.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string scrambled = read_file("data.txt");
  EXPECT_EQ(scrambled.size(), original.size());  // data positions stay valid
  EXPECT_GE(static_cast<unsigned char>(scrambled[0]), 0x80);
  EXPECT_EQ(scrambled.substr(19, 4), "\r\n\r\n");  // line ends and the empty line kept
  EXPECT_EQ(strip_newlines(read_with_fgetl("data.txt")), strip_newlines(plain));

  // Scrambling again changes nothing; unscrambling gives the file back.
  EXPECT_EQ(run_tool(tools::run_scramble, {"data.txt"}).status, 0);
  EXPECT_EQ(read_file("data.txt"), scrambled);
  ASSERT_EQ(run_tool(tools::run_unscramble, {"data.txt"}).status, 0);
  EXPECT_EQ(read_file("data.txt"), original);
}

TEST_F(ScrambleTest, OnlyTheChosenLines) {
  write_file("data.txt", "one\ntwo\nthree\nfour\n");
  ASSERT_EQ(run_tool(tools::run_scramble, {"--lines", "2-3", "data.txt"}).status, 0);
  std::string s = read_file("data.txt");
  EXPECT_EQ(s.substr(0, 4), "one\n");
  EXPECT_EQ(s.substr(s.size() - 5), "four\n");
  EXPECT_NE(s.substr(4, 4), "two\n");
  EXPECT_EQ(strip_newlines(read_with_fgetl("data.txt")), "one|two|three|four|");
  EXPECT_EQ(run_tool(tools::run_scramble, {"--lines", "3-1", "data.txt"}).status, 2);
}

TEST_F(ScrambleTest, AWideLineRangeIsAsQuickAsANarrowOne) {
  struct Case {
    const char* lines;
    const char* changed;  // one mark a line of the file: x scrambled, . kept
  };
  const Case cases[] = {
      {"1-4000000000", "xxxx"},
      {"3-4000000000", "..xx"},
      {"1,3-3000000000,2-4000000000", "xxxx"},
  };
  const std::vector<std::string> plain = {"one", "two", "three", "four"};
  for (const Case& c : cases) {
    write_file("data.txt", "one\ntwo\nthree\nfour\n");
    // A range given one line at a time never ends: the alarm fails the row.
    ASSERT_EXIT(
        {
          ::alarm(10);
          ::_exit(run_tool(tools::run_scramble, {"--lines", c.lines, "data.txt"}).status);
        },
        ::testing::ExitedWithCode(0), "")
        << c.lines;
    std::string marks;
    std::string s = read_file("data.txt");
    for (size_t i = 0, at = 0; i < plain.size(); ++i) {
      size_t end = s.find('\n', at);
      marks += s.substr(at, end - at) == plain[i] ? '.' : 'x';
      at = end + 1;
    }
    EXPECT_EQ(marks, c.changed) << c.lines;
  }
}

TEST_F(ScrambleTest, UnsafeLinesAreRefusedAndTheFileKept) {
  struct Case {
    const char* what;
    std::string line;
    const char* reason;
  };
  const Case cases[] = {
      {"becomes a newline", line_with_fifth_byte_becoming('\n'), "byte 5 would become"},
      {"becomes a carriage return", line_with_fifth_byte_becoming('\r'), "byte 5 would become"},
      {"becomes Ctrl-Z", line_with_fifth_byte_becoming(26), "byte 5 would become"},
      {"becomes NUL", line_with_fifth_byte_becoming(0), "byte 5 would become"},
      {"too long for every reader", std::string(79, 'x'), "longer than 78"},
  };
  for (const Case& c : cases) {
    const std::string content = "fine line\n" + c.line + "\n";
    write_file("data.txt", content);
    ToolResult r = run_tool(tools::run_scramble, {"data.txt"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find("data.txt:2: cannot scramble"), std::string::npos) << c.what << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << r.err;
    EXPECT_EQ(read_file("data.txt"), content) << c.what;
  }
  write_file("data.txt", "a\n\nb\n");
  ToolResult r = run_tool(tools::run_scramble, {"--lines", "2", "data.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("empty line"), std::string::npos);
}

TEST_F(ScrambleTest, UnscrambleRefusesTextThatWouldReadDifferently) {
  // 'A' and then a byte that unscrambles to a carriage return, which the
  // reader would drop from a plain line.
  const std::string content = std::string("\xA6\xEB", 2) + "\nplain\n";
  write_file("data.txt", content);
  ToolResult r = run_tool(tools::run_unscramble, {"data.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("data.txt:1: cannot unscramble"), std::string::npos) << r.err;
  EXPECT_EQ(read_file("data.txt"), content);
  EXPECT_EQ(run_tool(tools::run_unscramble, {"missing.txt"}).status, 2);
}

}  // namespace pricedesk::test
