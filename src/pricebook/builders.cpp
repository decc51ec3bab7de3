#include "pricebook/builders.h"

#include <cstdio>
#include <cstring>

#include "pricebook/fields.h"
#include "pricebook/pricebook.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr size_t kCodeSize = 7;
constexpr size_t kStyleTextSize = 42;
constexpr size_t kOptionTextSize = 39;
constexpr int16_t kLastUniversal = 253;

// The code field's first seven characters, filled up with spaces.
void code_of(const Field& f, char* id) {
  std::memset(id, ' ', kCodeSize);
  id[kCodeSize] = 0;
  for (size_t i = 0; i < f.n && i < kCodeSize && f.p[i]; ++i) id[i] = f.p[i];
}

// An option's description field: plain text, a universal option text
// ("#" and its number as the first or second character), or universal text
// and more.
int16_t option_description(PriceBookState& bk, const Field& f, const char* id) {
  const char* hash = nullptr;
  if (f.n > 0 && f.p[0] == '#') hash = f.p;
  else if (f.n > 1 && f.p[1] == '#') hash = f.p + 1;
  if (hash) {
    // The number as written: one too large for 16 (or 64) bits names no
    // text, even when its low bits would name one.
    int64_t n = data_number_held(hash + 1, f.stop);
    size_t from_hash = static_cast<size_t>(f.p + f.n - hash);
    if (n >= 1 && n <= kLastUniversal) {
      if (from_hash < 8) return static_cast<int16_t>(n);
      char text[kStyleLineSize + 48];
      constexpr size_t skip = 4;  // "#" and three digits
      std::snprintf(text, sizeof text, "%s%.*s", datatext(bk, static_cast<int16_t>(n)),
                    static_cast<int>(from_hash - skip), hash + skip);
      return addtext(bk, text, kOptionTextSize);
    }
    if (switches.debug) data_problem(id, "invalid option number.  Hit any key to continue.");
  }
  return addtext(bk, f.p, f.n, kOptionTextSize);
}

}  // namespace

bool records_full(int16_t count, std::string_view line) {
  return table_full(count, kMaxRecords, "Record table full (200), line not loaded:", line);
}

int16_t percent(const PriceBookState& bk, int16_t high, int32_t cost, int32_t list) {
  if (cost == 0) return list == 0 ? 100 : (bk.base ? bk.base->percent : 0);
  if (list == 0) return -1;
  // Wide enough for any 32-bit invoice price times 10000.
  int64_t r = static_cast<int64_t>(cost) * 10000 / list;
  int64_t t = (r + 7) / 10;
  return static_cast<int16_t>(high == 0 ? t : t / 10);
}

// A ratio worked out from an invoice price is in tenths of a percent, also
// when it is 200 or less (an invoice of a fifth of the list or less): the
// invoice stored is then the file's, not ten times it.  The model's
// percentage counts as tenths only when it is above 200.
RatioUnit style_ratio_unit(int16_t ratio, bool from_invoice) {
  return from_invoice || ratio > 200 ? RatioUnit::TenthsOfPercent : RatioUnit::Percent;
}

int16_t bldsentry(PriceBookState& bk, const DataLine& line, bool approximate) {
  if (!bk.base) return 1;
  FieldReader fields(line);
  Field code = fields.next(), invoice = fields.next(), listf = fields.next(), text = fields.next();
  if (!listf.ended) return 1;  // fewer than three ";"
  bigbuf& b = *bk.base;
  if (records_full(b.stylecnt, line.text)) return 2;

  option r{};
  code_of(code, r.id);
  r.cost = field_int32(invoice);
  r.list = field_int32(listf);
  r.descriptxr = addtext(bk, text.p, text.n, kStyleTextSize);
  r.aprox = approximate ? '*' : ' ';
  if (r.list != 0) {
    bool from_invoice = r.cost != 0;
    r.costper = percent(bk, 0, r.cost, r.list);
    if (r.costper >= 0)
      r.cost = static_cast<int32_t>(
          invoice_at_ratio(r.list, r.costper, style_ratio_unit(r.costper, from_invoice)));
  } else {
    r.costper = r.cost == 0 ? 100 : -1;
  }
  r.stat = r.orgstat = status::kUnavailable;
  b.options[b.stylecnt] = r;
  ++b.stylecnt;
  return 0;
}

int16_t bldoptline(const DataLine& line, char* out) {
  if (line.text.empty() || line_number_held(line, line.text.data() + 1) > 254) return 1;
  FieldReader fields(line);
  Field code = fields.next();
  if (!code.ended) return 2;
  Field status = fields.next();
  if (!status.ended) return 3;
  Field invoice = fields.next();
  Field list = invoice.ended ? fields.next() : Field{};

  char id[kCodeSize + 1], cost[kCodeSize + 1] = " 0", price[kCodeSize + 1] = " 0";
  field_copy(code, id, kCodeSize);
  char stat[2] = {field_letter(status, 3), 0};
  if (invoice.ended) {
    field_copy(invoice, cost, kCodeSize);
    if (list.ended) field_copy(list, price, kCodeSize);
  }
  std::snprintf(out, kStyleLineSize, "%s; %s; %s; %s; %s;\n", id, stat, cost, price, id);
  return 0;
}

int16_t bldoentry(PriceBookState& bk, const DataLine& given) {
  if (!bk.base) return 0;
  char rewritten[kStyleLineSize];
  DataLine line = given;
  if (given.lead == '#') {
    int16_t refused = bldoptline(given, rewritten);
    if (refused) return refused;
    line = DataLine::of(rewritten);
  }
  FieldReader fields(line);
  Field code = fields.next(), status = fields.next(), invoice = fields.next(),
        listf = fields.next(), text = fields.next();
  if (!listf.ended) return 0;  // fewer than four ";"
  bigbuf& b = *bk.base;
  if (records_full(b.optcnt, line.text)) return 0;

  option r{};
  code_of(code, r.id);
  if (switches.debug && findopt(bk, r.id, 1) >= 0) {
    char field[kStyleLineSize], message[kStyleLineSize + 32];
    field_copy(code, field, 60);
    std::snprintf(message, sizeof message, "%s is defined more than once.", field);
    data_problem(message, nullptr, b.optcnt, field);
  }
  r.stat = r.orgstat = field_letter(status, 6);
  r.cost = field_int16(invoice);
  r.list = field_int16(listf);
  r.descriptxr = option_description(bk, text, r.id);
  r.aprox = '*';
  r.costper = (r.cost == 0 && r.list != 0) ? b.percent : percent(bk, 1, r.cost, r.list);
  // With debug on the file's own invoice price is kept, to check the data.
  if (!switches.debug && r.costper >= 0)
    r.cost = static_cast<int32_t>(invoice_at_ratio(r.list, r.costper, RatioUnit::Percent));
  r.discost = r.cost;
  r.dislist = r.list;
  int16_t k = b.optcnt;
  r.ref = static_cast<int16_t>(k + 1);
  b.options[k] = r;
  b.optcnt = static_cast<int16_t>(k + 1);
  return b.optcnt;
}

int16_t bldid(const char* in, char* out) {
  field_id(Field{in, std::strlen(in), false}, out);
  return 0;
}

void field_id(const Field& f, char* out) {
  static_assert(kCodeSize == 7);
  std::memcpy(out, "       ", kCodeSize + 1);  // seven spaces and the zero
  const char* p = f.p;
  const char* end = f.p + f.n;
  while (p < end && *p == ' ') ++p;
  if (end - p > static_cast<ptrdiff_t>(kCodeSize)) end = p + kCodeSize;
  for (char* to = out; p < end && *p && *p != ' ';) *to++ = *p++;
}

namespace {

void report_missing_code(const char* id, size_t length) {
  char message[40];
  std::snprintf(message, sizeof message, "Opt=%.*s not found.\n", static_cast<int>(length), id);
  data_problem(message, nullptr);
}

}  // namespace

int16_t find_unindexed_code(const PriceBookState& bk, uint64_t word) {
  char id[kCodeSize + 1];
  std::memcpy(id, &word, sizeof id);
  // Such a code is blank when its first character is; the index answers
  // for the codes it holds, findopt for the rest, which it reports.
  if (id[0] != ' ' && bk.base && bk.codes) {
    if (switches.debug) report_missing_code(id, kCodeSize);
    return -1;
  }
  return findopt(bk, id, 0);
}

int16_t findopt(const PriceBookState& bk, const char* id, int16_t expected) {
  size_t l = strnlen(id, kCodeSize);
  bool blank = true;
  for (size_t i = 0; i < l; ++i)
    if (id[i] != ' ') blank = false;
  // A blank code would match every caption (or, empty, every record): it
  // names no record.
  if (!blank && bk.base && bk.codes && l == kCodeSize) {
    int16_t found = bk.codes->find(*bk.base, id);
    if (found >= 0) return found;
  } else if (!blank && bk.base) {
    // The first l characters, compared as one word.
    uint64_t key = 0, mask = 0;
    std::memcpy(&key, id, l);
    std::memset(&mask, 0xFF, l);
    const int16_t count = records_in_use(*bk.base);
    for (int16_t i = 0; i < count; ++i) {
      uint64_t code;
      std::memcpy(&code, bk.base->options[i].id, sizeof code);
      if ((code & mask) == key) return i;
    }
  }
  if (switches.debug && expected == 0) report_missing_code(id, l);
  return -1;
}

}  // namespace pricedesk
