// The fuzz harness's working folders and copies: a long fuzzing run must
// neither abort on a timer signal nor fill the temporary folder.
#include "workdir.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/harness.h"

namespace pricedesk::test {
namespace {

namespace fs = std::filesystem;

class FuzzWorkdir : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    saved_tmpdir_ = tmp ? tmp : "";
    had_tmpdir_ = tmp != nullptr;
    fs::create_directory(dir() + "/tmp");
    ::setenv("TMPDIR", (dir() + "/tmp").c_str(), 1);
  }
  void TearDown() override {
    if (had_tmpdir_)
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    ProgramTest::TearDown();
  }
  std::set<std::string> folders() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir() + "/tmp")) names.insert(e.path().filename());
    return names;
  }

 private:
  std::string saved_tmpdir_;
  bool had_tmpdir_ = false;
};

void on_timer(int) {}

// The timer of libFuzzer, much faster: without a retry a copy of a file of
// this size is interrupted within a few hundred rounds.
TEST_F(FuzzWorkdir, CopiesHoldUnderAStormOfTimerSignals) {
  const std::string content(1 << 20, 'x');
  write_file("source", content);
  struct sigaction timer{}, saved{};
  timer.sa_handler = on_timer;  // no SA_RESTART, as libFuzzer installs it
  ::sigaction(SIGALRM, &timer, &saved);
  struct itimerval storm{{0, 20}, {0, 20}}, off{};
  ::setitimer(ITIMER_REAL, &storm, nullptr);
  int failed = 0;
  for (int i = 0; i < 300; ++i) {
    try {
      if (!fuzz::copy_file_retrying(dir() + "/source", dir() + "/copy")) ++failed;
    } catch (...) {
      ++failed;
    }
  }
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &saved, nullptr);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(read_file("copy"), content);
}

TEST_F(FuzzWorkdir, FoldersOfEndedRunsAreRemovedAndRunningOnesKept) {
  // A run that ends normally (exit, as libFuzzer ends) takes its folder
  // with it.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    std::string made = fuzz::make_workdir();
    std::exit(made.empty() || !fs::is_directory(made) ? 3 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(folders(), std::set<std::string>{});

  // A run that was killed leaves its folder; the next run removes it, but
  // not that of a run still going nor anything else.
  child = ::fork();
  if (child == 0) {
    fuzz::make_workdir();
    ::raise(SIGKILL);
  }
  ::waitpid(child, &status, 0);
  ASSERT_EQ(folders().size(), 1u);
  const std::string running = "pricedesk-fuzz-" + std::to_string(::getppid()) + "-abcdef";
  fs::create_directories(dir() + "/tmp/" + running + "/inside");
  fs::create_directory(dir() + "/tmp/someone-elses");
  std::string mine = fuzz::make_workdir();
  EXPECT_EQ(folders(), (std::set<std::string>{fs::path(mine).filename(), running,
                                              "someone-elses"}));
}

}  // namespace
}  // namespace pricedesk::test
