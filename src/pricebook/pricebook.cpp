#include "pricebook/pricebook.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "pricebook/fields.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

bool alloc_pricebooks() {
  release_pricebooks();
  active_book().base_block.reset(new (std::nothrow) bigbuf{});
  active_book().base2_block.reset(new (std::nothrow) bigbuf{});
  active_book().text_block.reset(new (std::nothrow) char[kTextAreaSize]());
  if (!active_book().base_block || !active_book().base2_block || !active_book().text_block) {
    release_pricebooks();
    return false;
  }
  active_book().base = active_book().base_block.get();
  active_book().base2 = active_book().base2_block.get();
  active_book().stringpt = active_book().text_block.get();
  active_book().stringxr = kTextAreaFirst;
  return true;
}

void release_pricebooks() {
  active_book().base = active_book().base2 = nullptr;
  active_book().stringpt = nullptr;
  active_book().base_block.reset();
  active_book().base2_block.reset();
  active_book().text_block.reset();
}

void swap_pricebooks() { std::swap(active_book().base, active_book().base2); }

void refresh_working_pricebook() {
  if (active_book().base && active_book().base2) *active_book().base = *active_book().base2;
}

bool alloc_univdata() {
  release_univdata();
  active_book().univ_block.reset(new (std::nothrow) char[kUnivDataSize]());
  if (!active_book().univ_block) return false;
  active_book().univdata = active_book().univ_block.get();
  return true;
}

void release_univdata() {
  active_book().univdata = nullptr;
  active_book().univ_block.reset();
  std::memset(active_book().univpt, 0, sizeof active_book().univpt);
  active_book().univdataflg = 0;
}

int64_t invoice_at_ratio(int32_t list, int16_t ratio, RatioUnit unit) {
  int64_t cost = (static_cast<int64_t>(list) * ratio + 50) / 100;
  if (unit == RatioUnit::TenthsOfPercent) cost = (cost + 5) / 10;
  return cost;
}

namespace {

// Whether the text area has room for n more bytes and their zero.
bool text_area_has_room(size_t n) {
  if (active_book().stringxr < kTextAreaFirst) active_book().stringxr = kTextAreaFirst;
  return static_cast<size_t>(active_book().stringxr) + n + 1 <= static_cast<size_t>(kTextAreaSize);
}

int16_t append_text(const char* text, size_t n) {
  size_t at = static_cast<size_t>(active_book().stringxr);
  std::memcpy(active_book().stringpt + at, text, n);
  active_book().stringpt[at + n] = 0;
  active_book().stringxr = static_cast<int16_t>(at + n + 1);
  return static_cast<int16_t>(at);
}

int16_t text_left_out(const char* text) {
  if (switches.debug) debugline("Model text area full (6000 bytes), text left out:", text);
  return kEmptyText;
}

}  // namespace

int16_t addtext(const char* text, size_t limit) {
  if (!active_book().stringpt) return kEmptyText;
  size_t n = strnlen(text, limit);
  return text_area_has_room(n) ? append_text(text, n) : text_left_out(text);
}

int16_t addtext(const char* text, size_t length, size_t limit) {
  if (!active_book().stringpt) return kEmptyText;
  size_t n = std::min(length, limit);
  if (text_area_has_room(n)) return append_text(text, n);
  return text_left_out(std::string(text, length).c_str());
}

void CodeIndex::build(const bigbuf& b) { build(b, 0, records_in_use(b)); }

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

const char* datapt(int16_t xr) {
  if (xr > 254) {
    if (!active_book().stringpt || xr >= kTextAreaSize) return nullptr;
    return active_book().stringpt + xr;
  }
  if (switches.debug) {
    if (xr == 0) {
      data_problem("Universal option 0 requested.", nullptr);
    } else if (xr > 0 && !active_book().univpt[xr]) {
      char text[64];
      snprintf(text, sizeof text, "Error for %d on info data.\n", xr);
      data_problem(text, nullptr);
    }
  }
  if (xr > 0) return active_book().univpt[xr];
  return nullptr;
}

const char* datatext(int16_t xr) {
  const char* text = datapt(xr);
  return text ? text : "";
}

const char* model_heading() { return active_book().stringpt ? active_book().stringpt + kHeadingAt : ""; }

}  // namespace pricedesk
