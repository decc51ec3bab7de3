// Option pricing: price changes, totals and the list-price override.
#pragma once

#include <cstdint>

#include "pricebook/pricebook.h"

namespace pricedesk {

// Applies the price changes of record opxr to the shown prices of the
// records they name, in the build b.
void modprice(bigbuf& b, int16_t opxr);
// redoopt, then the option and destination totals (optcost, optlist, shcost,
// shlist) of the build b.  Returns 0.
int16_t priceopt(bigbuf& b);

// The longest list price the override dialog accepts; more is not taken.
constexpr int kPriceInputMax = 9;

// The invoice price the override dialog gives for list price `list` and
// ratio `costper` (percent up to 100, tenths of a percent above).
int32_t override_invoice(int32_t list, int16_t costper);

// The override a typed list price makes of record rec ('O' its shown
// prices, gone at the next recomputation; 'S' its base prices): the list
// price as typed, the invoice at the record's ratio.  The screens ask for
// the text (chgprice); the engine only takes it.
void apply_price_override(int16_t type, option& rec, const char* typed);

}  // namespace pricedesk
