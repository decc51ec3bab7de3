// SQLite and libpq are loaded when the quotes are first used: without the
// library the saved quotes are off and say why, and the commands that do
// not use them work as ever.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/harness.h"

namespace pricedesk::test {

namespace {

struct ToolRun {
  int status = -1;
  std::string output;
};

// The data tool in the current folder, finding an unusable libsqlite3.so.0
// and libpq.so.5 (or what else the folder holds) before the system's.
ToolRun tool_without_libraries(const std::string& args, const std::string& env = "",
                               const std::string& folder = "nolib") {
  const std::string command = env + " LD_LIBRARY_PATH=" + std::filesystem::absolute(folder).string() + " " +
                              PRICEDESK_DATA_TOOL + " " + args + " 2>&1";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.output.append(buf, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

class SqliteLoaderTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("tools/quote", ".");
    std::filesystem::create_directory("nolib");
    write_file("nolib/libsqlite3.so.0", "not a library");
    write_file("nolib/libpq.so.5", "not a library");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("quotes.db", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(SqliteLoaderTest, WithoutTheLibraryTheQuotesSayWhyAndTheRestWorks) {
  ToolRun quotes = tool_without_libraries("quotes list");
  EXPECT_EQ(quotes.status, 2) << quotes.output;
  EXPECT_NE(quotes.output.find("the SQLite library (libsqlite3.so.0) could not be loaded"), std::string::npos)
      << quotes.output;
  ToolRun exported = tool_without_libraries("export . --json");
  EXPECT_EQ(exported.status, 0) << exported.output;
  EXPECT_NE(exported.output.find("\"make_files\""), std::string::npos);
}

TEST_F(SqliteLoaderTest, WithoutLibpqAPostgresStoreSaysWhy) {
  ToolRun quotes = tool_without_libraries("quotes . list", "PRICEDESK_QUOTES=postgresql:///quotes");
  EXPECT_EQ(quotes.status, 2) << quotes.output;
  EXPECT_NE(quotes.output.find("the PostgreSQL client library (libpq.so.5) could not be loaded"),
            std::string::npos)
      << quotes.output;
}

// libsodium hashes passwords only: without it no user can be added, and
// the users already there can still be listed.
TEST_F(SqliteLoaderTest, WithoutLibsodiumNoUserIsAddedAndTheRestWorks) {
  std::filesystem::create_directory("nosodium");
  write_file("nosodium/libsodium.so.23", "not a library");
  ToolRun added = tool_without_libraries("users --store users.db add dana", "printf 'long enough secret\\n' |",
                                         "nosodium");
  EXPECT_EQ(added.status, 1) << added.output;
  EXPECT_NE(added.output.find("libsodium (libsodium.so.23) could not be loaded"), std::string::npos) << added.output;
  ToolRun listed = tool_without_libraries("users --store users.db list", "", "nosodium");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_EQ(listed.output, "");
}

}  // namespace pricedesk::test
