// Program-wide state of style and option selection: the display flags of
// the option list and the style list's remembered highlight.
#pragma once

#include <cstdint>

namespace pricedesk {

struct SelectionState {
  int16_t dispincl = 1;    // F3: standard equipment listed
  int16_t Eover = 0;       // Alt-L: unavailable records listed and printed too
  int16_t dispreqopt = 1;  // F6 shows requirements
  // The make and model whose styles the list shows, set by the caller
  // before it opens the list.
  int16_t listed_make = 0;
  int16_t listed_model = 0;
  // style list cursor, kept for the whole run of the program
  int16_t entry = 0;    // highlighted style's record index
  int16_t line = 0;     // its screen row
  int16_t svmdlxr = 0;  // model and make the cursor belongs to
  int16_t svmkxr = 0;
  char lastsearch[32] = "";  // what '/' looked for last, for "n" and an empty '/'
};
inline SelectionState selection;

}  // namespace pricedesk
