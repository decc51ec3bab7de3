// The configuration file reader, the colour scheme and the one line reader
// of every data file.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"

namespace pricedesk {

// Start value of the running key of scrambled lines; it decreases by one
// per byte.  Every scrambled data file is made with it.
constexpr uint8_t kScrambleKeyStart = 0xE7;

// Reads one line of a data file (see the conventions of the data files):
// at most n-1 bytes, scrambled lines unscrambled, "*eof" ends the data.
char* fgetl(char* str, int16_t n, DosFile* fp);

// Where the line fgetl returned last came from, for data diagnostics.
struct LastLine {
  DosFile* file = nullptr;
  long pos = 0;  // byte position where that line starts
};
inline LastLine fgetl_last;

// Opens the display, chooses the attributes, reads the configuration file
// and, when it holds no owner name, runs the owner-name dialog.
void init();

}  // namespace pricedesk
