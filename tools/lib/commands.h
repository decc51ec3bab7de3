// The commands of the data publisher's tool.  Each takes its arguments
// (without the command name), writes its results to out and its problems
// to err, and returns the exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shell/problem.h"

namespace pricedesk::tools {

using Args = std::vector<std::string>;

// A step that can fail returns Problem (shell/problem.h): its words go to
// the user after the command's name or the place concerned.

int run_check(const Args& args, FILE* out, FILE* err);
int run_scramble(const Args& args, FILE* out, FILE* err);
int run_unscramble(const Args& args, FILE* out, FILE* err);
int run_index(const Args& args, FILE* out, FILE* err);
int run_quote(const Args& args, FILE* out, FILE* err);
int run_export(const Args& args, FILE* out, FILE* err);
int run_diff(const Args& args, FILE* out, FILE* err);
// serve: runs pricedesk-data-serve, the program beside this one's own
// executable, with args; returns only when it cannot be run.
int exec_serve_program(const Args& args, FILE* err);
int run_lint(const Args& args, FILE* out, FILE* err);
int run_explain(const Args& args, FILE* out, FILE* err);
// quote --batch: requests read from in.
int run_quote_batch(const Args& args, FILE* in, FILE* out, FILE* err);
int run_deal(const Args& args, FILE* out, FILE* err);
int run_quotes(const Args& args, FILE* out, FILE* err);
int run_users(const Args& args, FILE* out, FILE* err);
// The quote store as --store names it (empty: DIR's, as quotes finds it),
// a file's path made absolute.
std::string quote_store_location(const std::string& store, const std::string& dir);

// The help text of a command ("" for the tool itself), or nullptr.
const char* command_help(const std::string& command);

// True when args ask for help ("--help" or "-h" anywhere).
bool wants_help(const Args& args);

// Every command's rule for its arguments: an argument starting with '-' is
// an option, one the command does not know is refused, and so is an
// argument beyond those the command takes; nothing is done then.  Prints
// "pricedesk-data COMMAND: WHAT (see --help)" and returns exit status 2.
int usage_error(FILE* err, const char* command, const std::string& what);
// What usage_error says of an argument a command does not take: "unknown
// option A" when it starts with '-', else "unexpected argument A".
std::string argument_not_taken(const std::string& a);

}  // namespace pricedesk::tools
