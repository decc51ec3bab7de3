#include "engine/optionprices.h"

#include <limits>
#include <span>

#include "engine/optionrules.h"
#include "pricebook/fields.h"
#include "pricebook/pricebook.h"

namespace pricedesk {

namespace {

std::span<const pchange> price_changes_of(const bigbuf& b, const option& rec) {
  return table_entries(b.pchg, rec.prxr, rec.prcnt);
}

// "$": while the owner is selected by the user, the target takes the
// entry's prices; a style's change rewrites the target's base prices so
// that it outlasts every recomputation of the visit.
void apply_set_price(bigbuf& b, int16_t opxr, const pchange& pc) {
  if (b.options[opxr].stat != status::kSelected) return;
  option* t = record_in(b, pc.ref);
  if (!t) return;
  t->discost = pc.ocost;
  t->dislist = pc.olist;
  if (opxr < b.stylecnt) {
    t->cost = pc.ocost;
    t->list = pc.olist;
  } else {
    t->refline = static_cast<int16_t>(opxr + 1);
  }
}

// "&", "|" and any other letter: the owner's own prices, on conditions.
void apply_conditional_price(bigbuf& b, int16_t opxr, const pchange& pc) {
  const uint8_t refs[3] = {pc.ref, pc.ref1, pc.ref2};
  int16_t present[3];
  bool any_present = false, any_missing = false;
  for (int k = 0; k < 3; ++k) {
    present[k] = inclchk(b, refs[k]);
    any_present |= present[k] == 1;
    any_missing |= present[k] == 0;
  }
  bool applies = pc.type == '|' ? any_present : !any_missing;
  if (!applies) return;
  option& own = b.options[opxr];
  own.discost = pc.ocost;
  own.dislist = pc.olist;
  for (int k = 0; k < 3; ++k) {
    if (present[k] == 1 && refs[k] >= b.stylecnt) {
      own.refline = static_cast<int16_t>(refs[k] + 1);
      break;
    }
  }
}

}  // namespace

void modprice(bigbuf& b, int16_t opxr) {
  option* own = record_in(b, static_cast<uint16_t>(opxr));
  if (!own || own->prcnt == 0) return;
  for (const pchange& pc : price_changes_of(b, *own)) {
    if (pc.type == '$')
      apply_set_price(b, opxr, pc);
    else
      apply_conditional_price(b, opxr, pc);
  }
}

int16_t priceopt(bigbuf& b) {
  redoopt(b);
  b.shcost = b.orgshcost;
  b.shlist = b.orgshlist;
  // 32-bit totals; typed prices of nine digits can carry them past the
  // range, where they wrap as 32-bit figures instead of being undefined.
  uint32_t cost = 0, list = 0;
  const int16_t cnt = record_count(b);
  for (int16_t i = b.stylecnt; i < cnt; ++i) {
    const option& rec = b.options[i];
    if (rec.stat == status::kSelected || rec.stat == status::kSelectedWith) {
      cost += static_cast<uint32_t>(rec.discost);
      list += static_cast<uint32_t>(rec.dislist);
    } else if (rec.stat == status::kDestination) {
      // The shipping charge is a 16-bit figure; the last chosen destination wins.
      b.shcost = static_cast<int16_t>(rec.discost);
      b.shlist = static_cast<int16_t>(rec.dislist);
    }
  }
  b.optcost = static_cast<int32_t>(cost);
  b.optlist = static_cast<int32_t>(list);
  return 0;
}

int32_t override_invoice(int32_t list, int16_t costper) {
  // A record loaded with an invoice price but no list price has no ratio
  // (-1); its new invoice price is taken equal to the new list price rather
  // than turned negative.
  if (costper == -1) return list;
  // Above 100 the ratio is taken as tenths, whatever the record kind.
  RatioUnit unit = costper > 100 ? RatioUnit::TenthsOfPercent : RatioUnit::Percent;
  int64_t c = invoice_at_ratio(list, costper, unit);
  if (c > std::numeric_limits<int32_t>::max()) c = std::numeric_limits<int32_t>::max();
  if (c < std::numeric_limits<int32_t>::min()) c = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(c);
}

void apply_price_override(int16_t type, option& rec, const char* typed) {
  int32_t newlist = data_int32(typed);
  int32_t newcost = override_invoice(newlist, rec.costper);
  if (type == 'O') {
    rec.dislist = newlist;
    rec.discost = newcost;
  } else {
    rec.list = newlist;
    rec.cost = newcost;
  }
  rec.aprox = '*';
}

}  // namespace pricedesk
