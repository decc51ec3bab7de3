// diff between two catalogue folders: exactly what was changed is named,
// and the exit status tells same, different and could not run apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

namespace fs = std::filesystem;

// Changes the first occurrence only, so the text to find must be long enough to be the intended
// one. Binary mode keeps the other bytes as they were. A missing text fails the test, but the
// assertion returns from this helper alone and the caller carries on.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

class DiffTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Both folders start as identical copies, so a reported difference comes from the test's own
    // edits.
    for (const char* copy : {"old", "new"}) fs::copy(PRICEDESK_DATA, copy, fs::copy_options::recursive);
  }
};

TEST_F(DiffTest, OnePriceAndOneRelationChanged) {
  replace_in("new/styles/TOLCORSAS", "C4D; 8592; 9895;", "C4D; 8592; 9995;");
  // The search text spans the style's line and the next one, which ties the edit to the relation
  // of C2D and not to a like line under another style. The reported target_number moves with the
  // target, from 28 to 16.
  replace_in("new/styles/TOLCORSAS", "C2D; 8115; 9475;Corsa 2-door coupe;\n n/a ; E ; SUNRF;",
             "C2D; 8115; 9475;Corsa 2-door coupe;\n n/a ; E ; TINT;");
  ToolResult text = run_tool(tools::run_diff, {"old", "new"});
  EXPECT_EQ(text.status, 1) << text.err;
  // The invoice price is the one worked out at load, from the new list price.
  EXPECT_EQ(text.out,
            "relations domestic.93/TOLLAND/Corsa/C2D: "
            "[{\"kind\":\"E\",\"target\":\"SUNRF\",\"target_number\":28},"
            "{\"kind\":\"p\",\"target\":\"ALLOY1\",\"target_number\":51},"
            "{\"kind\":\"E\",\"target\":\"PKG2\",\"target_number\":6}] -> "
            "[{\"kind\":\"E\",\"target\":\"TINT\",\"target_number\":16},"
            "{\"kind\":\"p\",\"target\":\"ALLOY1\",\"target_number\":51},"
            "{\"kind\":\"E\",\"target\":\"PKG2\",\"target_number\":6}]\n"
            "price domestic.93/TOLLAND/Corsa/C4D: invoice 8599 -> 8596 (-3), list 9895 -> 9995 (+100)\n");
  ToolResult js = run_tool(tools::run_diff, {"old", "new", "--json"});
  EXPECT_EQ(js.status, 1);
  nlohmann::json doc = nlohmann::json::parse(js.out);
  EXPECT_EQ(doc["same"], false);
  // Stops here on a wrong count, because the lines below index both entries.
  ASSERT_EQ(doc["changes"].size(), 2u);
  EXPECT_EQ(doc["changes"][0]["kind"], "relations");
  EXPECT_EQ(doc["changes"][1]["kind"], "price");
  EXPECT_EQ(doc["changes"][1]["where"], "domestic.93/TOLLAND/Corsa/C4D");
  // Differences are new minus old: 8596 - 8599 is -3 and 9995 - 9895 is 100.
  EXPECT_EQ(doc["changes"][1]["difference"], (nlohmann::json{{"invoice", -3}, {"list", 100}}));
}

TEST_F(DiffTest, AddedRemovedAndTheSame) {
  // Has to run before the edits, while the folders are still equal; it shows that equal folders
  // give status 0 and no output.
  ToolResult same = run_tool(tools::run_diff, {"old", "new"});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "");
  // A model gone from its make file, and an option code renamed.
  replace_in("new/domestic.93", " Corsa;TOLCORSA;10;0;", "");
  // The leading newline limits the match to a line that begins with the code, passing over
  // mentions inside other lines. Options are matched by code, so a rename shows as one removed and
  // one added. The checks search for single lines, which leaves room for other changes the rename
  // brings.
  replace_in("new/styles/TOLCORSAWS", "\nPKG1;", "\nPKGX;");
  ToolResult r = run_tool(tools::run_diff, {"old", "new"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("removed model domestic.93/TOLLAND/Corsa\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("removed option domestic.93/TOLLAND/Corsa Wagon/PKG1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("added option domestic.93/TOLLAND/Corsa Wagon/PKGX\n"), std::string::npos) << r.out;
}

TEST_F(DiffTest, WhatCannotRun) {
  // An existing but empty folder can be entered and fails at its configuration file, whereas a
  // missing one fails on entering.
  fs::create_directory("empty");
  const std::pair<tools::Args, const char*> cases[] = {
      {{"old"}, "give two catalogue folders"},
      {{"old", "new", "more"}, "give two catalogue folders"},
      {{"old", "missing"}, "cannot enter missing"},
      {{"empty", "new"}, "cannot open config.93"},
      {{"old", "new", "--colour"}, "unknown option --colour"},
  };
  for (const auto& [args, message] : cases) {
    ToolResult r = run_tool(tools::run_diff, args);
    // Status 2 keeps a failed run apart from status 1, which means that differences were found.
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

}  // namespace pricedesk::test
