// Reading the fields of a data line: ";"-separated fields, numbers in the
// manner of atoi/atol, status and code letters.  Shared by the style file
// reader, the line builders and the catalogue's file readers.  A line is
// read in place (shell/config.h's DataLine): its fields are views of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "shell/config.h"

namespace pricedesk {

// A line as handed over by fgetl ends at its newline or its terminating zero.
const char* line_end(const char* line);

// One field of a line: [p, p + n), ended says whether a ";" closed it.  A
// field a FieldReader gives holds no zero byte and no newline: the line
// ends at the first of them.  A number read from the field may run on over
// white space up to stop, the end of the line as a string (nullptr: its
// terminating zero), as atoi would on the line fgetl gave.
struct Field {
  const char* p = "";
  size_t n = 0;
  bool ended = false;
  const char* stop = nullptr;
};

// Eight bytes at p as one word, the first in the low byte: a code is taken
// a word at a time where its line has eight bytes left.
inline uint64_t load_word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Walks the fields of one line.  The line's ";" are found sixteen bytes at
// a time: up to its end where the line may be read past it (see DataLine),
// else where sixteen are left in it, one byte at a time after that.
class FieldReader {
 public:
  explicit FieldReader(const DataLine& line) : FieldReader(line, line.text.data()) {}
  // From `from` on, a place within line.text.
  FieldReader(const DataLine& line, const char* from)
      : at_(from), next_(from), end_(line.text.data() + line.text.size()), stop_(line.stop), padded_(line.padded) {}
  // Inline: the readers split every data line into its fields.
  Field next() {
    const char* e = next_separator();
    Field f{at_, static_cast<size_t>(e - at_), e < end_, stop_};
    at_ = f.ended ? e + 1 : e;
    return f;
  }
  const char* rest() const { return at_; }

 private:
  const char* next_separator() {
    for (;;) {
      if (found_) {
        const char* e = block_ + __builtin_ctz(found_);
        found_ &= found_ - 1;
        return e;
      }
      if (next_ >= end_) return end_;
      const size_t left = static_cast<size_t>(end_ - next_);
      if (left < 16 && !padded_) break;
      block_ = next_;
      found_ = separators_in_block(next_);
      if (left < 16) found_ &= (1u << left) - 1;
      next_ += 16;
    }
    const char* e = next_;
    while (e < end_ && *e != ';') ++e;
    next_ = e < end_ ? e + 1 : e;
    return e;
  }
  // The ";" among the 16 bytes at p, one bit each, the first lowest.
  static unsigned separators_in_block(const char* p) {
#ifdef __SSE2__
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(';'))));
#else
    unsigned bits = 0;
    for (unsigned i = 0; i < 16; ++i) bits |= (p[i] == ';' ? 1u : 0u) << i;
    return bits;
#endif
  }

  const char* at_;
  const char* next_;  // where the search for ";" goes on
  const char* end_;
  const char* stop_;
  bool padded_;
  const char* block_ = nullptr;  // the block whose ";" not yet given are in found_
  unsigned found_ = 0;
};

// atoi/atol without their undefined overflow: leading white space, an
// optional sign, digits up to the first other character; no digits gives
// 0.  The value wraps instead of overflowing, so that casting it to the
// width of a field gives what a narrower atoi would have given.
inline int64_t data_number(const char* s, const char* stop = nullptr) {
  return read_leading_number(s, stop, LeadingBlanks::AnyWhiteSpace, NumberOverflow::Wrap);
}
// The number as written, for range checks (a universal number, say): like
// data_number, but a number beyond 64 bits is held at the limit instead of
// wrapping round to a small one.
inline int64_t data_number_held(const char* s, const char* stop = nullptr) {
  return read_leading_number(s, stop, LeadingBlanks::AnyWhiteSpace, NumberOverflow::Hold);
}
inline int16_t data_int16(const char* s) { return static_cast<int16_t>(data_number(s)); }
inline int32_t data_int32(const char* s) { return static_cast<int32_t>(data_number(s)); }
// The number a field starts with, read in place.
inline int16_t field_int16(const Field& f) { return static_cast<int16_t>(data_number(f.p, f.stop)); }
inline int32_t field_int32(const Field& f) { return static_cast<int32_t>(data_number(f.p, f.stop)); }
// The number that starts at `at` of line.
inline int64_t line_number_held(const DataLine& line, const char* at) { return data_number_held(at, line.stop); }
inline int16_t line_int16(const DataLine& line, const char* at) {
  return static_cast<int16_t>(data_number(at, line.stop));
}

// The first character of the field that is not a space, looking at no more
// than its first `look` characters; a space when there is none.
inline char field_letter(const Field& f, size_t look) {
  for (size_t i = 0; i < f.n && i < look; ++i)
    if (f.p[i] != ' ') return f.p[i];
  return ' ';
}
// True when the field is empty or holds only spaces.
inline bool field_blank(const Field& f) {
  for (size_t i = 0; i < f.n; ++i)
    if (f.p[i] != ' ') return false;
  return true;
}
// Copies at most `limit` characters of the field into out (limit + 1 bytes),
// stopping at a zero byte, and terminates it.  Returns the length copied.
size_t field_copy(const Field& f, char* out, size_t limit);

// A debug diagnostic about one data line: the line is shown without its
// newline and cut to what the message box can show, on the box's second
// line, or on its first when line_first is set.
int16_t debugline(const char* message, std::string_view line, bool line_first = false);
inline int16_t debugline(const char* message, const char* line, bool line_first = false) {
  return debugline(message, std::string_view(line, static_cast<size_t>(line_end(line) - line)), line_first);
}
// True when a table already holds `capacity` entries: the line is not
// taken, and with the debug switch the message tells so.
bool table_full(int count, int capacity, const char* message, std::string_view line);

}  // namespace pricedesk
