#include "platform/printer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "support/harness.h"
#include "support/reset.h"

namespace pricedesk::test {
namespace {

class Printer : public ProgramTest {
 protected:
  void print_to(const std::string& destination) {
    ::setenv("PRICEDESK_PRINTER", destination.c_str(), 1);
  }
  // One job with the text; returns what prn_close said (or -2: not opened).
  int job(const char* text) {
    // The result -2 keeps a printer that did not open apart from EOF, which prn_close gives for a
    // job that failed later.
    FILE* f = prn_open();
    if (!f) return -2;
    std::fputs(text, f);
    return prn_close(f);
  }
};

// Each \n goes out as \r\n, while the form feed passes unchanged. The second job lands behind the
// first because the file is appended to, not rewritten.
TEST_F(Printer, FileDestinationGetsEveryJobAppendedInPrinterLineEnds) {
  print_to(dir() + "/out.prn");
  EXPECT_EQ(job("first\nline\n"), 0);
  EXPECT_EQ(job("second\f"), 0);
  EXPECT_EQ(read_file("out.prn"), "first\r\nline\r\nsecond\f");
}

// What one test leaves in the printer, a shorter wait and why its last job
// failed, the next one does not find.
TEST_F(Printer, TheTestResetPutsTheWaitLimitAndTheLastErrorBack) {
  const auto start_limit = prn_set_wait_limit(std::chrono::milliseconds(50));
  print_to(dir() + "/no-such-dir/out.prn");
  EXPECT_EQ(job("x"), -2);
  print_to("|sh -c 'cat >/dev/null; echo jammed; exit 1'");
  EXPECT_EQ(job("x"), EOF);
  ASSERT_EQ(prn_last_error(), "jammed");
  reset_program_state();
  EXPECT_EQ(prn_last_error(), "");
  EXPECT_EQ(prn_set_wait_limit(start_limit), start_limit);
}

// An empty job counts as success, yet neither the file nor the command's output may appear: cat
// would create piped.prn even from empty input, so its absence shows that the command never ran.
TEST_F(Printer, AJobWithNothingInItIsNotSubmitted) {
  print_to(dir() + "/out.prn");
  EXPECT_EQ(job(""), 0);
  EXPECT_FALSE(file_exists("out.prn"));
  print_to("|cat > piped.prn");
  EXPECT_EQ(job(""), 0);
  EXPECT_FALSE(file_exists("piped.prn"));
}

TEST_F(Printer, CommandDestinationGetsTheJobOnItsInput) {
  print_to("|cat > piped.prn");
  EXPECT_EQ(job("to the pipe\n"), 0);
  EXPECT_EQ(read_file("piped.prn"), "to the pipe\r\n");
}

TEST_F(Printer, ACommandThatFailsIsAPrintError) {
  // The command reads the whole job before it exits with 3, so no write fails and only its exit
  // status can reveal the error.
  print_to("|sh -c 'cat > /dev/null; exit 3'");
  EXPECT_NE(job("text\n"), 0);
  // A command that stops reading must not take the program down either.
  print_to("|false");
  // 200000 bytes are more than a Linux pipe holds by default, so the writing cannot finish into
  // the buffer alone. Writing to a pipe whose reader has gone raises SIGPIPE, which ends a process
  // that neither ignores nor handles it.
  std::string big(200000, 'x');
  EXPECT_NE(job(big.c_str()), 0);
}

// These destinations must fail at prn_open already, before the program has produced any text: a
// command that does not exist, an empty command, a missing folder and a folder in place of a file.
TEST_F(Printer, UnreachablePrintersDoNotOpen) {
  print_to("|no-such-print-command-here");
  EXPECT_EQ(prn_open(), nullptr);
  print_to("|");
  EXPECT_EQ(prn_open(), nullptr);
  print_to(dir() + "/no-such-folder/out.prn");
  EXPECT_EQ(prn_open(), nullptr);
  print_to(dir());  // a folder is no printer
  EXPECT_EQ(prn_open(), nullptr);
}

// A printer that hangs must give the program back within the wait limit.
// Without that bound these cases hang; the alarm turns a hang into a failure.
class PrinterThatHangs : public Printer {
 protected:
  // The default action of SIGALRM ends the process, so a hang stops the run after 20 seconds. The
  // wait limit is shared by the whole process; the setter returns the earlier one, which TearDown
  // puts back.
  void SetUp() override {
    Printer::SetUp();
    saved_limit_ = prn_set_wait_limit(kLimit);
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(20);
  }
  void TearDown() override {
    ::alarm(0);
    prn_set_wait_limit(saved_limit_);
    Printer::TearDown();
  }
  static constexpr std::chrono::milliseconds kLimit{400};
  std::chrono::milliseconds saved_limit_{};
};

struct HangCase {
  const char* name;
  std::string destination;  // "FIFO": a FIFO nobody reads
  // What prn_close must return: 0, or EOF when the job did not get through.
  int result;
  // The text "-" stands for no got.prn at all, which differs from an empty one.
  std::string delivered;  // what got.prn holds afterwards
};
void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }

class PrinterHangTest : public PrinterThatHangs, public ::testing::WithParamInterface<HangCase> {};

TEST_P(PrinterHangTest, TheWaitIsBounded) {
  const HangCase& c = GetParam();
  std::string destination = c.destination;
  // The parameters are built before a test folder exists, so the FIFO's real path can only be
  // filled in here.
  if (destination == "FIFO") {
    destination = dir() + "/fifo";
    ASSERT_EQ(::mkfifo(destination.c_str(), 0600), 0);
  }
  print_to(destination);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(job("a job\n"), c.result);
  // The limit of 400 ms plus 600 ms of slack: the whole job, from opening to closing, must take
  // less than one second.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit + std::chrono::milliseconds(600));
  EXPECT_EQ(file_exists("got.prn") ? read_file("got.prn") : "-", c.delivered);
  if (c.result != 0) {
    EXPECT_NE(prn_last_error(), "");
  }
}

// A command that has read everything but does not end counts as success once the limit passes. In
// the third case the job is 7 bytes with its line end and head takes one, so the 6 left in the
// pipe make it a failure. The FIFO opens without a reader, and the error comes from prn_close, as
// EOF and not -2.
INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterHangTest,
    ::testing::Values(
        HangCase{"CommandThatNeverReads", "|sleep 1000", EOF, "-"},
        HangCase{"CommandThatReadsButNeverEnds", "|sh -c 'cat > got.prn; exec sleep 3'", 0,
                 "a job\r\n"},
        HangCase{"CommandThatReadsPartOfABigJob", "|sh -c 'head -c 1 > got.prn; exec sleep 1000'",
                 EOF, "a"},
        HangCase{"FifoWithoutReader", "FIFO", EOF, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the command writes must not reach the terminal: standard output and
// standard error of the test are caught here while the job runs.
TEST_F(Printer, TheCommandsOutputIsKeptFromTheTerminal) {
  // The command writes to standard error, standard output and straight to /dev/tty. Only the
  // standard error line is expected back, through prn_last_error.
  print_to("|sh -c 'cat > /dev/null; echo spooler: no queue here >&2; echo chatter; "
           "echo straight > /dev/tty; exit 1'");
  std::string caught = dir() + "/terminal.txt";
  int terminal = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(terminal, 0);
  // The copies let both streams be put back before the checks, since gtest reports failures on
  // standard output.
  int saved_out = ::dup(1), saved_err = ::dup(2);
  ::dup2(terminal, 1);
  ::dup2(terminal, 2);
  int result = job("text\n");
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  for (int fd : {terminal, saved_out, saved_err}) ::close(fd);
  EXPECT_EQ(result, EOF);
  EXPECT_EQ(read_file("terminal.txt"), "");
  EXPECT_EQ(prn_last_error(), "spooler: no queue here");
}

TEST_F(Printer, TheCommandGetsDefaultSignalDispositions) {
  // An ignored signal stays ignored across exec, unlike one with a handler, so the command would
  // inherit these settings unless they are reset before it starts.
  struct sigaction ignore{}, saved[3];
  ignore.sa_handler = SIG_IGN;
  const int sigs[3] = {SIGPIPE, SIGTTIN, SIGTTOU};
  for (int i = 0; i < 3; ++i) ::sigaction(sigs[i], &ignore, &saved[i]);
  // The shell expands $$ to its own process number, so grep reads the shell's status and not its
  // own.
  print_to("|sh -c 'cat > /dev/null; grep SigIgn /proc/$$/status > ignored.txt'");
  int result = job("text\n");
  // Restored before the first ASSERT, which would leave the test early and keep the signals
  // ignored for later tests.
  for (int i = 0; i < 3; ++i) ::sigaction(sigs[i], &saved[i], nullptr);
  ASSERT_EQ(result, 0);
  std::string line = read_file("ignored.txt");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  // SigIgn is a hexadecimal mask in which signal n has bit n - 1. SIGPIPE is 13 on Linux, so it
  // would show as 0x1000.
  unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
  for (int sig : sigs) EXPECT_EQ(mask & (1ULL << (sig - 1)), 0u) << "signal " << sig;
}

TEST_F(Printer, AJobThatDoesNotFitIsTakenBackOutOfTheFile) {
  const std::string earlier = "earlier job\r\n";
  write_file("out.prn", earlier);
  print_to(dir() + "/out.prn");
  // A file-size limit fills the disk 4 KB into the job, whoever runs the test.
  struct rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards. The earlier job has 13
  // bytes, which puts the limit at 4109, well short of the 14336 bytes to be added.
  small.rlim_cur = earlier.size() + 4096;
  // Crossing the limit raises SIGXFSZ, which would end the process; when it is ignored, the write
  // fails with an error instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string summary(14 * 1024, 'x');
  int result = job(summary.c_str());
  // The old limit must be back before anything else writes a file, the test's own report included.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, EOF);
  // The part that did fit must be gone too, leaving exactly the 13 bytes from before.
  EXPECT_EQ(read_file("out.prn"), earlier);
}

TEST_F(Printer, DefaultIsTheSpoolerCommand) {
  ::unsetenv("PRICEDESK_PRINTER");
  // An unset variable and an empty one both mean the default.
  EXPECT_EQ(prn_destination(), "|lpr");
  ::setenv("PRICEDESK_PRINTER", "", 1);
  EXPECT_EQ(prn_destination(), "|lpr");
}

}  // namespace
}  // namespace pricedesk::test
