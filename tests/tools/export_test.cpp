// export: what the program loads of a small catalogue, and what keeps it
// from running.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;

// Searches the styles before the options and gives the first record with the code, or null if
// there is none. The pointer leads into model, so the parsed document must outlive it.
const json* record(const json& model, const char* code) {
  for (const char* part : {"styles", "options"})
    for (const json& r : model[part])
      if (r["code"] == code) return &r;
  return nullptr;
}

}  // namespace

class ExportTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The copy goes into whatever folder is current, so it has to follow the base class's set-up.
    copy_fixture("tools/quote", ".");
  }
};

TEST_F(ExportTest, MembershipsRelationsAndPriceChangesByCode) {
  ToolResult r = run_tool(tools::run_export, {".", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["year"], 93);
  const json& model = doc["make_files"][0]["makes"][0]["models"][0];
  EXPECT_EQ(model["heading"], "ACME SEDAN 4-DOOR");
  EXPECT_EQ(model["shipping"], (json{{"invoice", 450}, {"list", 450}}));
  struct Case {
    const char* code;
    const char* field;
    json expected;
  };
  // A braced value becomes a JSON array, so {"PKG"} expects ["PKG"], while the bare "p" expects a
  // string.
  const Case cases[] = {
      {"CRU", "packages", {"PKG"}},
      {"ALLOY", "packages", {"PKG"}},
      {"RAD2", "classes", {"n"}},
      {"MATS", "status", "p"},
      {"PKG", "relations", json::parse(R"([{"kind":"i","target":"CRU","target_number":7},
          {"kind":"i","target":"MATS","target_number":8},{"kind":"o","target":"ALLOY","target_number":11}])")},
      {"ALLOY", "price_changes", json::parse(R"([{"kind":"&","invoice":250,"list":300,"conditions":["PKG"]}])")},
      {"S4", "price_changes", json::parse(R"([{"kind":"$","invoice":600,"list":700,"record":"AC"}])")},
      {"KEY", "relations", json::parse(R"([{"kind":"N","target":"LOCKS","target_number":10}])")},
      {"AC", "description", "Air conditioning"},
  };
  for (const Case& c : cases) {
    const json* rec = record(model, c.code);
    ASSERT_NE(rec, nullptr) << c.code;
    // rec is const, and the const operator[] adds no missing key, so a case may only name a field
    // that its record has.
    EXPECT_EQ((*rec)[c.field], c.expected) << c.code << " " << c.field;
  }
}

TEST_F(ExportTest, WhatCannotRun) {
  std::filesystem::create_directory("empty");
  std::filesystem::create_directory("no-options");
  // With the config in place this case gets one step further than the empty folder and stops at
  // option.93 instead.
  std::filesystem::copy_file("config.93", "no-options/config.93");
  const std::pair<tools::Args, const char*> cases[] = {
      {{"missing"}, "cannot enter missing"},
      {{"empty"}, "cannot open config.93"},
      {{"no-options"}, "cannot load option.93"},
      {{".", "--text"}, "unknown option --text"},
      {{".", "other"}, "unexpected argument other"},
  };
  for (const auto& [args, message] : cases) {
    ToolResult r = run_tool(tools::run_export, args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // The next case's relative folder name must again be resolved from the test's own folder,
    // whatever folder the run made current.
    std::filesystem::current_path(dir());
  }
}

}  // namespace pricedesk::test
