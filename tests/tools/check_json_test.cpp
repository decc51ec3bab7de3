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

}  // namespace pricedesk::test
