// The configuration file reader and the one line reader of every data file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dosfile.h"
#include "shell/state.h"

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

// One data line as fgetl would leave it in its buffer, read in place where
// it can be.  A reader looks at the string fgetl gives: lead is its first
// character (0 for an empty one), text the part of it before a newline, and
// whole() all of it less a final newline.  The two differ only for a
// scrambled line whose bytes unscramble to a newline: what ends a field
// there does not end a number read through white space.
struct DataLine {
  std::string_view text;
  const char* stop = nullptr;  // the end of whole()
  char lead = 0;
  // Sixteen bytes past text may be read (the rest of the file's bytes, their
  // padding, or a reader's buffer with room for them), so that a search may
  // take them sixteen at a time.
  bool padded = false;
  std::string_view whole() const { return {text.data(), static_cast<size_t>(stop - text.data())}; }
  // The line of a string as fgetl would have given it.
  static DataLine of(const char* s);
};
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

// The lines of one data file as fgetl(str, n, fp) would give them one after
// the other, read in place where they can be: a line's bytes are a view of
// the file's (valid while it is open and until the next line is read), or
// put together in a buffer of the reader's own.  The usual line costs the
// search for its newline and no more; fgetl_last follows as with fgetl.
class DataLines {
 public:
  static constexpr int16_t kLongest = 128;  // the largest n
  DataLines(DosFile* fp, int16_t n)
      : fp_(fp), room_(n > 0 ? static_cast<size_t>(std::min(n, kLongest) - 1) : 0), last_(fgetl_last) {
    if (fp_) take_stretch();
  }
  // False where fgetl returns nullptr.  Inline, and written for the usual
  // line alone: every data line of a model comes this way, twice.
  [[gnu::always_inline]] bool next(DataLine& line) {
    const size_t at = static_cast<size_t>(fp_ ? fp_->pos : 0);
    // A line within the plain stretch, its newline within room bytes.
    const char* from = bytes_ + at;
    const char* nl = at < until_ && at >= from_ ? find_newline(from, std::min(until_ - at, room_)) : nullptr;
    if (!nl || ctrlz_) return next_unusual(line);
    const size_t length = static_cast<size_t>(nl - from) - (nl > from && nl[-1] == '\r' ? 1 : 0);
    fp_->pos = static_cast<long>(nl - bytes_ + 1);
    start_ = static_cast<long>(at);
    if (last_.file != fp_ || last_.serial != fp_->serial) name_the_file();
    last_.pos = start_;
    line.text = std::string_view(from, length);
    line.stop = from + length;
    line.lead = length == 0 ? '\n' : *from;
    line.padded = true;
    // A scrambled line, or the end marker.
    if (static_cast<unsigned char>(line.lead) >= 128 || line.lead == '*') return finish(line, DosLine{line.text, true});
    return true;
  }
  // Where the line last given starts (a raw byte offset).
  long start() const { return start_; }

 private:
  // The plain stretch the reading position is in (none: an empty one).
  void take_stretch();
  void name_the_file();
  bool next_unusual(DataLine& line);
  bool finish(DataLine& line, const DosLine& read);

  DosFile* fp_;
  size_t room_;
  LastLine& last_;
  const char* bytes_ = "";
  size_t from_ = 0, until_ = 0;
  bool ctrlz_ = true;  // not reading: every line goes the long way
  long start_ = 0;
  char scratch_[kLongest + FileBytes::kPadding];
};

// Builds cfg.conffile from its built-in stem and the year suffix.
void build_conffile_name(Config& cfg);

// What reading the configuration file found besides the values it stores.
struct ConfigScan {
  bool nouser = true;  // no owner line was taken
};
// Reads an open configuration file into cfg (the file stays open).
ConfigScan read_config(Config& cfg, DosFile* fp);
// Builds conffile and reads that file into cfg.  False when it cannot
// be opened; cfg then lists no make files.  Either way the year then in
// force is kept as the configuration's year.
bool load_config(Config& cfg, ConfigScan& scan);

// A file that carries the year could not be opened.  When the year in force
// is not the configuration's (changed on the model list), it goes back to
// it and a message names the missing file: true, and the caller tries
// again.  False, and nothing shown, when the year is the configuration's.
bool back_to_config_year(Config& cfg, const char* missing);

// The decimal number at the start of text: leading blanks, an optional
// sign, digits up to the first other character; 0 when there is none.
// Which characters are blanks and what a number beyond 64 bits becomes
// differ between the readers of the configuration and of the data lines.
// The number ends at end at the latest (nullptr: at the terminating zero).
// Inline: the data lines' readers parse every figure of a file with it.
enum class LeadingBlanks { SpaceAndTab, AnyWhiteSpace };
enum class NumberOverflow { Wrap, Hold };  // Hold: stays at +-INT64_MAX
inline int64_t read_leading_number(const char* text, const char* end, LeadingBlanks blanks,
                                   NumberOverflow overflow) {
  constexpr uint64_t kHeld = INT64_MAX;
  const bool any_white = blanks == LeadingBlanks::AnyWhiteSpace;
  const char* p = text;
  while (p != end && (*p == ' ' || *p == '\t' || (any_white && *p >= '\n' && *p <= '\r'))) ++p;
  bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  uint64_t value = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (overflow == NumberOverflow::Hold && value > (kHeld - digit) / 10)
      return negative ? -INT64_MAX : INT64_MAX;
    value = value * 10 + digit;
  }
  if (negative) value = 0 - value;
  return static_cast<int64_t>(value);
}
inline int64_t read_leading_number(const char* text, LeadingBlanks blanks, NumberOverflow overflow) {
  return read_leading_number(text, nullptr, blanks, overflow);
}

// The configuration's reading: space and tab are blanks, and it saturates
// instead of overflowing.
long leading_number(const char* text);

}  // namespace pricedesk
