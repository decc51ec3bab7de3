// The deal's figures as `deal --json` gives them, for other commands that
// carry a deal (a saved quote's export).
#pragma once

#include <nlohmann/json.hpp>

#include "loan/deal.h"

namespace pricedesk::tools {

// The worked figures of the inputs: sale, loan, grid and lease, without
// the inputs themselves.
nlohmann::ordered_json deal_figures_json(const DealInputs& in);

}  // namespace pricedesk::tools
