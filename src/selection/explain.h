// Why every record of a build stands as it does: the dealer's own step or
// the data's rule that put it there, as data and in words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pricebook/pricebook.h"
#include "selection/buildlog.h"

namespace pricedesk {

enum class ReasonKind : uint8_t {
  chosen_style,  // the style the dealer chose
  other_style,   // a style not chosen
  chosen,        // selected by the dealer
  forced,        // a status the dealer forced by hand (Alt-E, Alt-I, Alt-S)
  kept_by_hand,  // the dealer typed its price: the rules leave its status
  by_relation,   // a selected record's relation set it (by, rule)
  by_style,      // the chosen style's relation set it (by, rule)
  no_package,    // package-only, and nothing available in the style brings it in
  from_line,     // the status its line in the data gives
};

enum class PriceKind : uint8_t {
  base,        // its own price
  typed,       // the dealer typed the list price (Alt-P)
  set_by,      // a selected record's "$" price change (price_by)
  conditions,  // its own "&" or "|" change, for the present records named
  by_style,    // the chosen style's "$" change
};

// A selected record that needs this one.
struct Need {
  int16_t by = -1;
  char rule = 0;        // 'N', or the class letter
  int16_t met_by = -1;  // for a class: the present member meeting it, if not this one
};

struct Reason {
  int16_t record = -1;
  char status = 0;
  ReasonKind kind = ReasonKind::from_line;
  int16_t by = -1;  // the record whose rule or step it is
  char rule = 0;    // the relation or the status letter concerned
  PriceKind price = PriceKind::base;
  int16_t price_by = -1;
  char price_rule = 0;
  std::vector<int16_t> conditions;  // the present records a conditional price names
  std::vector<Need> needed_by;
  // For a record that may be selected: what its requirements miss now,
  // the record an "N" names, or a class's letter and members.
  int16_t missing = -1;
  char missing_class = 0;
  std::vector<int16_t> class_members;
};

// The reason of every record of build `b`, whose model as loaded is
// `loaded` and whose steps are `steps`, in record order.
std::vector<Reason> build_reasons(const bigbuf& b, const bigbuf& loaded, std::span<const BuildAction> steps);
// One record's reason.
Reason reason_of(const bigbuf& b, const bigbuf& loaded, std::span<const BuildAction> steps, int16_t xr);

// The reason in words ("included by TOUR (its relation i), which you
// chose"); with list_only (the list-prices-only mode) a price in them is
// the list price alone.
std::string reason_words(const Reason& r, const bigbuf& b, bool list_only);
// The kind's and the price kind's names in the data tool's reports.
const char* reason_kind_name(ReasonKind k);
const char* price_kind_name(PriceKind k);
// A record's code for reasons and repairs ("#12" when it has none).
std::string record_code(const option& rec);

}  // namespace pricedesk
