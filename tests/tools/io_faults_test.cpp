// The tool as a careless operator meets it: output that cannot be written
// (a full device, a full disk, a file-size limit) and data files that are
// not files (a FIFO nobody writes).  Each run is the real program in a
// shell, bounded by timeout(1): a run that hangs is killed and fails.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quotes/replay.h"
#include "selection/screenengine.h"
#include "quotes/store.h"
#include "support/quotes_fixture.h"
#include "support/store_reads.h"
#include "tools/tool_run.h"

namespace pricedesk::test {
namespace {

namespace fs = std::filesystem;

struct ShellRun {
  int status = -1;  // 124: the watchdog ended it
  std::string err;
};

std::string shell_word(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool with args in folder `in`, standard output and input as the
// shell text `redirect` says (standard error to a file unless it says).
// `before` runs in the same shell first.
ShellRun run_in_shell(const std::string& in, const std::vector<std::string>& args,
                      const std::string& redirect, const std::string& before = "") {
  std::string err_file = fs::absolute("stderr.txt").string();
  std::string line = "cd " + shell_word(in) + " && " + before + "exec timeout -k 1 20 " +
                     shell_word(PRICEDESK_DATA_TOOL);
  for (const std::string& a : args) line += " " + shell_word(a);
  line += " " + redirect;
  if (redirect.find("2>") == std::string::npos) line += " 2>" + shell_word(err_file);
  ShellRun r;
  int raw = std::system(line.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  FILE* f = std::fopen(err_file.c_str(), "rb");
  if (f) r.err = slurp(f);
  return r;
}

std::string file_text(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  return f ? slurp(f) : std::string("(no file)");
}

const std::vector<std::string> kAcmeSedan = {"--make-file", "1", "--make", "Acme", "--model", "Sedan",
                                             "--style", "S4"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

// A folder with the bundled catalogue and one saved quote (the saved
// quotes' commands have something to write), and beside it the small
// fixtures whose check, lint and diff have something to report.
class OutputFaults : public QuotesTest {
 protected:
  void SetUp() override {
    QuotesTest::SetUp();
    open_and_build_arden();
    SavedQuote q = capture_build(screen_engine(), buildlog);
    q.customer = "Pat Doe";
    std::unique_ptr<QuoteStore> store = open_store("quotes.db");
    ASSERT_TRUE(store && !store->save(q));
    id_ = q.id;
    end_run();
    copy_fixture("tools/broken", "broken");
    copy_fixture("tools/lint", "lint");
    copy_fixture("tools/quote", "quote");
    write_file("request.jsonl", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4"})"
                                "\n");
  }
  int64_t id_ = 0;
};

TEST_F(OutputFaults, EveryCommandWritingToAFullDeviceEndsWithStatusTwoAndTheReason) {
  const std::vector<std::vector<std::string>> cases = {
      {"export", "."},
      {"export", "quote", "--json"},
      with({"quote", "quote"}, kAcmeSedan),
      with({"quote", "quote", "--json"}, kAcmeSedan),
      {"quote", "quote", "--batch"},
      {"check", "broken"},
      {"check", "broken", "--json"},
      {"lint", "lint"},
      {"diff", "quote", "broken"},
      {"diff", "quote", "broken", "--json"},
      {"deal", "--price", "20000", "--apr", "6", "--schedule"},
      with({"deal", "quote", "--json"}, kAcmeSedan),
      {"quotes", ".", "list"},
      {"quotes", ".", "show", std::to_string(id_)},
      {"quotes", ".", "export"},
      {"quotes", ".", "export", "--json"},
      {"--help"},
      {"export", "--help"},
  };
  for (const auto& args : cases) {
    std::string name;
    for (const std::string& a : args) name += a + " ";
    // Written to a file first: the command does have something to write.
    ShellRun fine = run_in_shell(dir(), args, "<request.jsonl >written.txt");
    EXPECT_NE(file_text("written.txt"), "") << name;
    EXPECT_LE(fine.status, 1) << name << fine.err;
    ShellRun full = run_in_shell(dir(), args, "<request.jsonl >/dev/full");
    EXPECT_EQ(full.status, 2) << name << full.err;
    EXPECT_NE(full.err.find("cannot write the output: No space left on device\n"), std::string::npos)
        << name << full.err;
  }
}

// Messages that cannot be written are a failure too: the status says so,
// since no message can.
TEST_F(OutputFaults, AMessageThatCannotBeWrittenEndsWithStatusTwo) {
  std::vector<std::string> refused = with({"quote", "quote"}, kAcmeSedan);
  refused.insert(refused.end(), {"--select", "NOPE"});
  ShellRun told = run_in_shell(dir(), refused, ">/dev/null");
  EXPECT_EQ(told.status, 1);
  EXPECT_NE(told.err.find("NOPE"), std::string::npos) << told.err;
  EXPECT_EQ(run_in_shell(dir(), refused, ">/dev/null 2>/dev/full").status, 2);
}

// An export to a file on a disk that fills up, or past the shell's file
// size limit, leaves the file as it was before the run: empty when the
// shell made it, its old text when the run appended or wrote --output
// (and no temporary file beside it).
TEST_F(OutputFaults, AnExportThatDoesNotFitLeavesNoPartOfItInTheFile) {
  fs::create_directory("small");
  bool mounted = ::geteuid() == 0 && ::mount("tmpfs", "small", "tmpfs", 0, "size=256k") == 0;
  struct Case {
    const char* disk;
    const char* before;  // shell text run first
    const char* reason;
  };
  std::vector<Case> cases = {{"a file-size limit", "ulimit -f 64; trap '' XFSZ; ", "File too large"}};
  if (mounted) cases.push_back({"a full disk", "", "No space left on device"});
  const std::string target = fs::absolute("small").string() + "/catalogue.json";
  const std::string earlier = "kept from an earlier run\n";
  struct Way {
    std::vector<std::string> args;
    std::string redirect, left;
  };
  const Way ways[] = {{{"export", "."}, ">" + shell_word(target), ""},
                      {{"export", "."}, ">>" + shell_word(target), earlier},
                      {{"export", ".", "--output", target}, "", earlier}};
  for (const Case& c : cases) {
    for (const Way& way : ways) {
      write_file("small/catalogue.json", earlier);
      ShellRun r = run_in_shell(dir(), way.args, way.redirect, c.before);
      std::string name = std::string(c.disk) + " " + way.args.back() + way.redirect;
      EXPECT_EQ(r.status, 2) << name << r.err;
      EXPECT_NE(r.err.find(std::string("cannot write the output: ") + c.reason), std::string::npos)
          << name << r.err;
      EXPECT_EQ(file_text(target), way.left) << name;
      EXPECT_EQ(std::distance(fs::directory_iterator("small"), fs::directory_iterator()), 1) << name;
    }
  }
  if (mounted) ::umount2("small", MNT_DETACH);
  if (!mounted) GTEST_SKIP() << "only the file-size limit was tried: no tmpfs could be mounted here";
}

// --output replaces the file once the command has run, also when it found
// something (status 1); a command that could not run leaves it.
TEST_F(OutputFaults, OutputToAFileReplacesItOnlyWhenTheCommandRan) {
  ShellRun plain = run_in_shell(dir(), {"check", "broken"}, ">plain.txt");
  EXPECT_EQ(plain.status, 1);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string left;
  };
  const std::string earlier = "kept from an earlier run\n";
  const Case cases[] = {
      {{"check", "broken", "--output", "report.txt"}, 1, read_file("plain.txt")},
      {{"check", "missing", "--output", "report.txt"}, 2, earlier},
      {{"check", "broken", "--output"}, 2, earlier},
  };
  for (const Case& c : cases) {
    write_file("report.txt", earlier);
    ShellRun r = run_in_shell(dir(), c.args, ">stdout.txt");
    EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
    EXPECT_EQ(read_file("report.txt"), c.left) << c.args[1];
    EXPECT_EQ(read_file("stdout.txt"), "") << c.args[1];
  }
}

// With stderr sent to the same file, the reason is all the file holds:
// the cut-back file is left with no hole and no piece of the document.
TEST_F(OutputFaults, TheReasonLandsWhereTheOutputWasCutBack) {
  ShellRun r = run_in_shell(dir(), {"export", "."}, ">both.txt 2>&1", "ulimit -f 64; trap '' XFSZ; ");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file("both.txt"), "pricedesk-data export: cannot write the output: File too large\n");
}

// Each catalogue file replaced by a FIFO that nobody writes: every command
// that reads it ends as it does when the file is not there at all, with
// the same status and message, instead of waiting for a writer.
TEST_F(OutputFaults, AFifoInPlaceOfADataFileIsRefusedLikeAMissingFile) {
  const char* const files[] = {"config.93", "option.93", "qt.93", "styles/SEDANS"};
  const std::vector<std::vector<std::string>> commands = {
      {"check", "."},
      {"check", ".", "--json"},
      {"export", "."},
      {"lint", "."},
      {"diff", "../quote", "."},
      with({"quote", "."}, kAcmeSedan),
      with({"quote", ".", "--json"}, kAcmeSedan),
      {"quote", ".", "--batch"},
      with({"deal", "."}, kAcmeSedan),
      {"index", "qt.93"},
      {"scramble", "qt.93"},
  };
  for (const char* file : files) {
    fs::remove_all("case");
    copy_fixture("tools/quote", "case");
    std::string path = "case/" + std::string(file);
    for (const auto& args : commands) {
      std::string name = std::string(file) + ": " + args[0] + " " + args.back();
      fs::remove(path);
      ShellRun missing = run_in_shell("case", args, "<../request.jsonl >/dev/null");
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      ShellRun fifo = run_in_shell("case", args, "<../request.jsonl >/dev/null");
      EXPECT_NE(fifo.status, 124) << name << ": waited for the FIFO";
      EXPECT_EQ(fifo.status, missing.status) << name << fifo.err;
      if (std::string(file) == "qt.93" && (args[0] == "index" || args[0] == "scramble"))
        EXPECT_NE(fifo.err.find("qt.93: not a regular file"), std::string::npos) << name << fifo.err;
      else
        EXPECT_EQ(fifo.err, missing.err) << name;
    }
  }
}

}  // namespace pricedesk::test

namespace pricedesk::test {

class BatchLineLimit : public ProgramTest {};

// A request line is at most 64 KiB: a longer one, however long, gets one
// answer naming the limit and the batch goes on with the next line.
TEST_F(BatchLineLimit, ALineOverTheLimitIsAnsweredWithTheLimitAndTheBatchGoesOn) {
  copy_fixture("tools/quote", ".");
  const std::string request = R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4")";
  const size_t limit = size_t{64} << 10;
  // Blanks inside the object pad a good request to the length wanted.
  auto padded = [&](size_t length) { return request + std::string(length - request.size() - 1, ' ') + "}"; };
  const std::string lines[] = {padded(limit), padded(limit + 1), std::string(3 * limit, 'x'), request + "}"};
  FILE* in = std::tmpfile();
  for (const std::string& l : lines) std::fprintf(in, "%s\n", l.c_str());
  // The last line without its newline: still a line.
  std::fputs(padded(limit + 5).c_str(), in);
  std::rewind(in);
  ToolResult r = run_tool(
      [in](const tools::Args& a, FILE* out, FILE* err) { return tools::run_quote_batch(a, in, out, err); },
      {"."});
  std::fclose(in);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> answers = lines_of(r.out);
  ASSERT_EQ(answers.size(), 5u) << r.out.substr(0, 2000);
  const std::string refused =
      R"("error":{"field":null,"message":"a request line is longer than 65536 bytes"})";
  for (size_t i : {0u, 3u}) EXPECT_EQ(answers[i].find("\"error\""), std::string::npos) << i << answers[i];
  for (size_t i : {1u, 2u, 4u}) EXPECT_NE(answers[i].find(refused), std::string::npos) << i << answers[i];
}

}  // namespace pricedesk::test
