// Running one command of the tool the way main does: what it writes is made
// safe for a terminal, and nothing it throws gets past.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "lib/commands.h"

namespace pricedesk::tools {

// Runs the named command (one command_help knows) with args.  Every byte of
// its messages and reports that is not printable ASCII (newline and tab
// aside) reaches out and err as \xNN, so a data file or an argument cannot
// drive the user's terminal; a document on out (the price summary of quote
// as the printer gets it, JSON) is written as it is.  An exception becomes
// a message on err and status 2.
int run_command(const std::string& command, const Args& args, FILE* out, FILE* err);

// What run_command does around a command, for a program that runs one
// command of its own (the server program): run gets the safe streams.
using CommandRun = std::function<int(FILE* out, FILE* err)>;
int run_guarded(const std::string& command, const Args& args, const CommandRun& run, FILE* out, FILE* err);

// A stream that writes to `to` with every byte that is not printable ASCII,
// newline or tab written as \xNN.  Closing it flushes to `to` and leaves
// `to` open.
FILE* escaping_stream(FILE* to);

}  // namespace pricedesk::tools
