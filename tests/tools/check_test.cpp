// The check command: every debug report of the readers with its file and
// line, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

std::string fixture(const char* name) { return std::string(PRICEDESK_FIXTURES) + "/tools/" + name; }

}  // namespace

class CheckTest : public ProgramTest {
 protected:
  ToolResult check(const std::string& dir) { return run_tool(tools::run_check, {dir}); }
};

TEST_F(CheckTest, CleanCatalogueReportsNothing) {
  ToolResult r = check(fixture("clean"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CheckTest, EveryProblemWithItsFileAndLine) {
  ToolResult r = check(fixture("broken"));
  EXPECT_EQ(r.status, 1);
  // In the order the program meets them: configuration, universal texts,
  // then each make file with its models, first pass before second.
  const std::pair<const char*, const char*> expected[] = {
      {"config.93:9: ", "Make-file entry left out"},
      {"option.93:3: ", "#2;Radio again is a duplicate."},
      {"styles/ROADS:12: ", "AC is defined more than once."},
      {"styles/ROADS:13: ", "RAD invalid option number."},
      {"styles/ROADS:9: ", "Following line not valid for Style data. incl ; i ; AC;"},
      {"styles/ROADS:14: ", "Opt=NOPE"},
      {"styles/ROADS:15: ", "Can not proc following line. bad ; Z ; AC;"},
      {"styles/ROADS:16: ", "Following line not valid for Option data. std ; I ; AC;"},
      {"styles/ROADS:17: ", "Error for 99 on info data."},
      {"styles/ROADS:2: ", "Error for 77 on info data."},
      {"test.93:3: ", "NO INFORMATION FOR THIS MODEL Ghost"},
      {"config.93:5: ", "IO error on make file. nothere.93"},
  };
  std::vector<std::string> got = lines_of(r.out);
  ASSERT_EQ(got.size(), std::size(expected)) << r.out;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].rfind(expected[i].first, 0), 0u) << got[i];
    EXPECT_NE(got[i].find(expected[i].second), std::string::npos) << got[i];
  }
}

TEST_F(CheckTest, RecordsRefusedForCapacityAreReportedAtTheirLine) {
  write_file("config.93", "M;Big;big;\n");
  write_file("option.93", "#1;Text\n");
  write_file("big.93", "ACME;\n Big;BIG;1;0;\n");
  std::string style = ">S\nS1; 100; 200;Style;\n>O\n";
  for (int i = 1; i <= 200; ++i) style += "OP" + std::to_string(i) + "; O; 1; 2;Option;\n";
  write_file("BIGS", style);
  ToolResult r = check(".");
  EXPECT_EQ(r.status, 1);
  // One style and 199 options fill the 200 records: the last option line
  // (line 203) is left out.
  EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
  EXPECT_EQ(r.out.rfind("BIGS:203: Record table full (200)", 0), 0u) << r.out;
}

TEST_F(CheckTest, AMakeFileLineWithANulByteCountsAsOneLine) {
  write_file("config.93", "M;Cars;cars;\n");
  write_file("option.93", "#1;Text\n");
  const char make_file[] = "ACME;\n Note\0here;\n Ghost;GHOSTS;1;0;\n";
  write_file("cars.93", std::string(make_file, sizeof make_file - 1));
  ToolResult r = check(".");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("cars.93:3: NO INFORMATION FOR THIS MODEL Ghost", 0), 0u) << r.out;
}

TEST_F(CheckTest, RelationsPastTheTableAreReportedAtTheirLine) {
  write_file("config.93", "M;Big;big;\n");
  write_file("option.93", "#1;Text\n");
  write_file("big.93", "ACME;\n Big;BIG;1;0;\n");
  // 126 lines of 8 relations from line 5 on: the 1000th relation is on
  // line 129 (the 125th relation line), the 1001st on line 130.
  std::string style = ">S\nS1; 100; 200;Style;\n>O\nA; O; 1; 2;Option;\n";
  for (int i = 0; i < 126; ++i) style += " excl ; e ; A; A; A; A; A; A; A; A;\n";
  write_file("BIGS", style);
  ToolResult r = check(".");
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> got = lines_of(r.out);
  ASSERT_GE(got.size(), 2u) << r.out;
  EXPECT_EQ(got[0], "BIGS:129: Prog/data error.  Over max ie or pc entries.");
  EXPECT_EQ(got[1].rfind("BIGS:130: Prog/data error.", 0), 0u) << got[1];
}

// A make file holding the data of `models` models, each with `bad` lines
// the second pass cannot use: one report per line, all in the make file.
std::string make_file_with_reports(int models, int bad) {
  auto model_line = [](int k, long pos) {
    char line[40];
    std::snprintf(line, sizeof line, " M%d;L%d;12;%08ld;\n", k, k, pos);
    return std::string(line);
  };
  std::string lists = "ACME;\n";
  for (int k = 0; k < models; ++k) lists += model_line(k, 0);
  lists += "*eof\n";
  std::string blocks, head = "ACME;\n";
  for (int k = 0; k < models; ++k) {
    head += model_line(k, static_cast<long>(lists.size() + blocks.size()));
    blocks += ">HM\n>S\nS1;100;200;Style;\n>O\nAC;O;5;6;Air;\n";
    for (int i = 0; i < bad; ++i) blocks += " bad ; Z ; AC;\n";
    blocks += "*eof\n";
  }
  return head + "*eof\n" + blocks;
}

// The reports' line numbers come from the positions the readers found:
// a make file eight times larger takes about eight times as long, not
// sixty-four.  The bound leaves room for a loaded machine.
TEST_F(CheckTest, TimeGrowsWithTheMakeFileNotItsSquare) {
  auto catalogue = [&](const std::string& name, int models) {
    write_file(name + "/config.93", "M;Test;test;\n");
    write_file(name + "/option.93", "#1;Text\n");
    write_file(name + "/test.93", make_file_with_reports(models, 400));
    return dir() + "/" + name;
  };
  const std::string small = catalogue("small", 10), large = catalogue("large", 80);
  auto seconds = [&](const std::string& at, size_t reports) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      auto start = std::chrono::steady_clock::now();
      ToolResult r = check(at);
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(lines_of(r.out).size(), reports);
      best = std::min(best, took.count());
    }
    return best;
  };
  const double t_small = seconds(small, 4000), t_large = seconds(large, 32000);
  EXPECT_LE(t_large, 20 * t_small + 0.05) << t_small << " s, then " << t_large << " s";
}

TEST_F(CheckTest, StylesOfOneModelShowingTheSameCodeAreAWarning) {
  write_file("config.93", "M;Cars;cars;\n");
  write_file("option.93", "#1;Text\n");
  write_file("cars.93", "ACME;\n Coupe;CPE;20;0;\n Sedan;SDN;20;0;\n");
  // The style list shows a code before its '-' and at most six characters;
  // a '?' code is shown blank; other models may use the same codes.
  write_file("CPES", ">S\nGT2; 1; 2;GT;\nGT2-C; 1; 2;GT convertible;\nLONGCODE; 1; 2;Long;\n"
                     "LONGCOX; 1; 2;Long X;\n?X-1; 1; 2;Late;\n?X-2; 1; 2;Later;\n>O\n");
  write_file("SDNS", ">S\nGT2; 1; 2;GT;\nGT2C; 1; 2;GT C;\n>O\n");
  ToolResult r = check(".");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "CPES:3: warning: style GT2-C shows as GT2 on the style list, as style GT2 of Coupe does\n"
            "CPES:5: warning: style LONGCOX shows as LONGCO on the style list, as style LONGCOD of "
            "Coupe does\n");
}

TEST_F(CheckTest, MissingUniversalFileIsReported) {
  write_file("config.93", "M;Test;test;\n");
  ToolResult r = check(".");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "option.93: IO error on option.YR file. cannot load option.93\n");
}

TEST_F(CheckTest, CannotRun) {
  EXPECT_EQ(check(dir() + "/no-such-dir").status, 2);
  EXPECT_EQ(check(dir()).status, 2);  // no configuration file
  EXPECT_EQ(run_tool(tools::run_check, {"--bogus"}).status, 2);
}

TEST_F(CheckTest, BundledCatalogueIsClean) {
  ToolResult r = run_tool(tools::run_check, {PRICEDESK_DATA, "--verbose"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The big pickup fills its price book close to every capacity.
  std::string figures;
  for (const std::string& l : lines_of(r.out))
    if (l.rfind("styles/YARFIELDHANDS:", 0) == 0) figures = l;
  int optcnt = 0, iecnt = 0, pccnt = 0, text = 0;
  ASSERT_EQ(std::sscanf(figures.c_str() + figures.find("optcnt="),
                        "optcnt=%d/254  iecnt=%d/1000  pccnt=%d/130  text=%d/6000", &optcnt,
                        &iecnt, &pccnt, &text),
            4)
      << figures;
  EXPECT_GE(optcnt, 190);
  EXPECT_GE(iecnt, 900);
  EXPECT_GE(pccnt, 120);
  EXPECT_GE(text, 5500);
}

}  // namespace pricedesk::test
