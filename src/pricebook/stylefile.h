// The style file reader: the first pass builds the records, the information
// table and the model figures; the second the relations and price changes.
#pragma once

#include <cstdint>

#include "platform/dosfile.h"
#include "pricebook/pricebook.h"

namespace pricedesk {

// Where a model's data stands in its file and whether the file marks its
// invoice prices as approximate ('*' on the model's line).
struct ModelData {
  long start = 0;  // byte position; 0 for a style file of the model's own
  bool approximate = false;  // invoice prices shown marked approximate
};

// Both read one model's data from fp into bk.  pass1 reads from byte
// position model.start and fills bk.base's records, texts, information
// table and figures; pass2 reads on from where the first pass left its mark
// and adds the relations and price changes.  Both return 0.
int16_t pass1(PriceBookState& bk, DosFile* fp, ModelData model);
int16_t pass2(PriceBookState& bk, DosFile* fp);

// Follows the universal reference u (an entry of the second pass's working
// relation table work) for the record owner being compacted: the target's
// "i" and "e" relations are appended to the owner's run in bk.base->ie.
int16_t adduref(PriceBookState& bk, iedata* work, iedata* u, int16_t owner);

}  // namespace pricedesk
