// Loading one model's price data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/catalogue.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk {

// The name of the style file of a model that has one: the configuration's
// prefix (at most 16 characters), the list name cut to 12, and "S".
void build_stylefile_name(const Config& cfg, const modellist& model, char* out, size_t size);

// Finds model modelxr's data (cat's lists and open make file, cfg's style
// file prefix), runs both passes into bk.base and exchanges base and base2.
// When the data cannot be found it says so in the message box and returns
// false, base2 untouched.  No screen of its own.
bool load_model(PriceBookState& bk, CatalogueState& cat, const Config& cfg, int16_t modelxr);

}  // namespace pricedesk
