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

// Every write to out and err is checked: when one fails or is short (a
// full disk, a closed descriptor), the command's status is 2, nothing more
// is written to that stream, and a failure on out is told on err with its
// reason.  When out is a regular file, what the run wrote to it is cut off
// again, so that the file is left as it was before the run and never holds
// part of a document.

// The final flush and close of out, standard output as the tool ends: the
// status, or 2 with the reason on err when they fail.  A failure a command's
// run already told (out's error flag is set) is not told again.
int close_output(FILE* out, FILE* err, int status);
// Writes a help text to out and closes it as close_output does.
int write_help(const char* text, FILE* out, FILE* err, int status);

// A stream that writes to `to` with every byte that is not printable ASCII,
// newline or tab written as \xNN, each write reaching `to` at once.
// Closing it leaves `to` open.
FILE* escaping_stream(FILE* to);

}  // namespace pricedesk::tools
