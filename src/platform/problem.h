// One convention for a step that can fail, from the platform up: nullopt
// when it was done, else why not, in words for the user (see
// docs/NOTICES.md).
#pragma once

#include <optional>
#include <string>

namespace pricedesk {

using Problem = std::optional<std::string>;

}  // namespace pricedesk
