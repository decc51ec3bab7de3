// The model's information text: the lines of the information table, as F2
// shows them and as they are printed.
#pragma once

#include "pricebook/pricebook.h"

#include <cstdint>
#include <cstdio>

namespace pricedesk {

// Universal texts are indented as notes under the model's own lines; two
// of them are headings that the screen and the paper set at the margin.
constexpr int16_t kScreenMarginText = 160;
constexpr int16_t kPaperMarginText = 127;

// The lines of the information table of the book in use.
int16_t count_info_lines(const PriceBookState& pb);
// Whether description index xr is the model's own text (not a universal one).
inline bool is_model_text(int16_t xr) { return xr > 254; }
// The printed form of the information text (without the final form feed).
void print_info(const PriceBookState& pb, FILE* out);

}  // namespace pricedesk
