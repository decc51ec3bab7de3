// Finding a record of the option list or the style list by a piece of its
// code or description: '/' asks for the text, "n" finds the next match.
#pragma once

#include <cstdint>

#include "pricebook/pricebook.h"

namespace pricedesk {

// The longest text a search takes.
constexpr int kSearchChars = 30;

// Where a search ended.
struct SearchFind {
  enum Where {
    Listed,          // on a row of the list: index is the record to highlight
    HiddenByF3,      // only in standard equipment that F3 has hidden
    HiddenByAltL,    // only in records shown with Alt-L on
    Nowhere,
  } where = Nowhere;
  int16_t index = -1;
};

// The next option record of the working price book after `from`, wrapping from the last to the first
// and ending with `from` itself, that matches text and shows on the option
// list as its display flags stand; when none does, whether one that is
// hidden by F3 or by Alt-L would.
SearchFind find_option(int16_t from, const char* text);
// The same over the styles, which are all listed.
SearchFind find_style(int16_t from, const char* text);

enum class SearchList { Options, Styles };

// The keys '/' and "n" of a list whose highlighted record is `from`: '/'
// asks for the text on row 24 (an empty text repeats the last search), "n"
// repeats the last search.  Returns the record to highlight, or -1 when
// there is none (the message box then says why) or the search was
// cancelled.  Any other key: -1.
int16_t search_key(int16_t k, SearchList list, int16_t from);

}  // namespace pricedesk
