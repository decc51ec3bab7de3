// The pricing driver run by " Price Auto   ".
#pragma once

#include <cstdint>

namespace pricedesk {

// One pricing run: loads the universal texts once, allocates the price
// books, the make-file menu, then the make and model screen until the user
// leaves it; the books are released at the end.  Returns -1 when the
// universal file cannot be read, else 0.
int16_t price();

}  // namespace pricedesk
