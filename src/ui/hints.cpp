/*
 * Keeps one line of text waiting and draws it on a single screen row while the next key is read.
 * hint_at_next_key queues the text, a later one replacing an earlier one, and the next PendingHint
 * draws it and uses it up; its destructor gives the row, cursor and attribute back.
 */
#include "ui/hints.h"

#include <exception>
#include <utility>

#include "shell/state.h"
#include "ui/colours.h"

namespace pricedesk {

namespace {
constexpr unsigned kHintRow = 23;
constexpr unsigned kHintCol = 2;
constexpr size_t kHintWidth = 74;  // columns 2 to 77, inside any frame
}  // namespace

void hint_at_next_key(std::string text) {
  if (text.size() > kHintWidth - 2) text.resize(kHintWidth - 2);
  hints.at_next_key = std::move(text);
}

void drop_hint() { hints.at_next_key.clear(); }

PendingHint::PendingHint() {
  // With no text covered_ stays empty, which tells the destructor to do nothing.
  if (hints.at_next_key.empty()) return;
  const ScreenState& s = screen_state();
  // Saved first, since the drawing below moves the cursor and changes the attribute.
  row_ = s.row;
  col_ = s.col;
  attr_ = s.attr;
  covered_.emplace(kHintRow, 0, kHintRow, kScreenCols - 1);
  disp_setattr(colours.msgatr);
  disp_move(kHintRow, kHintCol);
  disp_printf(" %s ", hints.at_next_key.c_str());
  hints.at_next_key.clear();
  disp_move(static_cast<unsigned>(row_), static_cast<unsigned>(col_));
}

PendingHint::~PendingHint() {
  // Left by an exception, the screen stays as it is, hint and all.
  if (!covered_ || std::uncaught_exceptions() > covered_->exceptions()) return;
  covered_->close();
  disp_move(static_cast<unsigned>(row_), static_cast<unsigned>(col_));
  disp_setattr(attr_);
}

// A long path keeps its end, which names the file.
std::string printed_hint(const std::string& destination) {
  const bool command = !destination.empty() && destination[0] == '|';
  std::string lead = command ? "Printed: the job went to the command " : "Printed: the job was added to ";
  std::string where = command ? destination.substr(1) : destination;
  // The width less two blanks, the lead and the full stop. The lead for a file has 30 characters,
  // so room is 41 and a longer path becomes three dots and its last 38.
  const size_t room = kHintWidth - 2 - lead.size() - 1;
  if (where.size() > room) where = "..." + where.substr(where.size() - (room - 3));
  return lead + where + ".";
}

}  // namespace pricedesk
