// The fuzz targets' working folder and file copies, kept free of libFuzzer
// so that the tests can run them too.
#pragma once

#include <string>

namespace pricedesk::fuzz {

// Makes a fresh working folder for this process in the temporary folder
// ($TMPDIR, else /tmp) and returns its path.  The folders that earlier
// processes of the harness left there (a crash, a timeout, a kill) are
// removed first, those of processes still running kept; this process's
// own folder goes when it ends normally.
std::string make_workdir();

// Copies the file from to `to`, replacing it.  A signal that interrupts a
// read or a write (libFuzzer's timer lands at any moment) does not end the
// copy.  False when the copy could not be made.
bool copy_file_retrying(const std::string& from, const std::string& to);

}  // namespace pricedesk::fuzz
