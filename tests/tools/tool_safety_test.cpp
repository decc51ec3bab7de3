// What every command of the tool shares: the same rule for its arguments,
// messages that cannot drive the terminal, files it will not read whole,
// and no exception that gets past it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lib/datalines.h"
#include "lib/dispatch.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

// Goes through the dispatcher by command name, so the checks cover the handling that all commands
// share and not just one command's function.
ToolResult run(const std::string& command, const tools::Args& args) {
  return run_tool([&](const tools::Args& a, FILE* out, FILE* err) {
    return tools::run_command(command, a, out, err);
  }, args);
}

// Newline and tab are allowed because reports are laid out with them. Every byte from 0x7f up
// counts as a control byte, which covers the one-byte forms such as 0x9b but would also flag any
// UTF-8 text beyond ASCII.
bool has_control_byte(const std::string& s) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7f) return true;
  }
  return false;
}

// The terminal sequence that clears the screen; printed raw it would act on the terminal instead
// of being shown.
const std::string kClearScreen = "\x1b[2J";
const std::string kFourLines = "one\ntwo\nthree\nfour\n";

}  // namespace

class ToolSafetyTest : public ProgramTest {};

TEST_F(ToolSafetyTest, EveryCommandRefusesAnArgumentItDoesNotTake) {
  copy_fixture("tools/clean", ".");
  write_file("data.txt", kFourLines);
  struct Case {
    const char* command;
    tools::Args args;
    const char* message;
  };
  // The messages are compared whole, so a row also fails if the command writes anything more to
  // its error stream.
  const Case cases[] = {
      {"check", {".", "extra"}, "pricedesk-data check: unexpected argument extra (see --help)\n"},
      {"check", {"--bogus"}, "pricedesk-data check: unknown option --bogus (see --help)\n"},
      {"index", {"test.93", "extra"},
       "pricedesk-data index: unexpected argument extra (see --help)\n"},
      {"index", {"--bogus", "test.93"}, "pricedesk-data index: unknown option --bogus (see --help)\n"},
      {"index", {}, "pricedesk-data index: no make file given (see --help)\n"},
      {"quote", {".", "extra"}, "pricedesk-data quote: unexpected argument extra (see --help)\n"},
      {"quotes", {"--bogus"}, "pricedesk-data quotes: unknown option --bogus (see --help)\n"},
      {"quotes", {".", "list", "--json"}, "pricedesk-data quotes: unknown option --json (see --help)\n"},
      {"scramble", {"data.txt", "--lines"},
       "pricedesk-data scramble: --lines needs a line list (see --help)\n"},
      {"unscramble", {"--bogus", "data.txt"},
       "pricedesk-data unscramble: unknown option --bogus (see --help)\n"},
  };
  for (const Case& c : cases) {
    // The commands run in this process and share the program's global state, so each row starts
    // from a fresh one.
    reset_program_state();
    ToolResult r = run(c.command, c.args);
    EXPECT_EQ(r.status, 2) << c.command << " " << r.err;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  // The scramble and unscramble rows both name this file, so a command that wrote before checking
  // its arguments would show here.
  EXPECT_EQ(read_file("data.txt"), kFourLines);
}

TEST_F(ToolSafetyTest, ALineListThatStartsPastTheEndIsRefused) {
  struct Case {
    const char* lines;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"9", 1, "data.txt: line 9 is outside the file (it has 4 lines); left unchanged\n"},
      {"2,5-9", 1, "data.txt: lines 5-9 are outside the file (it has 4 lines); left unchanged\n"},
      {"4-9", 0, ""},  // runs to the end of the file
  };
  for (const Case& c : cases) {
    write_file("data.txt", kFourLines);
    ToolResult r = run("scramble", {"--lines", c.lines, "data.txt"});
    EXPECT_EQ(r.status, c.status) << c.lines;
    EXPECT_EQ(r.err, c.err) << c.lines;
    EXPECT_EQ(read_file("data.txt") == kFourLines, c.status != 0) << c.lines;
  }
}

TEST_F(ToolSafetyTest, ControlBytesFromDataAndArgumentsAreShownEscaped) {
  copy_fixture("tools/clean", ".");
  // A model without price data: check names it in its report.
  write_file("test.93", "ACME;\n Evil" + kClearScreen + ";EVIL;12;0;\n*eof\n");
  ToolResult checked = run("check", {"."});
  EXPECT_EQ(checked.status, 1);
  // The ESC must appear as the four visible characters \x1b, which leaves the rest of the sequence
  // as harmless text that still shows what the data holds.
  EXPECT_NE(checked.out.find("Evil\\x1b[2J"), std::string::npos) << checked.out;
  EXPECT_FALSE(has_control_byte(checked.out + checked.err)) << checked.out;

  // The literal is split before "file" because a hex escape takes every hex digit that follows,
  // and the f would join \x9b.
  const std::string name = "no" + kClearScreen + "such\x9b" "file";
  // Neither command can open the file, so both have to repeat its name in their message.
  for (const char* command : {"scramble", "index"}) {
    ToolResult r = run(command, {name});
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_NE(r.err.find("no\\x1b[2Jsuch\\x9bfile"), std::string::npos) << r.err;
    EXPECT_FALSE(has_control_byte(r.err)) << r.err;
  }
  ToolResult r = run("check", {"--" + kClearScreen});
  EXPECT_FALSE(has_control_byte(r.err)) << r.err;
}

TEST_F(ToolSafetyTest, TheQuotePrintoutStaysAsThePrinterGetsIt) {
  copy_fixture("tools/quote", ".");
  const tools::Args args = {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                            "--style", "S4", "--form", "3"};
  // The direct call bypasses the dispatcher and gives the reference output. The state is reset
  // before the second run so that both price from the same start.
  ToolResult direct = run_tool(tools::run_quote, args);
  reset_program_state();
  ToolResult through = run("quote", args);
  EXPECT_EQ(through.status, direct.status);
  EXPECT_EQ(through.out, direct.out);
  // A form feed is a control byte that the escaping of reports would change, so finding it shows
  // that the printout is exempt.
  EXPECT_NE(through.out.find('\f'), std::string::npos) << "the form feed is kept";
}

TEST_F(ToolSafetyTest, FilesTooLargeOrNotRegularAreRefusedByName) {
  copy_fixture("tools/clean", ".");
  // Sparse: as large as asked without taking the disk.
  write_file("big.93", "");
  // One byte over the limit, the smallest size that must be refused.
  std::filesystem::resize_file(dir() + "/big.93", tools::kMaxDataFileBytes + 1);
  struct Case {
    const char* command;
    tools::Args args;
    const char* message;
  };
  // The device never reaches an end of file, so it has to be refused for its kind before any
  // attempt to read it whole.
  const Case cases[] = {
      {"index", {"big.93"}, "big.93: larger than 16 MiB"},
      {"scramble", {"big.93"}, "big.93: larger than 16 MiB"},
      {"unscramble", {"big.93"}, "big.93: larger than 16 MiB"},
      {"index", {"/dev/zero"}, "/dev/zero: not a regular file"},
      {"scramble", {"/dev/zero"}, "/dev/zero: not a regular file"},
  };
  for (const Case& c : cases) {
    ToolResult r = run(c.command, c.args);
    EXPECT_EQ(r.status, 2) << c.command;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A refused file must not be cut short or rewritten.
  EXPECT_EQ(std::filesystem::file_size(dir() + "/big.93"),
            static_cast<uintmax_t>(tools::kMaxDataFileBytes + 1));
}

// A make file beyond the readers' bound is refused by the program's own
// reader: check reports it by name and goes on, it neither throws nor
// reads the file whole.
TEST_F(ToolSafetyTest, ATooLargeMakeFileIsReportedByName) {
  copy_fixture("tools/clean", ".");
  std::string make = "ACME;\n Nodata;NODATA;12;0;\n*eof\n";
  // The text before the padding already ends with its *eof line. The padding alone is as long as
  // the limit, so the whole file is over it.
  make += std::string(static_cast<size_t>(tools::kMaxDataFileBytes), '*');
  write_file("test.93", make);
  ToolResult r = run("check", {"."});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("test.93"), std::string::npos) << r.out;
}

TEST_F(ToolSafetyTest, TheToolEndsWithStatusTwoNotAnAbort) {
  // Runs the built program through the shell, since an exception that escapes main can only be
  // seen from outside. An abort would show as death by signal or as the shell's 128 plus the
  // signal number, never as 2.
  int status = std::system((std::string(PRICEDESK_DATA_TOOL) + " index /dev/zero 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace pricedesk::test
