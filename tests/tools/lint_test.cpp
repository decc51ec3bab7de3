// lint: what can never be ordered, found with the program's own rules,
// with the chain of rules behind each finding.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

// The findings' first lines, without the indented chains.
std::vector<std::string> headlines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  // Chain lines start with a blank, so testing the first character is enough to drop them: "
  // PACK relation e -> PARTB as well" goes, "styles/CARS:24: ..." stays. The length test comes
  // first because an empty line has no first character to look at.
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != ' ') lines.push_back(l);
  return lines;
}

std::string fixture(const char* name) { return std::string(PRICEDESK_FIXTURES) + "/tools/" + name; }

}  // namespace

class LintTest : public ProgramTest {};

// Status 1 means that lint ran and found something; the tests below expect 0 for no findings and 2
// for a run that could not be made.
TEST_F(LintTest, EachKindOfFindingWithItsChain) {
  ToolResult r = run_tool(tools::run_lint, {fixture("lint")});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> expected = {
      "styles/CARS:24: package PACK holds options that exclude each other",
      "styles/CARS:12: option NOWHERE can never be ordered",
      "styles/CARS:13: option ORPHAN can never be ordered",
      "styles/CARS:20: option CONTRA can never be ordered",
      "styles/CARS:28: option PARTB can never be ordered",
      "styles/CARS:38: option LONELY can never be ordered",
      "styles/CARS:42: option ODDSTAT can never be ordered",
      "styles/CARS:14: requirement of WANTCAP points at a caption",
      "styles/CARS:17: relation of TODST aimed at a destination charge",
      "styles/CARS:38: requirement of LONELY points at a caption",
      "styles/CARS:38: one-of class '1' of LONELY has no member",
      "styles/CARS:40: one-of class '2' of NOTHERE has no member in any style",
      "styles/CARS:32: price change & of COMBO can never apply",
  };
  // Comparing whole lists makes a missing, an extra or a moved finding fail alike.
  EXPECT_EQ(headlines(r.out), expected) << r.out;
  // Reachable only in a chain: the opener, then what it requires, then it.
  EXPECT_EQ(r.out.find("NEEDPAIR"), std::string::npos);
  // The chains are looked for in the full output, since headlines() leaves them out. The text for
  // NOTHERE spans two lines, so it also requires the second to follow the first directly.
  for (const char* step : {
           "    style B2: it is not available with this style (status 'E') (the style's relation E, styles/CARS:7)\n",
           "    style B1: it is not available with this style (status 'E') (no option includes, selects or opens it)\n",
           "      after BLOCK: it is excluded by a selected option (status 'e') (BLOCK relation e)\n",
           "    PACK relation e -> PARTB as well\n",
           "    NOTHERE relation 2 -> NOWHERE\n    every member has status 'E' in every style\n",
           // A status the rules do not know is named once, as its line's.
           "    style B1: its status does not allow selecting it (status 'z' of its line)\n",
       })
    EXPECT_NE(r.out.find(step), std::string::npos) << step;
}

TEST_F(LintTest, CleanCataloguesFixtureAndBundled) {
  ToolResult clean = run_tool(tools::run_lint, {fixture("clean")});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "");
  // The bundled catalogue is meant to be orderable throughout.
  ToolResult bundled = run_tool(tools::run_lint, {PRICEDESK_DATA});
  EXPECT_EQ(bundled.status, 0) << bundled.out;
  EXPECT_EQ(bundled.out, "");
}

TEST_F(LintTest, WhatCannotRun) {
  std::filesystem::create_directory("empty");
  // The last two cases name a folder that can be entered, so the refusal has to come from the
  // extra argument.
  const std::pair<tools::Args, const char*> cases[] = {
      {{"missing"}, "cannot enter missing"},
      {{"empty"}, "cannot open config.93"},
      {{".", "--deep"}, "unknown option --deep"},
      {{".", "other"}, "unexpected argument other"},
  };
  for (const auto& [args, message] : cases) {
    ToolResult r = run_tool(tools::run_lint, args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // A run may leave the process inside the folder it was given. The names here are relative, so
    // without going back "." after the "empty" case could mean that folder.
    std::filesystem::current_path(dir());
  }
}

}  // namespace pricedesk::test
