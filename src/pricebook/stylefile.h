// The style file reader: the first pass builds the records, the information
// table and the model figures; the second the relations and price changes.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"
#include "pricebook/pricebook.h"

namespace pricedesk {

// Both read the model catalogue.models[catalogue.modelxr]: from the start of
// fp when its pricefp is 0, else from byte position pricefp of fp.
// pass1 fills book.base's records, texts, information table and figures;
// pass2 adds the relations and price changes.  Both return 0.
int16_t pass1(DosFile* fp);
int16_t pass2(DosFile* fp);

// Follows the universal reference u (an entry of the second pass's working
// relation table work) for the record owner being compacted: the target's
// "i" and "e" relations are appended to the owner's run in book.base->ie.
int16_t adduref(iedata* work, iedata* u, int16_t owner);

}  // namespace pricedesk
