// Builders of style and option records from their lines, and the code
// helpers shared with the second pass.
#pragma once

#include <cstdint>

namespace pricedesk {

// Both build into book.base; a line's buffer must hold kStyleLineSize bytes,
// because a universal option line is rewritten in place.  bldsentry returns
// 2 (and bldoentry 0) when the record table is full.
// approximate: the model's invoice prices are marked approximate ('*').
int16_t bldsentry(char* line, bool approximate);
int16_t bldoentry(char* line);
int16_t bldoptline(char* line);
int16_t percent(int16_t high, int32_t cost, int32_t list);
int16_t bldid(const char* in, char* out);
int16_t findopt(const char* id, int16_t expected);

// The invoice price worked out from a list price and the ratio `percent`
// gave for it.  from_invoice says the ratio came from an invoice price (so
// it is in tenths of a percent); otherwise it is the model's percentage,
// whole percent unless it is above 200.
int32_t invoice_from_ratio(int32_t list, int16_t ratio, bool from_invoice);

// True (and, with debug on, reported) when no record can be added after
// count records; line is the one refused.
bool records_full(int16_t count, const char* line);

}  // namespace pricedesk
