// users: the real data tool, its password given on standard input as a
// script would (the terminal's no-echo prompt is the same read).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/harness.h"

namespace pricedesk::test {

namespace {

// The status stays -1 when the tool could not be started or did not exit by itself, so it can't be
// taken for one of the exit codes 0, 1 and 2 that the steps expect.
struct Said {
  int status = -1;
  std::string out;  // standard output and error together
};

// The arguments go to the shell as written, so a step can quote one of its own, as the one with
// blanks in it does. The store and the input file are relative names, found in the current folder.
Said users(const std::string& args, const std::string& input_file) {
  const std::string command =
      std::string(PRICEDESK_DATA_TOOL) + " users --store users.db " + args + " < " + input_file + " 2>&1";
  Said said;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return said;
  char buf[4096];
  // Reading to the end before pclose keeps the tool from blocking on a full pipe while it is being
  // waited for.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) said.out.append(buf, n);
  const int status = pclose(pipe);
  said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return said;
}

}  // namespace

using UsersCommandTest = ProgramTest;

TEST_F(UsersCommandTest, AddsListsAndRemovesUsers) {
  // The rows share one store and depend on their order: dana is added in the fifth, refused as a
  // duplicate in the sixth and removed near the end. The refused short password already leaves a
  // store behind.
  struct Step {
    const char* args;
    const char* input;  // standard input
    int status;
    const char* said;   // the start of what it writes
    bool store_after;   // only adding makes a store where there is none
  } steps[] = {
      {"list", "", 0, "", false},
      {"remove dana", "", 1, "pricedesk-data users: no user dana", false},
      {"add dana", "short\n", 1, "pricedesk-data users: a password needs at least 10 characters", true},
      {"add dana", "", 1, "pricedesk-data users: no password given on standard input", true},
      {"add dana", "long enough one\r\n", 0, "", true},
      {"add dana", "another long one\n", 1, "pricedesk-data users: there is a user dana already", true},
      {"add erin", "no line end at all", 0, "", true},
      {"add fay 'secret on the command line'", "", 2, "pricedesk-data users: unexpected argument", true},
      {"add", "", 2, "pricedesk-data users: add needs a user name", true},
      {"rename dana", "", 2, "pricedesk-data users: add, remove or list expected", true},
      {"remove dana", "", 0, "", true},
      {"remove dana", "", 1, "pricedesk-data users: no user dana", true},
  };
  for (const Step& s : steps) {
    write_file("input.txt", s.input);
    Said said = users(s.args, "input.txt");
    EXPECT_EQ(said.status, s.status) << s.args << ": " << said.out;
    // Searching back from position 0 can only match at the start, so this is a prefix test. An
    // empty expected text matches whatever was written.
    EXPECT_EQ(said.out.rfind(s.said, 0), 0u) << s.args << ": " << said.out;
    EXPECT_EQ(file_exists("users.db"), s.store_after) << s.args;
  }
  write_file("input.txt", "");
  Said listed = users("list", "input.txt");
  EXPECT_EQ(listed.status, 0);
  ASSERT_EQ(listed.out.rfind("erin\t", 0), 0u) << listed.out;
  EXPECT_EQ(listed.out.find('\n'), listed.out.size() - 1) << "one user only: " << listed.out;
  // Both accepted passwords are looked for, dana's too although her user is removed by now.
  for (const char* password : {"long enough one", "no line end at all"})
    EXPECT_EQ(read_file("users.db").find(password), std::string::npos) << password;
}

}  // namespace pricedesk::test
