#include "output/dump.h"

#include "pricebook/pricebook.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

// Ctrl-F8 dumps the relations, Ctrl-F9 the price changes.
constexpr int16_t kRelationsKey = key::CtrlF8;

// The record a dumped relation names, counting option records only.
const option* dumped_record(const bigbuf& pb, unsigned xr) {
  if (xr >= static_cast<unsigned>(pb.optcnt) || xr >= static_cast<unsigned>(kMaxRecords))
    return nullptr;
  return &pb.options[xr];
}

void write_record(FILE* out, int i, const option& rec) {
  fprintf(out, "  %3d  %c %c %-8s %-42s %5ld %5ld\n", i, rec.stat, rec.orgstat, rec.id,
          datatext(book, rec.descriptxr), static_cast<long>(rec.cost), static_cast<long>(rec.list));
}

void write_relations(FILE* out, const bigbuf& pb, const option& rec) {
  for (const iedata& rel : table_entries(pb.ie, rec.iexr, rec.iecnt)) {
    const int j = static_cast<int>(&rel - pb.ie);
    const option* target = dumped_record(pb, rel.ref);
    fprintf(out, "              %3d  %c  %3d  %-8s  %-42s \n", j, rel.type, rel.ref,
            target ? target->id : "", target ? datatext(book, target->descriptxr) : "");
  }
}

void write_price_changes(FILE* out, const bigbuf& pb, const option& rec) {
  for (const pchange& pc : table_entries(pb.pchg, rec.prxr, rec.prcnt)) {
    const int j = static_cast<int>(&pc - pb.pchg);
    fprintf(out, "              %3d  %c  %5d  %5d  %3d %3d %3d \n", j, pc.type, pc.ocost,
            pc.olist, pc.ref, pc.ref1, pc.ref2);
  }
}

}  // namespace

void write_dump(FILE* out, int16_t key) {
  if (!book.base) return;
  const bigbuf& pb = *book.base;
  const int count = records_in_use(pb);
  for (int i = 0; i < count; ++i) {
    const option& rec = pb.options[i];
    write_record(out, i, rec);
    if (key == kRelationsKey)
      write_relations(out, pb, rec);
    else
      write_price_changes(out, pb, rec);
  }
}

void dbugprint(int16_t key) {
  // A debugging aid: without a printer there is nothing useful to say.
  // The dump's debug reports wait for keys while the job is open.
  PrintJobOwner prn(prn_open());
  if (!prn) return;
  write_dump(prn.get(), key);
  fputc(12, prn.get());
  prn_close(prn.release());
}

bool dump_key(int16_t key) {
  if (key != key::CtrlF8 && key != key::CtrlF9) return false;
  if (switches.debug) dbugprint(key);
  return true;
}

}  // namespace pricedesk
