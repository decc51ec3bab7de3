// The option status rules: relations, selection, requirements, package
// clean-up and the full recomputation.
#pragma once

#include <cstdint>
#include <span>

#include "pricebook/pricebook.h"

namespace pricedesk {

// Each rule works on the build it is given, b, a working price book.

// Applies the relations of record opxr, when it is selected, to the records
// they name: statuses and reflines.
void modstat(bigbuf& b, int16_t opxr);
// Selects (act 'A': when the status allows it and the requirements are met)
// or deselects (any other act: back to orgstat, or opterr(2) when the record
// is not selected) record entry.  Returns 0.
int16_t optsel(bigbuf& b, char act, int16_t entry);
// 1 when record entry's requirements are met; else tells the notice sink
// (a RequirementFailed notice: the screens' requirement box) and returns 0.
int16_t checkreq(bigbuf& b, int16_t entry);
// Package-only records that no present option brings in become unavailable
// (stat and orgstat).
void delpkgopt(bigbuf& b);
// The full recomputation: every record not set by hand goes back to its
// loaded status and prices, then the selected records' relations and price
// changes apply again.
void redoopt(bigbuf& b);
// 1 when record optxr is present, 0 when not, -1 for kNoRecord.
int16_t inclchk(const bigbuf& b, uint8_t optxr);

// Shared with the pricing rules and the relation displays.
// A record's relations, cut to what the relation table really holds.
std::span<const iedata> relations_of(const bigbuf& b, const option& rec);
// Records in use, never more than the record table holds.
inline int16_t record_count(const bigbuf& b) { return records_in_use(b); }
// The record a relation or price change names, or nullptr when the index
// names no record of b.
inline option* record_in(bigbuf& b, unsigned xr) {
  const int cnt = records_in_use(b);
  return cnt > 0 && xr < static_cast<unsigned>(cnt) ? &b.options[xr] : nullptr;
}
inline const option* record_in(const bigbuf& b, unsigned xr) {
  const int cnt = records_in_use(b);
  return cnt > 0 && xr < static_cast<unsigned>(cnt) ? &b.options[xr] : nullptr;
}

}  // namespace pricedesk
