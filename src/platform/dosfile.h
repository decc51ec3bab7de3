// Data files as published for DOS: names that may carry upper case and
// backslashes, text-mode reading (carriage returns dropped, Ctrl-Z ends the
// file) and positions that are raw byte offsets of the file.
#pragma once

#include <cstdio>
#include <string>

namespace pricedesk {

struct DosFile {
  FILE* fp = nullptr;
  bool ctrlz = false;  // a Ctrl-Z was met: the file has ended
  std::string name;    // as given to dos_open, for diagnostics
};

// The name as it is to be opened: backslashes become '/', and when the exact
// path does not exist, a path whose components differ only in case is used.
std::string dos_resolve(const char* name);

// mode "r" reads text; "a"/"w" etc. are passed to fopen after name resolution.
DosFile* dos_open(const char* name, const char* mode);
void dos_close(DosFile* file);
// fgets in DOS text mode: at most n-1 bytes, stops after '\n', drops '\r',
// Ctrl-Z ends the file.  Returns nullptr when nothing could be read.
char* dos_gets(char* buffer, int n, DosFile* file);
long dos_tell(DosFile* file);
int dos_seek(DosFile* file, long position);  // 0 on success

}  // namespace pricedesk
