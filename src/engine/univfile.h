// The universal option file: option texts shared by every make and model.
#pragma once

namespace pricedesk {

// Builds the file name from catalogue.optionfile and the year, and loads the
// texts into book.univdata / book.univpt (allocating the block).  Returns
// false, after telling the user, when the file cannot be opened.
bool load_univfile();

}  // namespace pricedesk
