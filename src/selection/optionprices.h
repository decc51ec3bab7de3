// The list-price dialog of the options screen and the style list, over
// the engine's option pricing (engine/optionprices.h).
#pragma once

#include <cstdint>

#include "engine/optionprices.h"

namespace pricedesk {

// Asks for a new list price of record entry and sets its invoice at the
// record's ratio: type 'O' changes the shown prices (discost/dislist, gone at
// the next recomputation), 'S' the record's own (cost/list).  Returns 0.
int16_t chgprice(int16_t type, int16_t entry);
// The dialog alone: the typed list price (the line editor's text, at most
// kPriceInputMax); false when Esc left the dialog and nothing is to change.
bool ask_list_price(char (&typed)[kPriceInputMax + 1]);

}  // namespace pricedesk
