#include "selection/optionprices.h"

#include "engine/optionrules.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace pricedesk {

void ask_list_price(char (&typed)[kPriceInputMax + 1]) {
  BoxOverlay box(0, 0x70, 12, 20, 14, 60);
  kb_flush();
  disp_showcursor();

  disp_move(13, 22);
  disp_puts("Enter new List Price:  ");
  disp_flush();
  kb_getline(typed, kPriceInputMax);
  char line[kPriceInputMax + 1];
  disp_move(13, 22);
  disp_puts("Enter to continue.         ");
  disp_flush();
  kb_getline(line, kPriceInputMax);
  disp_hidecursor();
  box.close();
}

int16_t chgprice(int16_t type, int16_t entry) {
  option* rec = working_record(static_cast<uint16_t>(entry));
  if (!rec) return 0;
  char typed[kPriceInputMax + 1] = "";
  ask_list_price(typed);
  apply_price_override(type, *rec, typed);
  return 0;
}

}  // namespace pricedesk
