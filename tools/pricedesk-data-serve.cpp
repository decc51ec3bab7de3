// pricedesk-data-serve: the data tool's HTTP server, a program of its own so
// that only it links the HTTP library.  `pricedesk-data serve` runs it.
#include <cstdio>
#include <string>

#include "lib/commands.h"
#include "lib/dispatch.h"
#include "lib/serve.h"

using namespace pricedesk::tools;

int main(int argc, char** argv) {
  try {
    Args args(argv + 1, argv + argc);
    if (wants_help(args)) {
      std::fputs(command_help("serve"), stdout);
      return 0;
    }
    return run_guarded(
        "serve", args, [&](FILE* out, FILE* err) { return run_serve(args, out, err); }, stdout, stderr);
  } catch (...) {
    // Only the arguments' own copies can fail here, for want of memory.
    std::fputs("pricedesk-data serve: out of memory\n", stderr);
    return 2;
  }
}
