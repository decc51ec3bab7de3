// Running a program from a benchmark, its output thrown away, with what it
// cost: the wall time and the child's own resource use.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace pricedesk::bench {

struct ChildRun {
  bool ok = false;     // started and exited with status 0
  double wall_us = 0;  // from the spawn to its end
  rusage usage{};      // the child's: CPU times, peak resident memory (ru_maxrss, kB)
};

inline ChildRun run_discarding_output(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  run.ok = rc == 0 && wait4(pid, &status, 0, &run.usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.wall_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace pricedesk::bench
