// The options screen: price summary box and option list.
#pragma once

#include <cstdint>

namespace pricedesk {

int16_t procoptions(int16_t stxr);
// The chosen style's relations and price changes applied to the options:
// what procoptions does before it shows them.
void apply_style_rules(int16_t stxr);
int16_t procopthead(char act, int16_t stxr);
int16_t selopt();
void bldoptbox(int16_t top);
void displayops(int16_t entry);
// Draws record opxr on screen row line; atr 'R' draws it in reverse (the
// cursor bar), 'N' in its normal colour.  Returns 1.
int16_t dispopline(char atr, int16_t line, int16_t opxr);
int16_t chkifdisp(int16_t entry);

}  // namespace pricedesk
