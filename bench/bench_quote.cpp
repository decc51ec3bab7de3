// One `pricedesk-data quote` call, start to end, against a process that does
// nothing (/bin/true) and a C++ hello world linked the same way as ours:
//   bench_quote PRICEDESK-DATA HELLO DATA-FOLDER
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "measure.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the command with its output thrown away; false when it failed.
bool run_once(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Microseconds per call over a batch of calls; negative when one failed.
double micros_per_call(const std::vector<std::string>& argv, int calls) {
  auto start = Clock::now();
  for (int i = 0; i < calls; ++i)
    if (!run_once(argv)) return -1;
  std::chrono::duration<double, std::micro> d = Clock::now() - start;
  return d.count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_quote PRICEDESK-DATA HELLO DATA-FOLDER\n");
    return 2;
  }
  const std::vector<std::string> quote = {argv[1], "quote", argv[3], "--make-file", "1",
                                          "--make", "YARROW TRUCKS", "--model", "Fieldhand Pickup",
                                          "--style", "F1R", "--select", "PKG1", "--form", "2"};
  const std::vector<std::string> nothing = {"/bin/true"}, hello = {argv[2]};
  const int rounds = pricedesk::bench::rounds_wanted(9), calls = 40;
  std::vector<double> ours, floor, cxx;
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(micros_per_call(quote, calls));
    floor.push_back(micros_per_call(nothing, calls));
    cxx.push_back(micros_per_call(hello, calls));
    if (ours.back() < 0 || floor.back() < 0 || cxx.back() < 0) {
      std::fprintf(stderr, "bench_quote: a call failed\n");
      return 2;
    }
  }
  pricedesk::bench::Report report;
  report.figure("quote of the largest bundled model (Yarrow Fieldhand, F8 summary), per call", "us",
                ours, "/bin/true", floor, 2);
  report.figure("the same quote, per call", "us", ours, "C++ hello world linked like ours", cxx);
  return report.finish();
}
