// Starting a server program for a benchmark and reading the port it names
// on its first line ("... listening on ADDR:PORT"); stopping it with SIGTERM.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace pricedesk::bench {

// args as an argv for posix_spawn, pointing into args.
inline std::vector<char*> argv_of(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class SpawnedServer {
 public:
  explicit SpawnedServer(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<char*> argv = argv_of(args);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addclose(&files, out[0]);
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256];
    if (pid_ > 0 && lines && std::fgets(line, sizeof line, lines)) {
      std::string text(line);
      size_t colon = text.rfind(':');
      if (text.find("listening on") != std::string::npos && colon != std::string::npos)
        port_ = std::atoi(text.c_str() + colon + 1);
    }
    if (lines) std::fclose(lines);
  }
  ~SpawnedServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  SpawnedServer(const SpawnedServer&) = delete;
  SpawnedServer& operator=(const SpawnedServer&) = delete;

  int port() const { return port_; }  // 0: it did not start
  pid_t pid() const { return pid_; }
  // The processes it started, its workers.
  std::vector<std::string> children() const {
    std::vector<std::string> pids;
    FILE* list = std::fopen(("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children").c_str(), "r");
    for (long pid; list && std::fscanf(list, "%ld", &pid) == 1;) pids.push_back(std::to_string(pid));
    if (list) std::fclose(list);
    return pids;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace pricedesk::bench
