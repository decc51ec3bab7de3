// Option pricing: price changes, totals and the list-price override.
#pragma once

#include <cstdint>

namespace pricedesk {

void modprice(int16_t opxr);
int16_t priceopt();
int16_t chgprice(int16_t type, int16_t entry);

}  // namespace pricedesk
