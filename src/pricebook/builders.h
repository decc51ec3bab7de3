// Builders of style and option records from their lines, and the code
// helpers shared with the second pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "pricebook/fields.h"
#include "pricebook/pricebook.h"

namespace pricedesk {

// Both build into bk.base, reading the line in place.  bldsentry returns
// 2 (and bldoentry 0) when the record table is full.
// A style line (code;invoice;list;text) becomes the next style record:
// 0 when built, 1 when the line has too few fields.  approximate: the
// model's invoice prices are marked approximate ('*').
int16_t bldsentry(PriceBookState& bk, const DataLine& line, bool approximate);
// An option line (code;status;invoice;list;text, or a universal "#n" line)
// becomes the next record: returns the record count, 0 when not built, or
// bldoptline's refusal.
int16_t bldoentry(PriceBookState& bk, const DataLine& line);
// Writes a universal option line "#n;status;invoice;list" into out
// (kStyleLineSize bytes) as an option line; 0 when done, 1-3 when its
// number or fields are refused.
int16_t bldoptline(const DataLine& line, char* out);
// The invoice/list ratio: tenths of a percent (high 0) or whole percent
// (high 1); the model's percentage for a zero invoice, 100 for 0/0 and -1
// for a list price of 0.  Reads bk.base->percent.
int16_t percent(const PriceBookState& bk, int16_t high, int32_t cost, int32_t list);
// The code of a field as records store it: leading blanks skipped, up to 7
// characters up to a blank, padded with spaces into out (8 bytes).  Returns 0.
int16_t bldid(const char* in, char* out);
// bldid of a field's text, read in place.
void field_id(const Field& f, char* out);
// The code of a field as field_id gives it, as the word CodeIndex keys on
// (the seven characters, then a zero byte).
inline uint64_t field_code_word(const Field& f) {
  const char* p = f.p;
  const char* end = f.p + f.n;
  while (p < end && *p == ' ') ++p;
  const size_t n = std::min<size_t>(static_cast<size_t>(end - p), 7);
  constexpr uint64_t kSpaces = 0x0020202020202020ull;  // seven, then the zero
  if (f.stop && f.stop - p >= 8) {
    // The code's bytes up to a blank, at most n of them, in one word: the
    // blanks' bytes become zero, the lowest zero byte is flagged exactly,
    // and the bytes below it are kept.
    const uint64_t w = load_word(p), x = w ^ 0x2020202020202020ull;
    const uint64_t blanks = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
    const uint64_t keep = (((blanks & (0 - blanks)) >> 7) - 1) & ((uint64_t{1} << (8 * n)) - 1);
    return (w & keep) | (kSpaces & ~keep);
  }
  char id[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
  for (size_t i = 0; i < n && p[i] != ' '; ++i) id[i] = p[i];
  uint64_t word;
  std::memcpy(&word, id, sizeof word);
  return word;
}
// What find_field_code answers for a code its index does not hold.
int16_t find_unindexed_code(const PriceBookState& bk, uint64_t word);
// findopt(bk, id, 0) for a code as field_code_word gives it, and for the
// code of a field, read in place.  Inline: the second pass looks up every
// code a relation or price change names.
[[gnu::always_inline]] inline int16_t find_code_word(const PriceBookState& bk, uint64_t word) {
  if ((word & 0xFF) != ' ' && bk.base && bk.codes) {
    int16_t found = bk.codes->find_word(*bk.base, word);
    if (found >= 0) return found;
  }
  return find_unindexed_code(bk, word);
}
[[gnu::always_inline]] inline int16_t find_field_code(const PriceBookState& bk, const Field& f) {
  return find_code_word(bk, field_code_word(f));
}
// The first record of bk.base whose code starts with id, or -1 (reported
// with debug on unless expected is set).
int16_t findopt(const PriceBookState& bk, const char* id, int16_t expected);

// The unit of a style line's ratio, as `percent(0, ...)` gave it.
// from_invoice says the ratio came from an invoice price (tenths of a
// percent); otherwise it is the model's percentage, whole percent unless it
// is above 200.
RatioUnit style_ratio_unit(int16_t ratio, bool from_invoice);

// True (and, with debug on, reported) when no record can be added after
// count records; line is the one refused.
bool records_full(int16_t count, std::string_view line);

}  // namespace pricedesk
