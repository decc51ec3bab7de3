#include "pricebook/stylefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pricebook/builders.h"
#include "pricebook/fields.h"
#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr size_t kInfoTextSize = 76;
constexpr size_t kHeadingSize = 77;
constexpr size_t kCaptionSize = 39;
constexpr int16_t kLastInfoUniversal = 254;
// The ending 0 element stays inside the table: 119 lines can be stored,
// and the ">S" line takes the last of them out again.
constexpr int16_t kInfoLines = kInfoTableSize - 1;

// Reads the next line of the model's data; returns its start position, or
// -1 at the end of the data.
[[gnu::always_inline]] inline long next_line(DataLines& lines, DataLine& line) {
  return lines.next(line) ? lines.start() : -1;
}

// The line's second character as the string fgetl gives has it: a control
// line's letter.
char second_char(const DataLine& line) {
  if (line.text.size() > 1) return line.text[1];
  return line.stop > line.text.data() + line.text.size() ? '\n' : 0;
}

// The first place of c in the line's text, or nullptr.
const char* find_in(std::string_view text, char c) {
  return static_cast<const char*>(std::memchr(text.data(), c, text.size()));
}

// ---------------------------------------------------------------- pass 1

struct FirstPass {
  PriceBookState& bk;
  long start;
  bool approximate;
  // Where the information line read last ends, or -1 before the first one.
  long last_info_end = -1;
  // Goes false at the first ">" line and stays false.
  bool infoflg = true;
  bool style_seen = false;
  // 'I' until a section begins, then 'S' for styles or 'O' for options; record lines count only in
  // the last two.
  char styflg = 'I';
  // The next free element, which holds the closing 0.
  int16_t infoxr = 0;
};

// A universal or composed information line names universal text n; numbers
// outside 1..254 would end the table (0) or point into the text area
// (255 on), so such lines are kept as plain text.
int16_t info_universal(PriceBookState& bk, const char* text, const char* hash) {
  int64_t n = data_number_held(hash + 1);
  if (n < 1 || n > kLastInfoUniversal) {
    if (switches.debug) debugline("invalid option number.  Hit any key to continue.", text, true);
    return addtext(bk, text, kInfoTextSize);
  }
  size_t len = std::strlen(text);
  if (len <= 9) return static_cast<int16_t>(n);
  size_t after = static_cast<size_t>(hash - text) + 1;
  after += len - after < 3 ? len - after : 3;  // the three digits
  char composed[kStyleLineSize + 64];
  std::snprintf(composed, sizeof composed, "%s%.*s%s%s", hash == text + 1 ? "   " : "",
                static_cast<int>(hash - text), text, datatext(bk, static_cast<int16_t>(n)), text + after);
  return addtext(bk, composed, kInfoTextSize);
}

// An information line's text ends at its first ";"; one that names a
// universal text is composed in a copy, any other is stored from the line.
int16_t info_element(PriceBookState& bk, std::string_view line) {
  const char* semi = find_in(line, ';');
  size_t n = std::min(semi ? static_cast<size_t>(semi - line.data()) : line.size(), size_t{kStyleLineSize - 1});
  line = line.substr(0, n);
  if (!find_in(line, '#')) return addtext(bk, line.data(), line.size(), kInfoTextSize);
  char text[kStyleLineSize];
  std::memcpy(text, line.data(), n);
  text[n] = 0;
  return info_universal(bk, text, std::strchr(text, '#'));
}

void add_info_line(FirstPass& p, const DataLine& line, long pos) {
  constexpr const char* kFull = "Information table full (118 lines), line left out:";
  if (table_full(p.infoxr, kInfoLines, kFull, line.text)) return;
  int16_t element = info_element(p.bk, line.text);
  p.bk.infopos[p.infoxr] = pos;
  p.bk.infoxrtbl[p.infoxr++] = element;
  p.bk.infoxrtbl[p.infoxr] = 0;
}

void drop_last_info_line(FirstPass& p) {
  if (p.infoxr > 0) p.bk.infoxrtbl[--p.infoxr] = 0;
}

void read_heading(PriceBookState& bk, const DataLine& line) {
  char* heading = bk.stringpt + kHeadingAt;
  std::memset(heading, 0, kHeadingSize + 1);
  std::string_view text = line.text.substr(std::min<size_t>(2, line.text.size()));
  std::memcpy(heading, text.data(), std::min(text.size(), kHeadingSize));
  bk.base->headerxr = 1;
}

void read_shipping(PriceBookState& bk, const DataLine& line) {
  std::string_view whole = line.whole();
  if (whole.size() < 2 || whole.find(';', 2) == std::string_view::npos) return;
  int16_t charge = line_int16(line, whole.data() + 2);
  bk.base->orgshcost = bk.base->orgshlist = charge;
}

void note_table_full(PriceBookState& bk, long pos) {
  if (bk.fullpos < 0) bk.fullpos = pos;
}

void make_caption(PriceBookState& bk, const DataLine& line, long pos) {
  bigbuf& b = *bk.base;
  if (records_full(b.optcnt, line.text)) {
    note_table_full(bk, pos);
    return;
  }
  FieldReader fields(line);
  Field head = fields.next();
  Field text = head.ended ? fields.next() : Field{};

  option r{};
  std::memset(r.id, ' ', sizeof r.id - 1);
  r.stat = r.orgstat = status::kCaption;
  r.aprox = ' ';
  // Cut before it is stored, so that a report of a full text area shows
  // the caption as it would have been kept.
  r.descriptxr = addtext(bk, text.p, std::min(text.n, kCaptionSize), kCaptionSize);
  r.ref = static_cast<int16_t>(b.optcnt + 1);
  bk.recordpos[b.optcnt] = pos;
  b.options[b.optcnt++] = r;
}

// A file may hold one ">S" and, after it, one ">O".  A ">S" after the option
// section has begun, or a second ">O", would build records over the ones
// already made, so both are ignored (the second pass ignores them too).
void control_line(FirstPass& p, const DataLine& line, long pos) {
  bigbuf& b = *p.bk.base;
  switch (second_char(line)) {
    case 'H': read_heading(p.bk, line); break;
    case 's': read_shipping(p.bk, line); break;
    case 'S':
      if (p.styflg == 'O') break;
      if (!p.style_seen) drop_last_info_line(p);
      p.style_seen = true;
      p.styflg = 'S';
      break;
    case 'O':
      if (p.styflg == 'O') break;
      p.styflg = 'O';
      b.optcnt = b.stylecnt;
      break;
    case 'c':
    case 'C':
      if (p.styflg == 'O') make_caption(p.bk, line, pos);
      break;
    default: break;
  }
}

void record_line(FirstPass& p, const DataLine& line, long pos) {
  bigbuf& b = *p.bk.base;
  if (p.styflg != 'S' && p.styflg != 'O') return;
  int16_t& count = p.styflg == 'S' ? b.stylecnt : b.optcnt;
  int16_t k = count;
  if (p.styflg == 'S') bldsentry(p.bk, line, p.approximate);
  else bldoentry(p.bk, line);
  if (count > k) p.bk.recordpos[k] = pos;
  else if (k >= kMaxRecords) note_table_full(p.bk, pos);
}

void data_line(FirstPass& p, const DataLine& line, long pos) {
  switch (line.lead) {
    case ' ':
    case '\n':
    case '\f': break;
    case '%': p.bk.base->percent = line_int16(line, line.text.data() + 1); break;
    case '>': control_line(p, line, pos); break;
    default: record_line(p, line, pos); break;
  }
}

// ---------------------------------------------------------------- pass 2

const char kRelationCodes[] = "IEOCpUieosPrNn12udD";
// These two lists serve the debug message alone; a relation in the wrong section is still stored.
// The letters d and D are in neither, so they pass in both sections.
const char kStyleOnlyCodes[] = "IEOCpU";
const char kOptionOnlyCodes[] = "ieosPrNn12u";

struct SecondPass {
  // The working table is filled before it is read: it is not cleared.
  explicit SecondPass(PriceBookState& state) : bk(state) {}
  PriceBookState& bk;
  iedata work[kMaxRelations];
  int16_t iexr = 0, iecnt = 0;  // relations in the working table / in the run
  int16_t pcxr = 0, pccnt = 0;  // price changes in pchg / in the run
  int16_t current = -1;
  int16_t next_record = 0;
  char styflg = 'S';
  bool infoflg = true;
};

void close_record(SecondPass& p) {
  if (p.current >= 0) {
    option& r = p.bk.base->options[p.current];
    r.iexr = static_cast<int16_t>(p.iexr - p.iecnt);
    r.iecnt = p.iecnt;
    r.prxr = static_cast<int16_t>(p.pcxr - p.pccnt);
    r.prcnt = p.pccnt;
  }
  p.iecnt = p.pccnt = 0;
}

void add_relation(SecondPass& p, char code, int16_t target) {
  if (p.iexr >= kMaxRelations) {
    opterr(3);
    return;
  }
  p.work[p.iexr++] = iedata{code, static_cast<uint8_t>(target)};
  ++p.iecnt;
  // Said once when the last place is taken, and again for each relation that then finds no room.
  if (p.iexr == kMaxRelations) opterr(3);
}

void add_price_change(SecondPass& p, const pchange& change) {
  if (p.pcxr >= kMaxPriceChanges) {
    opterr(3);
    return;
  }
  p.bk.base->pchg[p.pcxr++] = change;
  ++p.pccnt;
  if (p.pcxr == kMaxPriceChanges) opterr(3);
}

// The invoice price of a price change; the ratio rule is the style lines'.
pchange price_change(const PriceBookState& bk, char type, int16_t invoice, int16_t list) {
  pchange c{type, kNoRecord, invoice, list, kNoRecord, kNoRecord};
  if (list != 0) {
    int16_t q = percent(bk, 0, invoice, list);
    c.ocost = static_cast<int16_t>(invoice_at_ratio(list, q, style_ratio_unit(q, invoice != 0)));
  }
  return c;
}

void dollar_line(SecondPass& p, FieldReader& fields) {
  Field code = fields.next();
  if (!code.ended) return;
  int16_t target = find_field_code(p.bk, code);
  if (target < 0) return;
  Field invoice = fields.next();
  if (!invoice.ended) return;
  Field list = fields.next();
  pchange c = price_change(p.bk, '$', field_int16(invoice), field_int16(list));
  c.ref = static_cast<uint8_t>(target);
  add_price_change(p, c);
}

bool starts_with_three_spaces(const Field& f) {
  return f.n >= 3 && std::strncmp(f.p, "   ", 3) == 0;
}

void condition_line(SecondPass& p, char type, FieldReader& fields) {
  Field invoice = fields.next();
  if (!invoice.ended) return;
  Field list = fields.next();
  pchange c = price_change(p.bk, type, field_int16(invoice), field_int16(list));
  uint8_t* refs[3] = {&c.ref, &c.ref1, &c.ref2};
  for (int i = 0; i < 3 && list.ended; ++i) {
    Field code = fields.next();
    if (!code.ended || starts_with_three_spaces(code) || field_blank(code)) break;
    int16_t target = find_field_code(p.bk, code);
    if (target < 0) break;
    *refs[i] = static_cast<uint8_t>(target);
  }
  add_price_change(p, c);
}

void check_section(const SecondPass& p, char code, std::string_view line) {
  if (!switches.debug) return;
  if (p.styflg == 'S' && std::strchr(kOptionOnlyCodes, code))
    debugline("Following line not valid for Style data.", line);
  else if (p.styflg == 'O' && std::strchr(kStyleOnlyCodes, code))
    debugline("Following line not valid for Option data.", line);
}

void relation_line(SecondPass& p, char code, FieldReader& fields, std::string_view line) {
  check_section(p, code, line);
  char stored = code == 'U' ? 'u' : code;
  for (;;) {
    // A blank field ends the list: its code is blank.
    uint64_t word = field_code_word(fields.next());
    if ((word & 0xFF) == ' ') break;
    int16_t found = find_code_word(p.bk, word);
    if (found >= 0) add_relation(p, stored, found);
  }
}

void owned_line(SecondPass& p, const DataLine& line) {
  if (p.current < 0) return;  // belongs to no record
  FieldReader fields(line);
  if (!fields.next().ended) return;
  Field letter = fields.next();
  if (!letter.ended) return;
  char code = field_letter(letter, 6);
  if (code == '$') dollar_line(p, fields);
  else if (code == '&' || code == '|') condition_line(p, code, fields);
  else if (code != ' ' && std::strchr(kRelationCodes, code)) relation_line(p, code, fields, line.text);
  else if (switches.debug) debugline("Can not proc following line.  Press any key to continue.", line.text);
}

void second_pass_line(SecondPass& p, const DataLine& line, long pos) {
  bigbuf& b = *p.bk.base;
  if (p.next_record < b.optcnt && pos == p.bk.recordpos[p.next_record]) {
    close_record(p);
    p.current = p.next_record++;
    return;
  }
  if (pos == p.bk.fullpos) {
    close_record(p);
    p.current = -1;
    p.next_record = b.optcnt;
    return;
  }
  if (line.lead == '*') return;
  if (line.lead == '>') p.infoflg = false;
  // The information section makes nothing here, not even a "%" line.
  if (p.infoflg) return;
  switch (line.lead) {
    case '%': b.percent = line_int16(line, line.text.data() + 1); break;
    case '>':
      if (second_char(line) == 'O' && p.styflg != 'O') {
        close_record(p);
        p.current = -1;
        p.styflg = 'O';
      }
      break;
    case ' ': owned_line(p, line); break;
    default: break;
  }
}

bool append_relation(PriceBookState& bk, int16_t owner, iedata r) {
  bigbuf& b = *bk.base;
  option& o = b.options[owner];
  int pos = o.iexr + o.iecnt;
  if (pos >= kMaxRelations) {
    ++bk.ie_refused;
    return false;
  }
  b.ie[pos] = r;
  ++o.iecnt;
  return true;
}

void compact(SecondPass& p) {
  bigbuf& b = *p.bk.base;
  for (int16_t e = 0; e < b.optcnt; ++e) {
    option& o = b.options[e];
    int16_t start = o.iexr, length = o.iecnt;
    o.iexr = e == 0 ? 0 : static_cast<int16_t>(b.options[e - 1].iexr + b.options[e - 1].iecnt);
    o.iecnt = 0;
    for (int16_t i = start; i < start + length; ++i) {
      if (p.work[i].type == 'u') adduref(p.bk, p.work, &p.work[i], e);
      else append_relation(p.bk, e, p.work[i]);
    }
  }
  const option* last = b.optcnt > 0 ? &b.options[b.optcnt - 1] : nullptr;
  b.iecnt = last ? static_cast<int16_t>(last->iexr + last->iecnt) : 0;
  b.pccnt = p.pcxr;
}

void load_report(const PriceBookState& bk) {
  const bigbuf& b = *bk.base;
  if (switches.debug && bk.ie_refused > 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Relation table full (1000): %d relations left out.",
                  bk.ie_refused);
    data_problem(text, nullptr);
  }
  if (!switches.meminfo && !switches.debug) return;
  char text[96];
  std::snprintf(text, sizeof text, "optcnt=%d/%d  iecnt=%d/%d  pccnt=%d/%d  text=%d/%d", b.optcnt, 254,
                b.iecnt, kMaxRelations, b.pccnt, kMaxPriceChanges, bk.stringxr, kTextAreaSize);
  load_figures(text, {b.optcnt, 254, b.iecnt, kMaxRelations, b.pccnt, kMaxPriceChanges, bk.stringxr,
                      kTextAreaSize});
}

}  // namespace

int16_t pass1(PriceBookState& bk, DosFile* fp, ModelData model) {
  if (!bk.base || !bk.stringpt) return 0;
  bigbuf& b = *bk.base;
  FirstPass p{bk, model.start, model.approximate};
  bk.stringxr = kTextAreaFirst;
  b.stylecnt = b.optcnt = 0;
  bk.infoxrtbl[0] = 0;
  bk.fullpos = -1;
  bk.stylefpt = static_cast<int32_t>(p.start);
  if (p.start < 0 || dos_seek(fp, p.start) != 0) return 0;
  DataLines lines(fp, kStyleLineSize);
  DataLine line;
  for (long pos; (pos = next_line(lines, line)) >= 0;) {
    if (line.lead == '*') continue;
    if (line.lead == '>') p.infoflg = false;
    if (p.infoflg) {
      add_info_line(p, line, pos);
      // The second pass starts right after the next-to-last information line.
      bk.stylefpt = static_cast<int32_t>(p.last_info_end >= 0 ? p.last_info_end : p.start);
      p.last_info_end = dos_tell(fp);
      continue;
    }
    data_line(p, line, pos);
  }
  // Without an option section the styles are still the records in use.
  if (b.optcnt < b.stylecnt) b.optcnt = b.stylecnt;
  return 0;
}

int16_t pass2(PriceBookState& bk, DosFile* fp) {
  if (!bk.base) return 0;
  bigbuf& b = *bk.base;
  static_assert(sizeof(SecondPass) < 4096, "the working table lives on the stack");
  SecondPass p(bk);
  bk.ie_refused = 0;
  for (int16_t i = 0; i < b.optcnt; ++i) {
    option& r = b.options[i];
    r.iexr = r.iecnt = r.prxr = r.prcnt = 0;
  }
  if (bk.stylefpt >= 0 && dos_seek(fp, bk.stylefpt) == 0) {
    // The records are all built: their codes can be looked up by hash.
    struct InUse {
      PriceBookState& bk;
      CodeIndex codes;
      InUse(PriceBookState& state, const bigbuf& b) : bk(state) {
        codes.build(b);
        bk.codes = &codes;
      }
      ~InUse() { bk.codes = nullptr; }
    } index(bk, b);
    DataLines lines(fp, kStyleLineSize);
    DataLine line;
    for (long pos; (pos = next_line(lines, line)) >= 0;) second_pass_line(p, line, pos);
  }
  close_record(p);
  compact(p);
  load_report(bk);
  return 0;
}

int16_t adduref(PriceBookState& bk, iedata* work, iedata* u, int16_t owner) {
  bigbuf& b = *bk.base;
  int16_t t = u->ref;
  if (t >= b.optcnt) return 0;
  const option& target = b.options[t];
  if (target.iecnt == 0) return 0;
  u->type = 'U';
  // A target after the owner is not compacted yet: its run is still in the
  // working table.  Its length is taken now, because following a reference
  // of the owner itself appends to the very run being read.
  iedata* from = t > owner ? work + target.iexr : b.ie + target.iexr;
  int16_t count = target.iecnt;
  for (int16_t i = 0; i < count; ++i) {
    iedata r = from[i];
    if (r.type == 'i' || r.type == 'e') append_relation(bk, owner, r);
    else if (r.type == 'u') adduref(bk, work, &from[i], owner);
  }
  return 0;
}

}  // namespace pricedesk
