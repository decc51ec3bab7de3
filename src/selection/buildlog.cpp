#include "selection/buildlog.h"

#include <cstdio>
#include <cstring>

#include "pricebook/pricebook.h"
#include "selection/optionrules.h"
#include "selection/optionprices.h"

namespace pricedesk {

namespace {

bool chosen(char stat) { return stat == status::kSelected || stat == status::kDestination; }

// Ins, Del and Enter: what optsel makes of the step, and whether it took.
ActionOutcome select_step(int16_t xr, char kind) {
  option& rec = book.base->options[xr];
  if (rec.stat == status::kCaption || rec.stat == status::kNote) return ActionOutcome::not_a_step;
  char act = kind == 'T' ? (chosen(rec.stat) ? 'D' : 'A') : kind;
  const char before = rec.stat;
  book.base->seloptxr = xr;
  optsel(act, xr);
  bool took = act == 'A' ? rec.stat != before && chosen(rec.stat) : chosen(before);
  priceopt();
  return took ? ActionOutcome::done : ActionOutcome::refused;
}

}  // namespace

int16_t find_action_record(const BuildAction& a, int16_t from, int16_t to) {
  int16_t first = -1;
  for (int16_t i = from < 0 ? int16_t{0} : from; i < to && i < kMaxRecords; ++i) {
    const option& rec = book.base->options[i];
    if (std::strncmp(rec.id, a.code, sizeof rec.id) != 0) continue;
    if (rec.ref == a.ref) return i;
    if (first < 0) first = i;
  }
  return first;
}

BuildAction make_action(char kind, int16_t xr, const char* typed) {
  BuildAction a;
  a.kind = kind;
  const option& rec = book.base->options[xr];
  std::snprintf(a.code, sizeof a.code, "%.7s", rec.id);
  a.ref = rec.ref;
  std::snprintf(a.typed, sizeof a.typed, "%s", typed ? typed : "");
  return a;
}

ActionOutcome apply_action_at(int16_t xr, const BuildAction& a) {
  option* rec = working_record(static_cast<unsigned>(xr));
  if (!rec) return ActionOutcome::no_record;
  switch (a.kind) {
    case 'A': case 'D': case 'T':
      return select_step(xr, a.kind);
    case 'L':
      // The style list shows the new price without working anything out.
      apply_price_override('S', *rec, a.typed);
      return ActionOutcome::done;
    case 'P':
      apply_price_override('O', *rec, a.typed);
      rec->refline = kByHand;
      break;
    case 'e': case 'i': case 's':
      rec->stat = a.kind;
      rec->refline = kByHand;
      break;
    default:
      return ActionOutcome::no_record;
  }
  priceopt();
  return ActionOutcome::done;
}

void start_build_log() {
  buildlog.actions.clear();
  buildlog.unsaved = false;
  buildlog.kept_as = 0;
  buildlog.reopened_unsaved = 0;
  buildlog.deal = {};
  buildlog.customer.clear();
}

void record_action(const BuildAction& a) {
  buildlog.actions.push_back(a);
  buildlog.unsaved = true;
}

}  // namespace pricedesk
