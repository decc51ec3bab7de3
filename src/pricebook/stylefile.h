// The style file reader: the first pass builds the records, the information
// table and the model figures; the second the relations and price changes.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"

namespace pricedesk {

// Both read the model catalogue.models[catalogue.modelxr]: from the start of
// fp when its pricefp is 0, else from byte position pricefp of fp.
int16_t pass1(DosFile* fp);
int16_t pass2(DosFile* fp);

}  // namespace pricedesk
