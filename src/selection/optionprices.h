// Option pricing: price changes, totals and the list-price override.
#pragma once

#include <cstdint>

#include "pricebook/pricebook.h"

namespace pricedesk {

// Applies the price changes of record opxr to the shown prices of the
// records they name, in the working book.
void modprice(int16_t opxr);
// redoopt, then the option and destination totals (optcost, optlist, shcost,
// shlist) of the working book.  Returns 0.
int16_t priceopt();
// Asks for a new list price of record entry and sets its invoice at the
// record's ratio: type 'O' changes the shown prices (discost/dislist, gone at
// the next recomputation), 'S' the record's own (cost/list).  Returns 0.
int16_t chgprice(int16_t type, int16_t entry);

// The longest list price the override dialog accepts; more is not taken.
constexpr int kPriceInputMax = 9;

// The invoice price the override dialog gives for list price `list` and
// ratio `costper` (percent up to 100, tenths of a percent above).
int32_t override_invoice(int32_t list, int16_t costper);

// chgprice in its two halves: the dialog, which gives the typed list price
// (the line editor's text, at most kPriceInputMax; false when Esc left the
// dialog and nothing is to change), and the override that text makes of
// record rec ('O' its shown prices, 'S' its base prices).
bool ask_list_price(char (&typed)[kPriceInputMax + 1]);
void apply_price_override(int16_t type, option& rec, const char* typed);

}  // namespace pricedesk
