// The pricing driver run by " Price Auto   ".
#pragma once

#include <cstdint>

namespace pricedesk {

// One pricing run: loads the universal texts once, allocates the price
// books, the make-file menu, then the make and model screen until the user
// leaves it; the books are released at the end.  Returns -1 when the
// universal file cannot be read, else 0.
int16_t price();

// What price() does around its screens, for the other ways into a model
// (a saved quote reopened): the universal texts and the price books.
// -1 when the option file cannot be read, 0 when the price books cannot be
// allocated (the user has been told), 1 when ready.  end_pricing_run
// closes the make file and releases it all, whatever begin gave.
int16_t begin_pricing_run();
void end_pricing_run();

}  // namespace pricedesk
