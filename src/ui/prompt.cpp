/*
 * Runs a one-line prompt over a screen row: saves the row and attribute, draws the lead and hint,
 * lets read_line edit and echo the text, then puts both back.
 */
#include "ui/prompt.h"

#include <cstring>
#include <string>

#include "platform/screen.h"
#include "ui/conventions.h"
#include "ui/lineedit.h"

namespace pricedesk {

namespace {

constexpr unsigned kFirstCol = 1, kLastCol = 78;

void draw_prompt(unsigned row, uint8_t atr, const char* lead, const char* hint, const char* text) {
  disp_blankbox(atr, row, kFirstCol, row, kLastCol);
  disp_setattr(atr);
  size_t hint_len = std::strlen(hint);
  // A hint too long for the row is left out, which also keeps the unsigned subtraction from
  // wrapping; one of 10 characters stands on columns 68 to 77.
  if (hint_len < kLastCol) {
    disp_move(row, static_cast<unsigned>(kLastCol - hint_len));
    disp_puts(hint);
  }
  disp_move(row, kFirstCol + 1);
  disp_puts(lead);
  disp_puts(text);
}

}  // namespace

bool prompt_line(unsigned row, uint8_t atr, const char* lead, const char* hint, char* text,
                 int limit) {
  ScreenOverlay covered(row, 0, row, kScreenCols - 1);
  int saved_attr = disp_getattr();
  text[0] = '\0';
  draw_prompt(row, atr, lead, hint, text);
  disp_showcursor();
  std::string typed;
  bool entered = read_line(typed, static_cast<size_t>(limit < 0 ? 0 : limit));
  // Done after a cancel too. typed never exceeds limit, so with its terminator it fits limit + 1
  // characters.
  std::memcpy(text, typed.c_str(), typed.size() + 1);
  disp_hidecursor();
  covered.close();
  disp_setattr(saved_attr);
  return entered;
}

}  // namespace pricedesk
