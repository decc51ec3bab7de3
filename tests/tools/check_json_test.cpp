// check --json carries the same reports as the text form, split into file,
// line, kind and message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

class CheckJsonTest : public ProgramTest {};

TEST_F(CheckJsonTest, SameReportsAsTheText) {
  const std::string dir = std::string(PRICEDESK_FIXTURES) + "/tools/";
  for (const char* fixture : {"broken", "clean"}) {
    SCOPED_TRACE(fixture);
    ToolResult text = run_tool(tools::run_check, {dir + fixture});
    ToolResult js = run_tool(tools::run_check, {dir + fixture, "--json"});
    EXPECT_EQ(js.status, text.status);
    nlohmann::json doc = nlohmann::json::parse(js.out);
    std::string rebuilt;
    for (const nlohmann::json& p : doc["problems"]) {
      EXPECT_FALSE(p["kind"].get<std::string>().empty());
      rebuilt += p["file"].get<std::string>();
      if (!p["line"].is_null()) rebuilt += ":" + std::to_string(p["line"].get<int>());
      rebuilt += ": " + p["message"].get<std::string>() + "\n";
    }
    EXPECT_EQ(rebuilt, text.out);
  }
  ToolResult missing = run_tool(tools::run_check, {dir + "no-such", "--json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot enter"), std::string::npos);
}

// The kind is the readers' notice kind or check's own, whatever the words
// of the message: a duplicate and an unknown code are both data problems.
TEST_F(CheckJsonTest, KindsComeFromTheNoticesNotTheWording) {
  const std::string dir = std::string(PRICEDESK_FIXTURES) + "/tools/broken";
  nlohmann::json doc = nlohmann::json::parse(run_tool(tools::run_check, {dir, "--json"}).out);
  std::vector<std::string> kinds;
  for (const nlohmann::json& p : doc["problems"]) kinds.push_back(p["kind"].get<std::string>());
  const std::vector<std::string> expected = {
      "left-out",          "data-problem",      "data-problem",     "data-problem",
      "data-problem",      "data-problem",      "data-problem",     "data-problem",
      "unknown-universal", "unknown-universal", "file-unreadable",  "file-unreadable"};
  EXPECT_EQ(kinds, expected);
  nlohmann::json verbose = nlohmann::json::parse(run_tool(tools::run_check, {dir, "--json", "-v"}).out);
  EXPECT_EQ(verbose["problems"].back()["kind"], "figures");
}

}  // namespace pricedesk::test
