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
long next_line(char* buf, DosFile* fp) {
  long pos = dos_tell(fp);
  if (!fgetl(buf, kStyleLineSize, fp)) return -1;
  return pos;
}

// ---------------------------------------------------------------- pass 1

struct FirstPass {
  long start;
  bool approximate;
  long last_info_end = -1;
  bool infoflg = true;
  bool style_seen = false;
  char styflg = 'I';
  int16_t infoxr = 0;
};

// A universal or composed information line names universal text n; numbers
// outside 1..254 would end the table (0) or point into the text area
// (255 on), so such lines are kept as plain text.
int16_t info_universal(const char* text, const char* hash) {
  int64_t n = data_number_held(hash + 1);
  if (n < 1 || n > kLastInfoUniversal) {
    if (switches.debug) debugline("invalid option number.  Hit any key to continue.", text, true);
    return addtext(text, kInfoTextSize);
  }
  size_t len = std::strlen(text);
  if (len <= 9) return static_cast<int16_t>(n);
  size_t after = static_cast<size_t>(hash - text) + 1;
  after += len - after < 3 ? len - after : 3;  // the three digits
  char composed[kStyleLineSize + 64];
  std::snprintf(composed, sizeof composed, "%s%.*s%s%s", hash == text + 1 ? "   " : "",
                static_cast<int>(hash - text), text, datatext(static_cast<int16_t>(n)), text + after);
  return addtext(composed, kInfoTextSize);
}

void add_info_line(FirstPass& p, const char* line, long pos) {
  constexpr const char* kFull = "Information table full (118 lines), line left out:";
  if (table_full(p.infoxr, kInfoLines, kFull, line)) return;
  char text[kStyleLineSize];
  size_t n = std::min(std::strcspn(line, ";\n"), sizeof text - 1);
  std::memcpy(text, line, n);
  text[n] = 0;
  const char* hash = std::strchr(text, '#');
  int16_t element = hash ? info_universal(text, hash) : addtext(text, kInfoTextSize);
  active_book().infopos[p.infoxr] = pos;
  active_book().infoxrtbl[p.infoxr++] = element;
  active_book().infoxrtbl[p.infoxr] = 0;
}

void drop_last_info_line(FirstPass& p) {
  if (p.infoxr > 0) active_book().infoxrtbl[--p.infoxr] = 0;
}

void read_heading(const char* line) {
  char* heading = active_book().stringpt + kHeadingAt;
  std::memset(heading, 0, kHeadingSize + 1);
  size_t n = static_cast<size_t>(line_end(line + 2) - (line + 2));
  std::memcpy(heading, line + 2, n < kHeadingSize ? n : kHeadingSize);
  active_book().base->headerxr = 1;
}

void read_shipping(const char* line) {
  if (!std::strchr(line + 2, ';')) return;
  int16_t charge = data_int16(line + 2);
  active_book().base->orgshcost = active_book().base->orgshlist = charge;
}

void note_table_full(long pos) {
  if (active_book().fullpos < 0) active_book().fullpos = pos;
}

void make_caption(const char* line, long pos) {
  bigbuf& b = *active_book().base;
  if (records_full(b.optcnt, line)) {
    note_table_full(pos);
    return;
  }
  FieldReader fields(line);
  Field head = fields.next();
  Field text = head.ended ? fields.next() : Field{};
  char caption[kStyleLineSize];
  field_copy(text, caption, kCaptionSize);

  option r{};
  std::memset(r.id, ' ', sizeof r.id - 1);
  r.stat = r.orgstat = status::kCaption;
  r.aprox = ' ';
  r.descriptxr = addtext(caption, kCaptionSize);
  r.ref = static_cast<int16_t>(b.optcnt + 1);
  active_book().recordpos[b.optcnt] = pos;
  b.options[b.optcnt++] = r;
}

// A file may hold one ">S" and, after it, one ">O".  A ">S" after the option
// section has begun, or a second ">O", would build records over the ones
// already made, so both are ignored (the second pass ignores them too).
void control_line(FirstPass& p, const char* line, long pos) {
  bigbuf& b = *active_book().base;
  switch (line[1]) {
    case 'H': read_heading(line); break;
    case 's': read_shipping(line); break;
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
      if (p.styflg == 'O') make_caption(line, pos);
      break;
    default: break;
  }
}

void record_line(FirstPass& p, char* line, long pos) {
  bigbuf& b = *active_book().base;
  if (p.styflg != 'S' && p.styflg != 'O') return;
  int16_t& count = p.styflg == 'S' ? b.stylecnt : b.optcnt;
  int16_t k = count;
  if (p.styflg == 'S') bldsentry(line, p.approximate);
  else bldoentry(line);
  if (count > k) active_book().recordpos[k] = pos;
  else if (k >= kMaxRecords) note_table_full(pos);
}

void data_line(FirstPass& p, char* line, long pos) {
  switch (line[0]) {
    case ' ':
    case '\n':
    case '\f': break;
    case '%': active_book().base->percent = data_int16(line + 1); break;
    case '>': control_line(p, line, pos); break;
    default: record_line(p, line, pos); break;
  }
}

// ---------------------------------------------------------------- pass 2

const char kRelationCodes[] = "IEOCpUieosPrNn12udD";
const char kStyleOnlyCodes[] = "IEOCpU";
const char kOptionOnlyCodes[] = "ieosPrNn12u";

struct SecondPass {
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
    option& r = active_book().base->options[p.current];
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
  if (p.iexr == kMaxRelations) opterr(3);
}

void add_price_change(SecondPass& p, const pchange& change) {
  if (p.pcxr >= kMaxPriceChanges) {
    opterr(3);
    return;
  }
  active_book().base->pchg[p.pcxr++] = change;
  ++p.pccnt;
  if (p.pcxr == kMaxPriceChanges) opterr(3);
}

int16_t find_field_code(const Field& f) {
  char id[8];
  field_id(f, id);
  return find_code(id);
}

// The invoice price of a price change; the ratio rule is the style lines'.
pchange price_change(char type, int16_t invoice, int16_t list) {
  pchange c{type, kNoRecord, invoice, list, kNoRecord, kNoRecord};
  if (list != 0) {
    int16_t q = percent(0, invoice, list);
    c.ocost = static_cast<int16_t>(invoice_at_ratio(list, q, style_ratio_unit(q, invoice != 0)));
  }
  return c;
}

void dollar_line(SecondPass& p, FieldReader& fields) {
  Field code = fields.next();
  if (!code.ended) return;
  int16_t target = find_field_code(code);
  if (target < 0) return;
  Field invoice = fields.next();
  if (!invoice.ended) return;
  Field list = fields.next();
  pchange c = price_change('$', data_int16(invoice.p), data_int16(list.p));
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
  pchange c = price_change(type, data_int16(invoice.p), data_int16(list.p));
  uint8_t* refs[3] = {&c.ref, &c.ref1, &c.ref2};
  for (int i = 0; i < 3 && list.ended; ++i) {
    Field code = fields.next();
    if (!code.ended || starts_with_three_spaces(code) || field_blank(code)) break;
    int16_t target = find_field_code(code);
    if (target < 0) break;
    *refs[i] = static_cast<uint8_t>(target);
  }
  add_price_change(p, c);
}

void check_section(const SecondPass& p, char code, const char* line) {
  if (!switches.debug) return;
  if (p.styflg == 'S' && std::strchr(kOptionOnlyCodes, code))
    debugline("Following line not valid for Style data.", line);
  else if (p.styflg == 'O' && std::strchr(kStyleOnlyCodes, code))
    debugline("Following line not valid for Option data.", line);
}

void relation_line(SecondPass& p, char code, FieldReader& fields, const char* line) {
  check_section(p, code, line);
  char stored = code == 'U' ? 'u' : code;
  for (;;) {
    Field target = fields.next();
    if (field_blank(target)) break;
    int16_t found = find_field_code(target);
    if (found >= 0) add_relation(p, stored, found);
  }
}

void owned_line(SecondPass& p, const char* line) {
  if (p.current < 0) return;  // belongs to no record
  FieldReader fields(line);
  if (!fields.next().ended) return;
  Field letter = fields.next();
  if (!letter.ended) return;
  char code = field_letter(letter, 6);
  if (code == '$') dollar_line(p, fields);
  else if (code == '&' || code == '|') condition_line(p, code, fields);
  else if (code != ' ' && std::strchr(kRelationCodes, code)) relation_line(p, code, fields, line);
  else if (switches.debug) debugline("Can not proc following line.  Press any key to continue.", line);
}

void second_pass_line(SecondPass& p, const char* line, long pos) {
  bigbuf& b = *active_book().base;
  if (p.next_record < b.optcnt && pos == active_book().recordpos[p.next_record]) {
    close_record(p);
    p.current = p.next_record++;
    return;
  }
  if (pos == active_book().fullpos) {
    close_record(p);
    p.current = -1;
    p.next_record = b.optcnt;
    return;
  }
  if (line[0] == '*') return;
  if (line[0] == '>') p.infoflg = false;
  // The information section makes nothing here, not even a "%" line.
  if (p.infoflg) return;
  switch (line[0]) {
    case '%': b.percent = data_int16(line + 1); break;
    case '>':
      if (line[1] == 'O' && p.styflg != 'O') {
        close_record(p);
        p.current = -1;
        p.styflg = 'O';
      }
      break;
    case ' ': owned_line(p, line); break;
    default: break;
  }
}

bool append_relation(int16_t owner, iedata r) {
  bigbuf& b = *active_book().base;
  option& o = b.options[owner];
  int pos = o.iexr + o.iecnt;
  if (pos >= kMaxRelations) {
    ++active_book().ie_refused;
    return false;
  }
  b.ie[pos] = r;
  ++o.iecnt;
  return true;
}

void compact(SecondPass& p) {
  bigbuf& b = *active_book().base;
  for (int16_t e = 0; e < b.optcnt; ++e) {
    option& o = b.options[e];
    int16_t start = o.iexr, length = o.iecnt;
    o.iexr = e == 0 ? 0 : static_cast<int16_t>(b.options[e - 1].iexr + b.options[e - 1].iecnt);
    o.iecnt = 0;
    for (int16_t i = start; i < start + length; ++i) {
      if (p.work[i].type == 'u') adduref(p.work, &p.work[i], e);
      else append_relation(e, p.work[i]);
    }
  }
  const option* last = b.optcnt > 0 ? &b.options[b.optcnt - 1] : nullptr;
  b.iecnt = last ? static_cast<int16_t>(last->iexr + last->iecnt) : 0;
  b.pccnt = p.pcxr;
}

void load_report() {
  const bigbuf& b = *active_book().base;
  if (switches.debug && active_book().ie_refused > 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Relation table full (1000): %d relations left out.",
                  active_book().ie_refused);
    data_problem(text, nullptr);
  }
  if (!switches.meminfo && !switches.debug) return;
  char text[96];
  std::snprintf(text, sizeof text, "optcnt=%d/%d  iecnt=%d/%d  pccnt=%d/%d  text=%d/%d", b.optcnt, 254,
                b.iecnt, kMaxRelations, b.pccnt, kMaxPriceChanges, active_book().stringxr, kTextAreaSize);
  load_figures(text, {b.optcnt, 254, b.iecnt, kMaxRelations, b.pccnt, kMaxPriceChanges, active_book().stringxr,
                      kTextAreaSize});
}

}  // namespace

int16_t pass1(DosFile* fp, ModelData model) {
  if (!active_book().base || !active_book().stringpt) return 0;
  bigbuf& b = *active_book().base;
  FirstPass p{model.start, model.approximate};
  active_book().stringxr = kTextAreaFirst;
  b.stylecnt = b.optcnt = 0;
  active_book().infoxrtbl[0] = 0;
  active_book().fullpos = -1;
  active_book().stylefpt = static_cast<int32_t>(p.start);
  if (p.start < 0 || dos_seek(fp, p.start) != 0) return 0;
  char line[kStyleLineSize];
  for (long pos; (pos = next_line(line, fp)) >= 0;) {
    if (line[0] == '*') continue;
    if (line[0] == '>') p.infoflg = false;
    if (p.infoflg) {
      add_info_line(p, line, pos);
      // The second pass starts right after the next-to-last information line.
      active_book().stylefpt = static_cast<int32_t>(p.last_info_end >= 0 ? p.last_info_end : p.start);
      p.last_info_end = dos_tell(fp);
      continue;
    }
    data_line(p, line, pos);
  }
  // Without an option section the styles are still the records in use.
  if (b.optcnt < b.stylecnt) b.optcnt = b.stylecnt;
  return 0;
}

int16_t pass2(DosFile* fp) {
  if (!active_book().base) return 0;
  bigbuf& b = *active_book().base;
  static_assert(sizeof(SecondPass) < 4096, "the working table lives on the stack");
  SecondPass p;
  active_book().ie_refused = 0;
  for (int16_t i = 0; i < b.optcnt; ++i) {
    option& r = b.options[i];
    r.iexr = r.iecnt = r.prxr = r.prcnt = 0;
  }
  if (active_book().stylefpt >= 0 && dos_seek(fp, active_book().stylefpt) == 0) {
    // The records are all built: their codes can be looked up by hash.
    struct InUse {
      CodeIndex codes;
      explicit InUse(const bigbuf& b) {
        codes.build(b);
        active_book().codes = &codes;
      }
      ~InUse() { active_book().codes = nullptr; }
    } index(b);
    char line[kStyleLineSize];
    for (long pos; (pos = next_line(line, fp)) >= 0;) second_pass_line(p, line, pos);
  }
  close_record(p);
  compact(p);
  load_report();
  return 0;
}

int16_t adduref(iedata* work, iedata* u, int16_t owner) {
  bigbuf& b = *active_book().base;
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
    if (r.type == 'i' || r.type == 'e') append_relation(owner, r);
    else if (r.type == 'u') adduref(work, &from[i], owner);
  }
  return 0;
}

}  // namespace pricedesk
