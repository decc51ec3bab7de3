// A saved quote as JSON, the one form `quotes export --json` and the
// server's saved-quote answers give: its fields, its steps, the figures and
// printout as saved, and its deal with the figures worked on its inputs.
#pragma once

#include <nlohmann/json.hpp>

#include "quotes/store.h"

namespace pricedesk::tools {

// A step's kind as a word: "select", "deselect", "toggle", ...
const char* step_word(char kind);

nlohmann::json figures_json(const QuoteFigures& f);
// What every form of a quote begins with: its number, times and people.
nlohmann::ordered_json quote_heading_json(const SavedQuote& q);
nlohmann::json saved_quote_json(const SavedQuote& q);

}  // namespace pricedesk::tools
