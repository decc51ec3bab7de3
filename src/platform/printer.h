// The printer device "PRN".  A print job is a stdio stream: what is written
// to it is collected, "\n" becoming "\r\n", and closing the stream submits
// the job.  Where it goes is the environment setting PRICEDESK_PRINTER: a
// value starting with '|' is a command that gets the job on its standard
// input (default "|lpr"); any other value is a file the job is appended to.
// A job in which nothing was written is not submitted.
//
// Delivering a job never keeps the program more than a few seconds: a
// command that has read its whole job but is still running is left to
// finish on its own; one that does not read it in time is stopped and the
// job fails.  The command's output never reaches the terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace pricedesk {

// Opens a print job.  Returns nullptr when the printer cannot be reached
// (the file cannot be opened for appending, the command cannot be found).
FILE* prn_open();
// Ends the job and submits it.  Returns 0 on success, EOF when the job could
// not be delivered (the caller then tells the user "No printer or print error.").
int prn_close(FILE* job);
// A print job's owner for the screens that wait for keys while a job is
// open: a job left behind (by an exception) is ended; a job with nothing
// written in it is not submitted.  release() hands it to prn_close.
struct PrintJobCloser {
  void operator()(FILE* job) const { prn_close(job); }
};
using PrintJobOwner = std::unique_ptr<FILE, PrintJobCloser>;
// Why the last job failed, for diagnostics: the printer command's first
// line of output, or the system's reason; empty after a job that went out.
std::string prn_last_error();
// How long delivering one job may take (a few seconds unless changed);
// returns the limit it replaces.
std::chrono::milliseconds prn_set_wait_limit(std::chrono::milliseconds limit);
// The destination in force, for messages and the README ("|lpr" by default).
std::string prn_destination();
// The wait limit and the last error as at start; commands still running
// stay known, to be reaped once they end.
void prn_reset();

}  // namespace pricedesk
