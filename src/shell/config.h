// The configuration file reader and the one line reader of every data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dosfile.h"

namespace pricedesk {

// Start value of the running key of scrambled lines; it decreases by one
// per byte.  Every scrambled data file is made with it.
constexpr uint8_t kScrambleKeyStart = 0xE7;
// The longest line the configuration reader takes at once (fgetl's n): a
// longer line comes in pieces, each read as a line of its own.
constexpr int16_t kConfigLineLimit = 79;
// Scrambles n bytes in place with the running key; the same call
// unscrambles them.
void scramble_bytes(char* bytes, size_t n);

// Reads one line of a data file (see the conventions of the data files):
// at most n-1 bytes, scrambled lines unscrambled, "*eof" ends the data.
char* fgetl(char* str, int16_t n, DosFile* fp);

// Where the line fgetl returned last came from, for data diagnostics.
// The name is a copy: a report may come after the file has been closed,
// when `file` must no longer be followed.
struct LastLine {
  DosFile* file = nullptr;
  uint64_t serial = 0;  // the file's, which tells whether name is still its name
  std::string name;
  long pos = 0;  // byte position where that line starts
};
inline thread_local LastLine fgetl_last;  // each thread reads lines of its own

// Builds conffile from its built-in stem and the year suffix.
void build_conffile_name();

// What reading the configuration file found besides the values it stores.
struct ConfigScan {
  bool nouser = true;  // no owner line was taken
};
// Reads an open configuration file into config (the file stays open).
ConfigScan read_config(DosFile* fp);
// Builds conffile and reads that file into config.  False when it cannot
// be opened; config then lists no make files.  Either way the year then in
// force is kept as the configuration's year.
bool load_config(ConfigScan& scan);

// A file that carries the year could not be opened.  When the year in force
// is not the configuration's (changed on the model list), it goes back to
// it and a message names the missing file: true, and the caller tries
// again.  False, and nothing shown, when the year is the configuration's.
bool back_to_config_year(const char* missing);

// The decimal number at the start of text: leading blanks, an optional
// sign, digits up to the first other character; 0 when there is none.
// Which characters are blanks and what a number beyond 64 bits becomes
// differ between the readers of the configuration and of the data lines.
enum class LeadingBlanks { SpaceAndTab, AnyWhiteSpace };
enum class NumberOverflow { Wrap, Hold };  // Hold: stays at +-INT64_MAX
int64_t read_leading_number(const char* text, LeadingBlanks blanks, NumberOverflow overflow);

// The configuration's reading: space and tab are blanks, and it saturates
// instead of overflowing.
long leading_number(const char* text);

}  // namespace pricedesk
