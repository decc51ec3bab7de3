/*
 * Holds the storage of a pricing run and turns the text indexes in its records back into text.
 * After alloc_pricebooks, addtext packs model texts one behind another from offset 256, and datapt
 * reads an index above 254 from that area and a lower positive one from the universal texts.
 * CodeIndex finds records by code.
 */
#include "pricebook/pricebook.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "pricebook/fields.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

bool alloc_pricebooks(PriceBookState& bk) {
  release_pricebooks(bk);
  bk.base_block.reset(new (std::nothrow) bigbuf{});
  bk.base2_block.reset(new (std::nothrow) bigbuf{});
  // The zero fill makes offset 255 an empty text and leaves the heading empty until one is
  // written.
  bk.text_block.reset(new (std::nothrow) char[kTextAreaSize]());
  if (!bk.base_block || !bk.base2_block || !bk.text_block) {
    release_pricebooks(bk);
    return false;
  }
  bk.base = bk.base_block.get();
  bk.base2 = bk.base2_block.get();
  bk.stringpt = bk.text_block.get();
  bk.stringxr = kTextAreaFirst;
  return true;
}

void release_pricebooks(PriceBookState& bk) {
  bk.base = bk.base2 = nullptr;
  bk.stringpt = nullptr;
  bk.base_block.reset();
  bk.base2_block.reset();
  bk.text_block.reset();
}

// Only the raw pointers change places; each block stays with its owner, so a release still frees
// both.
void swap_pricebooks(PriceBookState& bk) { std::swap(bk.base, bk.base2); }

void refresh_working_pricebook(PriceBookState& bk) {
  if (bk.base && bk.base2) *bk.base = *bk.base2;
}

bool alloc_univdata(PriceBookState& bk) {
  release_univdata(bk);
  bk.univ_block.reset(new (std::nothrow) char[kUnivDataSize]());
  if (!bk.univ_block) return false;
  bk.univdata = bk.univ_block.get();
  return true;
}

void release_univdata(PriceBookState& bk) {
  bk.univdata = nullptr;
  bk.univ_block.reset();
  // The entries must not outlast this state's hold on the block, even if a copy still shares it.
  std::memset(bk.univpt, 0, sizeof bk.univpt);
  bk.univdataflg = 0;
}

// The added halves round to the nearest dollar: list 1234 at 875 tenths gives 10798 tenths of a
// dollar, then 1080.
int64_t invoice_at_ratio(int32_t list, int16_t ratio, RatioUnit unit) {
  int64_t cost = (static_cast<int64_t>(list) * ratio + 50) / 100;
  if (unit == RatioUnit::TenthsOfPercent) cost = (cost + 5) / 10;
  return cost;
}

namespace {

// Whether the text area has room for n more bytes and their zero.
bool text_area_has_room(PriceBookState& bk, size_t n) {
  // Offsets below 256 stay reserved for the heading and the empty text. At stringxr 5990, nine
  // characters and their zero just fit; ten do not.
  if (bk.stringxr < kTextAreaFirst) bk.stringxr = kTextAreaFirst;
  return static_cast<size_t>(bk.stringxr) + n + 1 <= static_cast<size_t>(kTextAreaSize);
}

int16_t append_text(PriceBookState& bk, const char* text, size_t n) {
  size_t at = static_cast<size_t>(bk.stringxr);
  std::memcpy(bk.stringpt + at, text, n);
  bk.stringpt[at + n] = 0;
  bk.stringxr = static_cast<int16_t>(at + n + 1);
  return static_cast<int16_t>(at);
}

int16_t text_left_out(const char* text) {
  if (switches.debug) debugline("Model text area full (6000 bytes), text left out:", text);
  return kEmptyText;
}

}  // namespace

int16_t addtext(PriceBookState& bk, const char* text, size_t limit) {
  if (!bk.stringpt) return kEmptyText;
  size_t n = strnlen(text, limit);
  return text_area_has_room(bk, n) ? append_text(bk, text, n) : text_left_out(text);
}

int16_t addtext(PriceBookState& bk, const char* text, size_t length, size_t limit) {
  if (!bk.stringpt) return kEmptyText;
  size_t n = std::min(length, limit);
  if (text_area_has_room(bk, n)) return append_text(bk, text, n);
  // The report searches for a terminating zero, which this text may lack, so a terminated copy is
  // made on this path only.
  return text_left_out(std::string(text, length).c_str());
}

void CodeIndex::build(const bigbuf& b) { build(b, 0, records_in_use(b)); }

// At most 200 of the 512 slots fill, so every probe reaches an empty slot and ends.
void CodeIndex::build(const bigbuf& b, int from, int to) {
  std::memset(slot, 0, sizeof slot);
  const int16_t count = std::min<int16_t>(records_in_use(b), static_cast<int16_t>(to));
  for (int16_t i = static_cast<int16_t>(std::max(from, 0)); i < count; ++i) {
    uint64_t word = code_word(b.options[i].id);
    int at = code_slot(word);
    // Linear probing; a code already present keeps its first record.
    while (slot[at] != 0 && code_word(b.options[slot[at] - 1].id) != word)
      at = (at + 1) & (kSlots - 1);
    if (slot[at] == 0) slot[at] = static_cast<int16_t>(i + 1);
  }
}

const char* datapt(const PriceBookState& bk, int16_t xr) {
  if (xr > 254) {
    if (!bk.stringpt || xr >= kTextAreaSize) return nullptr;
    return bk.stringpt + xr;
  }
  if (switches.debug) {
    if (xr == 0) {
      data_problem("Universal option 0 requested.", nullptr);
    } else if (xr > 0 && !bk.univpt[xr]) {
      char text[64];
      snprintf(text, sizeof text, "Error for %d on info data.\n", xr);
      data_problem(text, nullptr);
    }
  }
  // Zero and negative indexes give nullptr, as does a universal number without a text.
  if (xr > 0) return bk.univpt[xr];
  return nullptr;
}

const char* datatext(const PriceBookState& bk, int16_t xr) {
  const char* text = datapt(bk, xr);
  return text ? text : "";
}

// Read directly, because datapt would take offset 1 for universal text 1.
const char* model_heading(const PriceBookState& bk) { return bk.stringpt ? bk.stringpt + kHeadingAt : ""; }

}  // namespace pricedesk
