// The whole catalogue of the current directory as one JSON document, as
// the program loads it: what export writes and diff compares.
#pragma once

#include "lib/quote_engine.h"
#include "lib/vehicle_json.h"

namespace pricedesk::tools {

// Reads every make file and model through the engine (headless already).
Json catalogue_document(QuoteEngine& engine);

// The parts of the document, for writing it as it is read: the year,
// prefix, messages and the make files with no makes yet (the engine open);
// one model as the engine has just visited it.
Json catalogue_head(const PricingEngine& engine);
Json model_json(const PricingEngine& engine, const ListedModel& listed);

// Loads the catalogue of dir into doc; false, with why, when it cannot be
// read.  The current directory is dir afterwards.
Problem load_catalogue_document(const std::string& dir, Json& doc);

}  // namespace pricedesk::tools
