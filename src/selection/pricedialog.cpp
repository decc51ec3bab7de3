/*
 * Prompts for a list price in a pop-up box and hands the confirmed text to the engine's override,
 * which writes the record.
 */
#include "selection/optionprices.h"

#include <cstdio>
#include <string>

#include "engine/optionrules.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/lineedit.h"

namespace pricedesk {

bool ask_list_price(char (&typed)[kPriceInputMax + 1]) {
  BoxOverlay box(0, 0x70, 12, 20, 14, 60);
  kb_flush();
  disp_showcursor();

  disp_move(13, 22);
  disp_puts("Enter new List Price:  ");
  disp_flush();
  std::string price, ignored;
  bool entered = read_line(price, kPriceInputMax);
  if (entered) {
    disp_move(13, 22);
    disp_puts("Enter to continue.         ");
    disp_flush();
    // This second line's text is discarded; only its result counts, so leaving here also cancels
    // the price already typed.
    entered = read_line(ignored, kPriceInputMax);
  }
  std::snprintf(typed, sizeof typed, "%s", entered ? price.c_str() : "");
  disp_hidecursor();
  box.close();
  return entered;
}

int16_t chgprice(int16_t type, int16_t entry) {
  // The cast turns a negative entry into a large index: -1 becomes 65535.
  option* rec = record_in(*book.base, static_cast<uint16_t>(entry));
  if (!rec) return 0;
  char typed[kPriceInputMax + 1] = "";
  if (ask_list_price(typed)) apply_price_override(type, *rec, typed);
  return 0;
}

}  // namespace pricedesk
