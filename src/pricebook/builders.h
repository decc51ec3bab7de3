// Builders of style and option records from their lines, and the code
// helpers shared with the second pass.
#pragma once

#include <cstdint>

#include "pricebook/fields.h"
#include "pricebook/pricebook.h"

namespace pricedesk {

// Both build into book.base; a line's buffer must hold kStyleLineSize bytes,
// because a universal option line is rewritten in place.  bldsentry returns
// 2 (and bldoentry 0) when the record table is full.
// A style line (code;invoice;list;text) becomes the next style record:
// 0 when built, 1 when the line has too few fields.  approximate: the
// model's invoice prices are marked approximate ('*').
int16_t bldsentry(char* line, bool approximate);
// An option line (code;status;invoice;list;text, or a universal "#n" line)
// becomes the next record: returns the record count, 0 when not built, or
// bldoptline's refusal.
int16_t bldoentry(char* line);
// Rewrites a universal option line "#n;status;invoice;list" in place as an
// option line; 0 when done, 1-3 when its number or fields are refused.
int16_t bldoptline(char* line);
// The invoice/list ratio: tenths of a percent (high 0) or whole percent
// (high 1); the model's percentage for a zero invoice, 100 for 0/0 and -1
// for a list price of 0.  Reads book.base->percent.
int16_t percent(int16_t high, int32_t cost, int32_t list);
// The code of a field as records store it: leading blanks skipped, up to 7
// characters up to a blank, padded with spaces into out (8 bytes).  Returns 0.
int16_t bldid(const char* in, char* out);
// bldid of a field's text, read in place.
void field_id(const Field& f, char* out);
// findopt(id, 0) for a code as bldid gives it (seven characters, no zero),
// without findopt's checks of the code's length.
int16_t find_code(const char* id);
// The first record of book.base whose code starts with id, or -1 (reported
// with debug on unless expected is set).
int16_t findopt(const char* id, int16_t expected);

// The unit of a style line's ratio, as `percent(0, ...)` gave it.
// from_invoice says the ratio came from an invoice price (tenths of a
// percent); otherwise it is the model's percentage, whole percent unless it
// is above 200.
RatioUnit style_ratio_unit(int16_t ratio, bool from_invoice);

// True (and, with debug on, reported) when no record can be added after
// count records; line is the one refused.
bool records_full(int16_t count, const char* line);

}  // namespace pricedesk
