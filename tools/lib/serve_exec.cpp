// The HTTP server is a program of its own, so that this tool links no HTTP
// library (and none of the TLS start-up that comes with it) and keeps the
// static C++ runtime that makes a quote call cheap.  The server program is
// looked for only beside this executable: never on PATH, never by a name
// that came from outside.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/commands.h"

namespace pricedesk::tools {

namespace {

constexpr const char* kServeProgram = "pricedesk-data-serve";

// The folder of the running executable, from /proc/self/exe; empty when
// the link cannot be read.
std::string own_directory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace

int exec_serve_program(const Args& args, FILE* err) {
  std::string dir = own_directory();
  if (dir.empty()) {
    std::fprintf(err, "pricedesk-data serve: cannot find this program's own folder (/proc/self/exe)\n");
    return 2;
  }
  std::string program = dir + "/" + kServeProgram;
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv(program.c_str(), argv.data());
  int why = errno;
  if (why == ENOENT)
    std::fprintf(err, "pricedesk-data serve: %s is missing; it is built beside pricedesk-data\n",
                 program.c_str());
  else
    std::fprintf(err, "pricedesk-data serve: cannot run %s: %s\n", program.c_str(), std::strerror(why));
  return 2;
}

}  // namespace pricedesk::tools
