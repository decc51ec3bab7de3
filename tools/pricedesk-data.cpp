// pricedesk-data: the data publisher's tool.  The commands live in
// tools/lib, so that the tests run them as they are.
#include <algorithm>
#include <cstdio>
#include <string>

#include "lib/commands.h"

using namespace pricedesk::tools;

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::fputs(command_help(""), argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string command = argv[1];
  Args args(argv + 2, argv + argc);
  const char* help = command_help(command);
  if (!help) {
    std::fprintf(stderr, "pricedesk-data: unknown command %s (see --help)\n", command.c_str());
    return 2;
  }
  if (wants_help(args)) {
    std::fputs(help, stdout);
    return 0;
  }
  if (command == "check") return run_check(args, stdout, stderr);
  if (command == "scramble") return run_scramble(args, stdout, stderr);
  if (command == "unscramble") return run_unscramble(args, stdout, stderr);
  if (command == "index") return run_index(args, stdout, stderr);
  if (command == "quotes") return run_quotes(args, stdout, stderr);
  if (command == "deal") return run_deal(args, stdout, stderr);
  if (command == "export") return run_export(args, stdout, stderr);
  if (command == "diff") return run_diff(args, stdout, stderr);
  if (command == "serve") return run_serve(args, stdout, stderr);
  if (command == "lint") return run_lint(args, stdout, stderr);
  if (std::find(args.begin(), args.end(), "--batch") != args.end())
    return run_quote_batch(args, stdin, stdout, stderr);
  return run_quote(args, stdout, stderr);
}
