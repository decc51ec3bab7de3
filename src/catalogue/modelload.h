// Loading one model's price data and running its style list.
#pragma once

#include <cstdint>

namespace pricedesk {

// Finds the model's data, runs both passes into book.base and exchanges
// base and base2.  Returns false (nothing loaded, base2 untouched) when the
// data cannot be found.  No screen of its own.
bool load_model(int16_t modelxr);
// load_model, then the style list until the user leaves it.
int16_t procmodel(int16_t modelxr);

}  // namespace pricedesk
