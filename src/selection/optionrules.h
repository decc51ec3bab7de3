// The option status rules: relations, selection, requirements, package
// clean-up and the full recomputation.
#pragma once

#include <cstdint>

namespace pricedesk {

void modstat(int16_t opxr);
int16_t optsel(char act, int16_t entry);
int16_t checkreq(int16_t entry);
void delpkgopt();
void redoopt();
int16_t inclchk(uint8_t optxr);

}  // namespace pricedesk
