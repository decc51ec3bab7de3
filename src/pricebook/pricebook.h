// The price book: one model's styles, options and captions, the relations
// between them, the conditional price changes and the running totals; and
// the text stores its records point into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// One record of a price book: a style (the first stylecnt) or an option.
struct option {
  int16_t ref;         // 1-based record number, as the REL column shows it
  char id[8];          // code, 7 characters padded with spaces
  int16_t descriptxr;  // description: index into the text stores
  int32_t cost;        // invoice price as loaded (or set by a style's "$")
  int32_t list;        // list price as loaded
  int32_t discost;     // invoice price shown and totalled
  int32_t dislist;     // list price shown and totalled
  char stat;           // status now (status::)
  char orgstat;        // status the recomputation goes back to
  int16_t refline;     // who set the status: see kByHand
  int16_t costper;     // invoice/list ratio (RatioUnit), -1 without a list price
  int16_t iexr;        // first relation in bigbuf::ie
  int16_t iecnt;       // number of relations
  int16_t prxr;        // first price change in bigbuf::pchg
  int16_t prcnt;       // number of price changes
  char aprox;          // '*' when the price is approximate, else ' '
};

// The unit a record's ratio of invoice to list price (costper) is counted in.
enum class RatioUnit { Percent, TenthsOfPercent };

// The invoice price of list at ratio, rounded to whole dollars.  64 bits
// wide: each caller narrows it its own way.
int64_t invoice_at_ratio(int32_t list, int16_t ratio, RatioUnit unit);

// Record statuses (option::stat, orgstat).  The letters are the data
// files' own, so a style's relation line can set one by its type letter.
namespace status {
constexpr char kSelected = 'S';        // chosen by the user
constexpr char kSelectedWith = 's';    // brought in by a selected option
constexpr char kStandard = 'I';        // standard equipment of the style
constexpr char kIncluded = 'i';        // included in a selected option
constexpr char kOptional = 'O';        // may be chosen
constexpr char kOptionalWith = 'o';    // made choosable by a selected option
constexpr char kUnavailable = 'E';     // not available with this style
constexpr char kExcluded = 'e';        // excluded by a selected option
constexpr char kPackageOnly = 'p';     // available only in a package
constexpr char kDestination = 'D';     // the chosen destination charge
constexpr char kDestinationFree = 'd'; // a destination charge that may be chosen
constexpr char kCaption = 'C';         // a caption line, never priced
constexpr char kNote = 'c';            // a note line, not an option
constexpr char kHidden = 'P';          // a record never shown
}  // namespace status

// Selected or included: the vehicle has it.
constexpr bool is_present(char stat) {
  return stat == status::kSelected || stat == status::kSelectedWith ||
         stat == status::kStandard || stat == status::kIncluded;
}
// What optsel('A') may select.
constexpr bool is_selectable(char stat) {
  return stat == status::kOptionalWith || stat == status::kOptional ||
         stat == status::kDestinationFree;
}
// Set by another record's relation (its refline names that record).
constexpr bool is_set_by_relation(char stat) {
  return stat == status::kSelectedWith || stat == status::kIncluded ||
         stat == status::kExcluded || stat == status::kOptionalWith;
}
// Available but not on the vehicle: what a plain requirement finds missing.
constexpr bool is_unchosen(char stat) {
  return stat == status::kPackageOnly || stat == status::kOptional ||
         stat == status::kOptionalWith;
}
// A destination charge, chosen or not.
constexpr bool is_destination(char stat) {
  return stat == status::kDestination || stat == status::kDestinationFree;
}
// Drawn in the included colour on the options screen.
constexpr bool is_drawn_included(char stat) {
  return is_present(stat) || stat == status::kDestination;
}
// Relation types by which a style sets its records' statuses as loaded.
constexpr bool is_style_status(char type) {
  return type == status::kStandard || type == status::kOptional ||
         type == status::kUnavailable || type == status::kDestination ||
         type == status::kDestinationFree || type == status::kPackageOnly ||
         type == status::kCaption;
}

// option::refline: 0, or the 1-based index of the record whose relation
// set the status, or one of these marks.
// Set by hand (Alt-E/I/S, Alt-P): the recomputation leaves the record alone
// and its own relations stay quiet.
constexpr int16_t kByHand = 999;
// The subject of the include display's trial recomputation.
constexpr int16_t kOnTrial = 998;
// Selected and its requirements checked once already: not checked again.
constexpr int16_t kRequirementsKept = 990;
constexpr bool is_by_hand(int16_t refline) { return refline >= kByHand; }

// A relation of a record to another: the relation line's type letter
// (inclusion, exclusion, requirement, or a status a style sets) and target.
struct iedata {
  char type;
  uint8_t ref;  // target record index, kNoRecord when none
};

// A price change: '$' gives target ref the prices; '&' (all present) and
// '|' (any present) give the owner the prices when ref, ref1, ref2 are.
struct pchange {
  char type;
  uint8_t ref;    // kNoRecord when unused
  int16_t ocost;  // invoice price it gives
  int16_t olist;  // list price it gives
  uint8_t ref1;   // '&' / '|': the second and third records named
  uint8_t ref2;   // (kNoRecord when unused)
};

// One model's price book, one block so that a copy is one assignment.
struct bigbuf {
  int16_t stylecnt;   // styles: records [0, stylecnt)
  int16_t optcnt;     // records in use, styles included
  int16_t linecnt;    // not used
  int16_t percent;    // the model's invoice percentage ("%" line)
  int16_t orgshcost;  // destination charge as loaded
  int16_t orgshlist;
  int16_t shcost;     // destination charge in the totals
  int16_t shlist;
  int16_t headerxr;   // the model heading's text index
  int16_t iecnt;      // entries of ie in use
  int16_t pccnt;      // entries of pchg in use
  option options[kMaxRecords];
  iedata ie[kMaxRelations];
  pchange pchg[kMaxPriceChanges];
  int16_t selstyxr;   // the selected style
  int16_t seloptxr;   // the option under the list's highlight
  int32_t optcost;    // totals of the options in the vehicle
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
  // Indexes the records in use of b (or those of [from, to) only); b's
  // codes must not change while the index is used.
  void build(const bigbuf& b);
  void build(const bigbuf& b, int from, int to);
  // -1 when none.  Inline: the second pass asks for every code it reads.
  int16_t find(const bigbuf& b, const char* id) const { return find_word(b, code_word(id)); }
  // The same for a code as one word: its seven characters, the eighth byte 0.
  int16_t find_word(const bigbuf& b, uint64_t word) const {
    for (int at = code_slot(word); slot[at] != 0; at = (at + 1) & (kSlots - 1))
      if (code_word(b.options[slot[at] - 1].id) == word) return static_cast<int16_t>(slot[at] - 1);
    return -1;
  }

 private:
  // A code's seven characters as one word, and the slot its search starts at.
  static uint64_t code_word(const char* id) {
    uint64_t word = 0;
    std::memcpy(&word, id, 7);
    return word;
  }
  static int code_slot(uint64_t word) {
    return static_cast<int>((word * 0x9E3779B97F4A7C15ull) >> 55) & (kSlots - 1);
  }
};

// The stores of one pricing run and the figures the readers keep between
// the two passes.  The blocks belong to the pricing driver, which allocates
// them at the start of a run and releases them at its end.
struct PriceBookState {
  bigbuf* base = nullptr;   // the working price book
  bigbuf* base2 = nullptr;  // the price book as the model was loaded
  char* stringpt = nullptr; // model text area, kTextAreaSize bytes
  int16_t stringxr = 0;     // next free byte of the text area
  char* univdata = nullptr; // universal texts, kUnivDataSize bytes
  char* univpt[kUnivSlots] = {};  // universal text by number, nullptr: none
  int16_t univdataflg = 0;        // 1 once the universal file is loaded
  int16_t infoxrtbl[kInfoTableSize] = {};  // information lines' text indexes, 0-ended
  long infopos[kInfoTableSize] = {};  // where the first pass found each information line
  int32_t stylefpt = 0;     // where the second pass starts reading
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
  // The dealer's list-prices-only mode, taken from the l switch each time
  // a make file is read: invoice prices are then shown and printed blank.
  bool list_only = false;

  // Owned storage behind the pointers above.
  std::unique_ptr<bigbuf> base_block, base2_block;
  std::unique_ptr<char[]> text_block;
  // Shared by the copies of an engine: written only while the file loads.
  std::shared_ptr<char[]> univ_block;
};
// The screens' price books: the state of the screens' engine
// (selection/screenengine.h), which only the screen folders name.  The
// engine's code works on the price books it is given.
inline PriceBookState book;

// Allocates the two price books and the model text area, zero-filled.
// Returns false (and allocates nothing) when memory cannot be had.
bool alloc_pricebooks(PriceBookState& bk);
// Frees both price books and the text area; the pointers become nullptr.
void release_pricebooks(PriceBookState& bk);
// Exchanges base and base2.
void swap_pricebooks(PriceBookState& bk);
// Copies the whole loaded price book over the working one.
void refresh_working_pricebook(PriceBookState& bk);
// Allocates / releases the universal text block and empties univpt.
bool alloc_univdata(PriceBookState& bk);
void release_univdata(PriceBookState& bk);

// Appends the first `limit` characters of text (less when it is shorter) to
// the model text area and returns its description index; kEmptyText when
// the area has no room for it.
int16_t addtext(PriceBookState& bk, const char* text, size_t limit);
// The same for a text of `length` bytes that holds no zero and need not end
// in one (a field of a data line, read in place); a report of a full area
// shows all of it.
int16_t addtext(PriceBookState& bk, const char* text, size_t length, size_t limit);

// Resolves a description index to its text, or nullptr.
const char* datapt(const PriceBookState& bk, int16_t xr);
// datapt, with nullptr turned into "".
const char* datatext(const PriceBookState& bk, int16_t xr);
// The model's heading line, or an empty text before a model is read.
const char* model_heading(const PriceBookState& bk);

}  // namespace pricedesk
