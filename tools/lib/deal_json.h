// The deal worksheet as the server answers it: the same document that
// `deal --json` writes, for the vehicle the working price book holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pricedesk::tools {

// Typed worksheet fields by the names of the command's options ("price",
// "apr", "residual-percent", ...) with their values as text.
using TypedDealFields = std::vector<std::pair<std::string, std::string>>;

// Works the deal of the priced vehicle with these fields typed; false with
// the field and why when a name is unknown or a value is refused.
bool priced_deal_document(const TypedDealFields& typed, bool schedule, nlohmann::ordered_json& doc,
                          std::string& field, std::string& why);

// Every field's name and its label on the worksheet, in the screen's order.
nlohmann::ordered_json deal_field_labels();

}  // namespace pricedesk::tools
