// The universal option file: option texts shared by every make and model.
#pragma once

#include "engine/catalogue.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk {

// Builds the file name from cat.optionfile and the year, and loads the
// texts into bk.univdata / bk.univpt (allocating the block).  Returns
// false, after telling the user, when the file cannot be opened.  A missing
// file of a year not the configuration's puts cfg back on its year.
bool load_univfile(PriceBookState& bk, CatalogueState& cat, Config& cfg);

}  // namespace pricedesk
