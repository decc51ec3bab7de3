// The catalogue document written as the catalogue is read, model by model,
// so that export needs the memory of one model whatever the catalogue's
// size.  The text is that of the whole document's dump, byte for byte.
#pragma once

#include <cstdio>

#include "lib/quote_engine.h"

namespace pricedesk::tools {

// Writes the catalogue document of the engine (headless, open) to out,
// with its closing newline; false when a write failed.
bool write_catalogue_document(QuoteEngine& engine, FILE* out);

}  // namespace pricedesk::tools
