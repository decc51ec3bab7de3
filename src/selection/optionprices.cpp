#include "selection/optionprices.h"

#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "pricebook/fields.h"
#include "pricebook/pricebook.h"
#include "selection/optionrules.h"
#include "selection/reldisplays.h"
#include "shell/conventions.h"
#include "shell/lineedit.h"

namespace pricedesk {

namespace {

std::span<const pchange> price_changes_of(const option& rec) {
  return table_entries(working_book().pchg, rec.prxr, rec.prcnt);
}

// "$": while the owner is selected by the user, the target takes the
// entry's prices; a style's change rewrites the target's base prices so
// that it outlasts every recomputation of the visit.
void apply_set_price(int16_t opxr, const pchange& pc) {
  if (working_book().options[opxr].stat != status::kSelected) return;
  option* t = working_record(pc.ref);
  if (!t) return;
  t->discost = pc.ocost;
  t->dislist = pc.olist;
  if (opxr < working_book().stylecnt) {
    t->cost = pc.ocost;
    t->list = pc.olist;
  } else {
    t->refline = static_cast<int16_t>(opxr + 1);
  }
}

// "&", "|" and any other letter: the owner's own prices, on conditions.
void apply_conditional_price(int16_t opxr, const pchange& pc) {
  const uint8_t refs[3] = {pc.ref, pc.ref1, pc.ref2};
  int16_t present[3];
  bool any_present = false, any_missing = false;
  for (int k = 0; k < 3; ++k) {
    present[k] = inclchk(refs[k]);
    any_present |= present[k] == 1;
    any_missing |= present[k] == 0;
  }
  bool applies = pc.type == '|' ? any_present : !any_missing;
  if (!applies) return;
  option& own = working_book().options[opxr];
  own.discost = pc.ocost;
  own.dislist = pc.olist;
  for (int k = 0; k < 3; ++k) {
    if (present[k] == 1 && refs[k] >= working_book().stylecnt) {
      own.refline = static_cast<int16_t>(refs[k] + 1);
      break;
    }
  }
}

}  // namespace

void modprice(int16_t opxr) {
  option* own = working_record(static_cast<uint16_t>(opxr));
  if (!own || own->prcnt == 0) return;
  for (const pchange& pc : price_changes_of(*own)) {
    if (pc.type == '$')
      apply_set_price(opxr, pc);
    else
      apply_conditional_price(opxr, pc);
  }
}

int16_t priceopt() {
  redoopt();
  bigbuf& b = working_book();
  b.shcost = b.orgshcost;
  b.shlist = b.orgshlist;
  // 32-bit totals; typed prices of nine digits can carry them past the
  // range, where they wrap as 32-bit figures instead of being undefined.
  uint32_t cost = 0, list = 0;
  const int16_t cnt = record_count();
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

bool ask_list_price(char (&typed)[kPriceInputMax + 1]) {
  BoxOverlay box(0, 0x70, 12, 20, 14, 60);
  kb_flush();
  disp_showcursor();

  disp_move(13, 22);
  disp_puts("Enter new List Price:  ");
  disp_flush();
  std::string price, ignored;
  bool entered = read_line(price, kPriceInputMax);
  if (entered) {
    disp_move(13, 22);
    disp_puts("Enter to continue.         ");
    disp_flush();
    entered = read_line(ignored, kPriceInputMax);
  }
  std::snprintf(typed, sizeof typed, "%s", entered ? price.c_str() : "");
  disp_hidecursor();
  box.close();
  return entered;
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

int16_t chgprice(int16_t type, int16_t entry) {
  option* rec = working_record(static_cast<uint16_t>(entry));
  if (!rec) return 0;
  char typed[kPriceInputMax + 1] = "";
  if (ask_list_price(typed)) apply_price_override(type, *rec, typed);
  return 0;
}

}  // namespace pricedesk
