/*
 * Runs a one-line text prompt: draws the row once, then echoes each key itself until Enter or Esc.
 */
#include "shell/prompt.h"

#include <cstring>

#include "platform/screen.h"
#include "shell/conventions.h"

namespace pricedesk {

namespace {

constexpr unsigned kFirstCol = 1, kLastCol = 78;

void draw_prompt(unsigned row, uint8_t atr, const char* lead, const char* hint, const char* text) {
  disp_blankbox(atr, row, kFirstCol, row, kLastCol);
  disp_setattr(atr);
  size_t hint_len = std::strlen(hint);
  // A longer hint is left out, as the unsigned column would reach 0 or wrap; a 10-character hint
  // starts at column 68.
  if (hint_len < kLastCol) {
    disp_move(row, static_cast<unsigned>(kLastCol - hint_len));
    disp_puts(hint);
  }
  // Lead and text are written last so that the cursor stands where typing continues.
  disp_move(row, kFirstCol + 1);
  disp_puts(lead);
  disp_puts(text);
}

}  // namespace

bool prompt_line(unsigned row, uint8_t atr, const char* lead, const char* hint, char* text,
                 int limit) {
  ScreenOverlay covered(row, 0, row, kScreenCols - 1);
  int saved_attr = disp_getattr();
  int len = 0;
  text[0] = '\0';
  draw_prompt(row, atr, lead, hint, text);
  disp_showcursor();
  bool entered = false;
  for (;;) {
    int16_t k = getkey();
    if (k == key::Enter) {
      entered = true;
      break;
    }
    // Esc leaves what was typed so far in text, so only the return value tells a cancel from an
    // entry.
    if (k == key::Esc) break;
    if (k == key::Backspace && len > 0) {
      text[--len] = '\0';
      disp_puts("\b \b");
    } else if (k >= 32 && k < 127 && len < limit) {
      text[len++] = static_cast<char>(k);
      text[len] = '\0';
      char echo[2] = {static_cast<char>(k), '\0'};
      disp_puts(echo);
    }
  }
  disp_hidecursor();
  covered.close();
  disp_setattr(saved_attr);
  return entered;
}

}  // namespace pricedesk
