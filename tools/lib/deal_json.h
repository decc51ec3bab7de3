// The deal worksheet's JSON as `deal --json` gives it, for the other
// commands that carry a deal (a saved quote's export) and for the server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "loan/deal.h"

namespace pricedesk::tools {

// The worked figures of the inputs: sale, loan, grid and lease, without
// the inputs themselves.
nlohmann::ordered_json deal_figures_json(const DealInputs& in);

// Typed worksheet fields by the names of the command's options ("price",
// "apr", "residual-percent", ...) with their values as text.
using TypedDealFields = std::vector<std::pair<std::string, std::string>>;

// The worksheet's inputs on the vehicle the engine priced with these fields
// typed; why not, with field naming the field, when a name is unknown or a
// value is refused.
Problem priced_deal_inputs(PricingEngine& engine, const TypedDealFields& typed, DealInputs& in,
                           std::string& field);

// Works the deal of the vehicle the engine priced with these fields typed
// into doc; why not, with field naming the field, when a name is unknown or
// a value is refused.
Problem priced_deal_document(PricingEngine& engine, const TypedDealFields& typed, bool schedule,
                             nlohmann::ordered_json& doc, std::string& field);

// Every field's name and its label on the worksheet, in the screen's order.
nlohmann::ordered_json deal_field_labels();

}  // namespace pricedesk::tools
