// The commands of the data publisher's tool.  Each takes its arguments
// (without the command name), writes its results to out and its problems
// to err, and returns the exit status.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pricedesk::tools {

using Args = std::vector<std::string>;

// The tool's one convention for a step that can fail: nullopt when it was
// done, else why not, in words that go to the user after the command's
// name or the place concerned (see docs/NOTICES.md).
using Problem = std::optional<std::string>;

int run_check(const Args& args, FILE* out, FILE* err);
int run_scramble(const Args& args, FILE* out, FILE* err);
int run_unscramble(const Args& args, FILE* out, FILE* err);
int run_index(const Args& args, FILE* out, FILE* err);
int run_quote(const Args& args, FILE* out, FILE* err);
int run_quotes(const Args& args, FILE* out, FILE* err);

// The help text of a command ("" for the tool itself), or nullptr.
const char* command_help(const std::string& command);

// True when args ask for help ("--help" or "-h" anywhere).
bool wants_help(const Args& args);

}  // namespace pricedesk::tools
