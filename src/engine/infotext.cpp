/*
 * Prints the information table's texts in order, indenting the universal ones except the paper
 * heading.
 */
#include "engine/infotext.h"

#include "pricebook/pricebook.h"

namespace pricedesk {

// The first zero entry ends the list; a full table has none, so its size bounds the scan.
int16_t count_info_lines(const PriceBookState& pb) {
  int16_t n = 0;
  while (n < kInfoTableSize && pb.infoxrtbl[n] != 0) ++n;
  return n;
}

void print_info(const PriceBookState& pb, FILE* out) {
  int16_t linecnt = count_info_lines(pb);
  for (int16_t i = 0; i < linecnt; ++i) {
    int16_t xr = pb.infoxrtbl[i];
    const char* text = datatext(pb, xr);
    if (is_model_text(xr) || xr == kPaperMarginText)
      fprintf(out, "%s\n", text);
    else
      fprintf(out, "    %s\n", text);
  }
}

}  // namespace pricedesk
