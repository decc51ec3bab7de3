// The deal worksheet as one build keeps it: what was typed, and whether
// the selling price was typed or follows the vehicle's list total.  Plain
// data, so that the worksheet, the build log and the saved quotes share it
// without one of them reaching into another's screen.
#pragma once

#include "loan/deal.h"

namespace pricedesk {

struct DealVisit {
  bool opened = false;  // the worksheet was used: a saved quote keeps it
  bool price_typed = false;
  DealInputs inputs;
};

// The visit on the vehicle's list total as it is now (cents): the residual
// percentage is taken of it, and an untyped selling price follows it.
inline void follow_list_total(DealVisit& visit, cents_t list_total) {
  visit.inputs.list_total = list_total;
  if (!visit.price_typed) visit.inputs.price = list_total;
}

}  // namespace pricedesk
