// A one-line prompt typed over one row of a screen, which comes back when
// the prompt closes.
#pragma once

#include <cstdint>

namespace pricedesk {

// Reads a text of at most limit characters on `row`, over columns 1 to 78
// in attribute atr: `lead` first, then what is typed (the line editor's
// characters and keys), and `hint` at the right end.  Esc cancels.
// Returns false when cancelled; text holds limit + 1 characters.
bool prompt_line(unsigned row, uint8_t atr, const char* lead, const char* hint, char* text,
                 int limit);

}  // namespace pricedesk
