// Saved quotes on the screens: the save dialog of the options screen (F7),
// the last unsaved build kept on Esc, and the list of saved quotes of the
// main menu (F7), from which a quote is reopened, deleted or printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quotes/store.h"

namespace pricedesk {

struct QuotesUi {
  std::unique_ptr<QuoteStore> store;
  bool tried = false;  // the file was opened, or found unusable and reported
  // The quote the build on screen was reopened from or last saved as (its
  // number, identity, version, customer and note; no steps), while
  // buildlog.kept_as names it: what F7 may update.
  SavedQuote opened;
};
inline QuotesUi quotes_ui;

// Plugs the save dialog and the unsaved-build keeper into the options screen.
void install_quote_hooks();
// The store, opened on first use; nullptr, after telling the user once,
// when the file cannot be used.
QuoteStore* quote_store();
// The same for a key the user pressed to reach saved quotes (F7): a file
// that could not be used is tried again, and the user is told each time.
QuoteStore* quote_store_asked_for();
// F7 on the options screen.
void save_quote_dialog();
// Esc from the options screen with changes not saved.
void keep_unsaved_build();
// F7 on the main menu.
void saved_quotes_screen();

// The differences a reopened quote shows, as the lines of their box (70
// wide): one longer than that goes on at the next lines, indented by two
// and broken between words (a word too long for a line is cut).
std::vector<std::string> difference_lines(const std::vector<std::string>& differences);

// Reads a line of at most width bytes at row, col with the line editor,
// the field drawn whole after each key: Enter ends (true), Esc cancels
// (false).  text holds what is shown at the start.
bool edit_line(unsigned row, unsigned col, size_t width, std::string& text);

}  // namespace pricedesk
