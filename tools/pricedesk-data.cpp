// pricedesk-data: the data publisher's tool.  The commands live in
// tools/lib, so that the tests run them as they are.
#include <cstdio>
#include <exception>
#include <string>

#include "lib/commands.h"
#include "lib/dispatch.h"

using namespace pricedesk::tools;

namespace {

int run_tool(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(command_help(""), stderr);
    return 2;
  }
  if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")
    return write_help(command_help(""), stdout, stderr, 0);
  std::string command = argv[1];
  Args args(argv + 2, argv + argc);
  const char* help = command_help(command);
  if (!help) {
    FILE* err = escaping_stream(stderr);
    std::fprintf(err ? err : stderr, "pricedesk-data: unknown command %s (see --help)\n",
                 command.c_str());
    if (err) std::fclose(err);
    return 2;
  }
  if (wants_help(args)) return write_help(help, stdout, stderr, 0);
  return close_output(stdout, stderr, run_command(command, args, stdout, stderr));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run_tool(argc, argv);
  } catch (...) {
    // Only the arguments' own copies can fail here, for want of memory.
    std::fputs("pricedesk-data: out of memory\n", stderr);
    return 2;
  }
}
