// The pricing driver run by " Price Auto   ".
#pragma once

#include <cstdint>

namespace pricedesk {

int16_t price();

}  // namespace pricedesk
