// Loading one model's price data and running its style list.
#pragma once

#include <cstdint>

namespace pricedesk {

// Finds the model's data, runs both passes into book.base and exchanges
// base and base2.  When the data cannot be found it says so in the message
// box and returns false, base2 untouched.  No screen of its own.
bool load_model(int16_t modelxr);
// load_model, then the style list until the user leaves it.
int16_t procmodel(int16_t modelxr);

}  // namespace pricedesk
