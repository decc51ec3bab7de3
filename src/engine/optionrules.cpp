/*
 * Keeps the option statuses of a working price book in step with its relation table. optsel
 * changes one record, asking checkreq first; it applies no relations and totals nothing, so
 * redoopt or priceopt has to follow. redoopt resets the records, has modstat and modprice apply
 * relations and price changes, then drops selections whose requirements fail. Relations between
 * options note their source in refline as index plus one, 0 meaning none.
 */
#include "engine/optionrules.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/optionprices.h"
#include "shell/notices.h"

namespace pricedesk {

namespace {

// The zero test is needed because strchr also finds the terminating null, so a zero type would
// match any list.
bool one_of(char c, const char* letters) { return c != 0 && std::strchr(letters, c) != nullptr; }

void apply_relation(bigbuf& b, int16_t opxr, const iedata& rel) {
  option& src = b.options[opxr];
  option* t = record_in(b, rel.ref);
  if (!t) return;
  // This relation leaves a selected target alone, while "e", "i" and "s" below overwrite it.
  // Neither kind touches an unavailable target or acts for a source whose refline marks it as set
  // by hand.
  if (rel.type == status::kOptionalWith) {
    if (!is_by_hand(src.refline) && t->stat != status::kUnavailable &&
        t->stat != status::kSelected) {
      t->stat = status::kOptionalWith;
      t->refline = static_cast<int16_t>(opxr + 1);
    }
  } else if (one_of(rel.type, "eis")) {
    if (!is_by_hand(src.refline) && t->stat != status::kUnavailable) {
      t->stat = rel.type;
      t->refline = static_cast<int16_t>(opxr + 1);
    }
  } else if (is_style_status(rel.type)) {
    // Written to orgstat too, since redoopt restores stat from there and does not run modstat for
    // style records.
    if (opxr < b.stylecnt) t->stat = t->orgstat = rel.type;
  }
}

// What the requirement walk found.
struct RequirementResult {
  bool plain_failed = false;
  int16_t required = 0;  // index of the record the plain requirement names
  int8_t cls[3] = {0, 0, 0};  // "n", "1", "2": -1 failed, 1 met, 0 untouched
};

constexpr char kClassLetters[] = "n12";

int class_slot(char type) {
  const char* p = std::strchr(kClassLetters, type);
  return type && p ? static_cast<int>(p - kClassLetters) : -1;
}

// An "N" target is missing when it is optional, package-only or excluded;
// an exclusion made by the requiring option itself does not count.
bool plain_requirement_fails(const option& t, int16_t entry) {
  // An exclusion made by record 6 is held as refline 7, and 7 - 1 = 6 matches entry 6, so it does
  // not fail.
  if (t.stat == status::kExcluded) return t.refline - 1 != entry;
  return is_unchosen(t.stat);
}

RequirementResult walk_requirements(bigbuf& b, int16_t entry) {
  RequirementResult r;
  const option& rec = b.options[entry];
  for (const iedata& rel : table_entries(b.ie, rec.iexr, rec.iecnt)) {
    const option* t = record_in(b, rel.ref);
    if (!t) continue;
    if (rel.type == 'N') {
      if (plain_requirement_fails(*t, entry)) {
        r.plain_failed = true;
        r.required = rel.ref;
        break;
      }
    } else if (int slot = class_slot(rel.type); slot >= 0 && r.cls[slot] < 1) {
      // One present member settles a class: a target that is not present gives -1, a present one
      // after it gives 1, and later ones are skipped. An unavailable target leaves the slot as it
      // was, so a class with no other targets does not fail.
      if (is_present(t->stat))
        r.cls[slot] = 1;
      else if (t->stat != status::kUnavailable)
        r.cls[slot] = -1;
    }
  }
  return r;
}

// The last failing class in the order n, 1, 2; 0 when none failed.
char failing_class(const RequirementResult& r) {
  char letter = 0;
  for (int slot = 0; slot < 3; ++slot)
    if (r.cls[slot] == -1) letter = kClassLetters[slot];
  return letter;
}

std::string code_of(const option& rec) {
  std::string code(rec.id, strnlen(rec.id, sizeof rec.id));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

// The requirement failure as an event: the program's default sink opens the
// requirement display (set_requirement_display), a sink of its own has the
// option and the requirement.
void report_requirement_error(const bigbuf& b, int16_t entry, const RequirementResult& r) {
  char text[64];
  Notice n;
  n.kind = NoticeKind::RequirementFailed;
  n.record = entry;
  n.code = code_of(b.options[entry]);
  if (r.plain_failed) {
    std::snprintf(text, sizeof text, "Option #%d is required.", r.required + 1);
    n.required = r.required;
    if (const option* t = record_in(b, static_cast<uint16_t>(r.required))) n.required_code = code_of(*t);
  } else {
    n.required_class = failing_class(r);
    std::snprintf(text, sizeof text, "At lest one option in class '%c' is required.", n.required_class);
  }
  n.line1 = text;
  notify(n);
}

}  // namespace

std::span<const iedata> relations_of(const bigbuf& b, const option& rec) {
  return table_entries(b.ie, rec.iexr, rec.iecnt);
}

void modstat(bigbuf& b, int16_t opxr) {
  option* src = record_in(b, static_cast<uint16_t>(opxr));
  // Only kSelected counts: a record given "s" by a relation does not pass on its own relations.
  if (!src || src->iecnt == 0 || src->stat != status::kSelected) return;
  for (const iedata& rel : table_entries(b.ie, src->iexr, src->iecnt)) apply_relation(b, opxr, rel);
}

int16_t optsel(bigbuf& b, char act, int16_t entry) {
  option* rec = record_in(b, static_cast<uint16_t>(entry));
  if (!rec) return 0;
  if (act == 'A') {
    if (!is_selectable(rec->stat)) return 0;
    int16_t ok = rec->iecnt > 0 ? checkreq(b, entry) : 1;
    // When a requirement fails the status stays as it was; the return value is 0 either way, so a
    // caller has to look at stat.
    if (ok > 0)
      rec->stat = rec->stat == status::kDestinationFree ? status::kDestination : status::kSelected;
  } else if (rec->stat == status::kSelected || rec->stat == status::kDestination) {
    rec->stat = rec->orgstat;
  } else {
    opterr(2, entry, code_of(*rec).c_str());
  }
  return 0;
}

int16_t checkreq(bigbuf& b, int16_t entry) {
  if (!record_in(b, static_cast<uint16_t>(entry))) return 1;
  RequirementResult r = walk_requirements(b, entry);
  if (!r.plain_failed && !failing_class(r)) return 1;
  report_requirement_error(b, entry, r);
  return 0;
}

void delpkgopt(bigbuf& b) {
  const int16_t first = b.stylecnt, cnt = record_count(b);
  auto brought_in = [&](int16_t p) {
    for (int16_t r = first; r < cnt; ++r) {
      const option& src = b.options[r];
      if (src.iecnt == 0 || src.stat == status::kUnavailable) continue;
      for (const iedata& rel : relations_of(b, src))
        if (one_of(rel.type, "iso") && rel.ref == p) return true;
    }
    return false;
  };
  // Goes upward once: a record made unavailable here no longer counts as a source for the records
  // after it.
  for (int16_t p = first; p < cnt; ++p) {
    option& rec = b.options[p];
    if (rec.stat == status::kPackageOnly && !brought_in(p))
      rec.stat = rec.orgstat = status::kUnavailable;
  }
}

void redoopt(bigbuf& b) {
  const int16_t first = b.stylecnt;
  const int16_t cnt = record_count(b);
  if (option* style = record_in(b, static_cast<uint16_t>(b.selstyxr))) {
    style->discost = style->cost;
    style->dislist = style->list;
  }
  for (int16_t i = first; i < cnt; ++i) {
    option& rec = b.options[i];
    if (is_by_hand(rec.refline)) continue;
    rec.discost = rec.cost;
    rec.dislist = rec.list;
    rec.refline = 0;
    if (rec.stat != status::kSelected && rec.stat != status::kDestination) rec.stat = rec.orgstat;
  }
  // Index order matters: a selected record that an earlier one excludes is no longer selected at
  // its own turn, so its relations are not applied. modprice follows modstat so that its
  // conditions see the new statuses.
  for (int16_t i = first; i < cnt; ++i) {
    if (b.options[i].stat == status::kSelected && b.options[i].iecnt > 0) modstat(b, i);
    if (b.options[i].prcnt > 0) modprice(b, i);
  }
  // Has to come after the relations, because checkreq judges the targets by the statuses they
  // leave.
  for (int16_t i = first; i < cnt; ++i) {
    option& rec = b.options[i];
    if (rec.stat != status::kSelected || rec.refline >= kRequirementsKept) continue;
    if (checkreq(b, i) == 0) {
      rec.stat = rec.orgstat;
      rec.refline = 0;
    }
  }
}

int16_t inclchk(const bigbuf& b, uint8_t optxr) {
  // The -1 lets modprice pass over an unused reference: with refs 5, kNoRecord, kNoRecord the
  // change depends on record 5 alone. An index past the records in use gives 0 instead and counts
  // as missing.
  if (optxr == kNoRecord) return -1;
  const option* rec = record_in(b, optxr);
  return rec && is_present(rec->stat) ? 1 : 0;
}

}  // namespace pricedesk
