/*
 * Edits a typed line one key at a time. edit_key applies a key to the text and reports whether the
 * line goes on; read_line feeds it keys from getkey until one ends or cancels the line.
 */
#include "ui/lineedit.h"

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/conventions.h"

namespace pricedesk {

namespace {
constexpr int kDel = 127;
}  // namespace

bool line_takes(int k) { return k >= ' ' && k <= 255 && k != kDel; }

LineKey edit_key(std::string& text, size_t limit, int k, EscKey esc, Echo echo) {
  if (k == key::Enter || k == '\n') return LineKey::Entered;
  if (k == key::Esc) return esc == EscKey::Cancels ? LineKey::Cancelled : LineKey::Editing;
  // A terminal's DEL is its Backspace key.
  if (k == key::Backspace || k == kDel) {
    if (!text.empty()) {
      text.pop_back();
      // Step back, blank the character, step back again: the cursor ends where the next one goes.
      if (echo == Echo::AtCursor) disp_puts("\b \b");
    }
    return LineKey::Editing;
  }
  // At the limit a further character is dropped without echo and editing goes on.
  if (line_takes(k) && text.size() < limit) {
    text.push_back(static_cast<char>(k));
    const char typed[2] = {static_cast<char>(k), '\0'};
    if (echo == Echo::AtCursor) disp_puts(typed);
  }
  return LineKey::Editing;
}

bool read_line(std::string& text, size_t limit, EscKey esc) {
  if (text.size() > limit) text.resize(limit);
  for (;;) {
    switch (edit_key(text, limit, getkey(), esc)) {
      case LineKey::Entered: return true;
      case LineKey::Cancelled: return false;
      case LineKey::Editing: break;
    }
  }
}

}  // namespace pricedesk
