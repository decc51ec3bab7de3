// The price book: one model's styles, options and captions, the relations
// between them, the conditional price changes and the running totals; and
// the text stores its records point into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

namespace pricedesk {

constexpr int kMaxRecords = 200;
constexpr int kMaxRelations = 1000;
constexpr int kMaxPriceChanges = 130;
constexpr int kTextAreaSize = 6000;
constexpr int kTextAreaFirst = 256;  // model texts start here
constexpr int kHeadingAt = 1;        // the model's heading: 1..78 of the text area
constexpr int kUnivDataSize = 4000;
constexpr int kUnivSlots = 256;
constexpr int kInfoTableSize = 120;
constexpr uint8_t kNoRecord = 254;
// Offset 255 of the text area always holds a zero: the description index of
// an empty text, used for texts the area has no room left for.
constexpr int16_t kEmptyText = 255;
// Line buffer of the style file reader; the builders may rewrite a line in it.
constexpr int kStyleLineSize = 100;

struct option {
  int16_t ref;
  char id[8];
  int16_t descriptxr;
  int32_t cost;
  int32_t list;
  int32_t discost;
  int32_t dislist;
  char stat;
  char orgstat;
  int16_t refline;
  int16_t costper;
  int16_t iexr;
  int16_t iecnt;
  int16_t prxr;
  int16_t prcnt;
  char aprox;
};

struct iedata {
  char type;
  uint8_t ref;
};

struct pchange {
  char type;
  uint8_t ref;
  int16_t ocost;
  int16_t olist;
  uint8_t ref1;
  uint8_t ref2;
};

struct bigbuf {
  int16_t stylecnt;
  int16_t optcnt;
  int16_t linecnt;
  int16_t percent;
  int16_t orgshcost;
  int16_t orgshlist;
  int16_t shcost;
  int16_t shlist;
  int16_t headerxr;
  int16_t iecnt;
  int16_t pccnt;
  option options[kMaxRecords];
  iedata ie[kMaxRelations];
  pchange pchg[kMaxPriceChanges];
  int16_t selstyxr;
  int16_t seloptxr;
  int32_t optcost;
  int32_t optlist;
};

static_assert(std::is_trivially_copyable_v<bigbuf>, "a working copy is one block copy");
static_assert(std::is_standard_layout_v<bigbuf>);
static_assert(sizeof(option::id) == 8, "codes are compared as one 8-byte word");

// Records in use in a price book, never more than its record table holds.
inline int16_t records_in_use(const bigbuf& b) {
  return b.optcnt > kMaxRecords ? int16_t{kMaxRecords} : b.optcnt;
}

// A record's entries [first, first + count) of one of the price book's
// tables, cut to the table: a damaged file's index or count reaches no
// further than the table does.
template <class T, size_t N>
std::span<const T> table_entries(const T (&table)[N], int first, int count) {
  constexpr int kSize = static_cast<int>(N);
  if (first < 0 || count <= 0 || first >= kSize) return {};
  if (count > kSize - first) count = kSize - first;
  return {table + first, static_cast<size_t>(count)};
}

// The records' codes, hashed: the second pass looks up every code that a
// relation or price change names, up to 1130 of them, each of which would
// otherwise walk up to 200 records.  It answers as findopt does for a full
// seven-character code: the first record that carries it.
struct CodeIndex {
  static constexpr int kSlots = 512;  // a power of two, over twice kMaxRecords
  int16_t slot[kSlots];               // record index + 1; 0 is empty
  // Indexes the records in use of b; b's codes must not change while the
  // index is used.
  void build(const bigbuf& b);
  int16_t find(const bigbuf& b, const char* id) const;  // -1 when none
};

// The stores of one pricing run and the figures the readers keep between
// the two passes.  The blocks belong to the pricing driver, which allocates
// them at the start of a run and releases them at its end.
struct PriceBookState {
  bigbuf* base = nullptr;   // the working price book
  bigbuf* base2 = nullptr;  // the price book as the model was loaded
  char* stringpt = nullptr; // model text area, kTextAreaSize bytes
  int16_t stringxr = 0;
  char* univdata = nullptr; // universal texts, kUnivDataSize bytes
  char* univpt[kUnivSlots] = {};
  int16_t univdataflg = 0;
  int16_t infoxrtbl[kInfoTableSize] = {};
  // Where the first pass found the line of each information table entry.
  long infopos[kInfoTableSize] = {};
  int32_t stylefpt = 0;
  // Where the first pass found the line of each record, so that the second
  // pass gives every relation line to the record the first pass built.
  long recordpos[kMaxRecords] = {};
  // The first line the first pass refused for lack of room (-1: none): the
  // relation lines after it belong to no record.
  long fullpos = -1;
  // Relations the second pass left out because the price book's relation
  // table was full (universal references can outgrow it).
  int16_t ie_refused = 0;
  // While the second pass runs: the index of base's codes that findopt uses.
  const CodeIndex* codes = nullptr;

  // Owned storage behind the pointers above.
  std::unique_ptr<bigbuf> base_block, base2_block;
  std::unique_ptr<char[]> text_block, univ_block;
};
inline PriceBookState book;

// Allocates the two price books and the model text area, zero-filled.
// Returns false (and allocates nothing) when memory cannot be had.
bool alloc_pricebooks();
void release_pricebooks();
// Exchanges base and base2.
void swap_pricebooks();
// Copies the whole loaded price book over the working one.
void refresh_working_pricebook();
// Allocates / releases the universal text block and empties univpt.
bool alloc_univdata();
void release_univdata();

// Appends the first `limit` characters of text (less when it is shorter) to
// the model text area and returns its description index; kEmptyText when
// the area has no room for it.
int16_t addtext(const char* text, size_t limit);

// Resolves a description index to its text, or nullptr.
const char* datapt(int16_t xr);
// datapt, with nullptr turned into "".
const char* datatext(int16_t xr);
// The model's heading line, or an empty text before a model is read.
const char* model_heading();

}  // namespace pricedesk
