/*
 * Offers a four-line menu over the current screen and prints the price summary in the form chosen.
 * The print job is opened before the menu takes a key, so leaving the menu without printing must
 * still end the job. The line picked, counted from 1, is itself the form number handed to
 * print_summary, and the last line means leave without printing.
 */
#include "output/printout.h"

#include "platform/printer.h"
#include "ui/conventions.h"

namespace pricedesk {

namespace {

constexpr int kMenuTop = 13, kMenuLeft = 15, kMenuBottom = 18, kMenuRight = 60;
constexpr int16_t kMenuLines = 4;
constexpr int16_t kExitLine = 4;
constexpr const char* kMenuText[kMenuLines] = {
    "Print with Selected Options", "Print with Selected and Included Options",
    "Print with All Options", "Exit"};

int16_t run_menu() {
  int16_t entry = 0;  // the menu's lines count from 1
  auto redraw = [](int16_t e, bool on) { priceline(on ? 1 : 0, static_cast<int16_t>(e + 1)); };
  MenuPlace place{kMenuTop + 1, kMenuLeft + 1, kMenuRight - 1,
                  [](int16_t e) { return kMenuText[e]; }};
  int16_t k = menu_keys(entry, kMenuLines, redraw, {key::Enter, key::F12, key::Esc, key::Backspace},
                        place);
  // The entry counts from 0, so Enter or F12 on the third line gives 2 + 1 = 3; Esc and Backspace
  // come out as the Exit line wherever the bar stands.
  return k == key::Enter || k == key::F12 ? static_cast<int16_t>(entry + 1) : kExitLine;
}

void draw_menu() {
  disp_box(0, 0x07, kMenuTop, kMenuLeft, kMenuBottom, kMenuRight);
  disp_blankbox(0x07, kMenuTop + 1, kMenuLeft + 1, kMenuBottom - 1, kMenuRight - 1);
  disp_move(kMenuTop, 30);
  disp_puts("SELECT PRINT OPTION");
  for (int16_t line = 1; line <= kMenuLines; ++line) priceline(line == 1 ? 1 : 0, line);
}

}  // namespace

void priceline(int16_t mode, int16_t line) {
  if (line < 1 || line > kMenuLines) return;
  disp_move(static_cast<unsigned>(kMenuTop + line), 17);
  disp_setattr(mode == 1 ? 0x70 : 0x07);
  // Padding to 40 keeps the highlight bar one width, columns 17 to 56, inside the frame at column
  // 60.
  disp_printf("%-40s", kMenuText[line - 1]);
  disp_setattr(0x07);
}

int16_t printprice(bool show_all) {
  show_stack_left();
  ScreenOverlay menu(kMenuTop, kMenuLeft, kMenuBottom, kMenuRight);
  draw_menu();
  kb_flush();
  PrintJobOwner prn(print_begin());
  if (!prn) {
    menu.close();
    disp_setattr(0x07);
    return 0;
  }
  int16_t form = run_menu();
  bool printed = form != kExitLine;
  if (printed) print_summary(book, prn.get(), form, show_all);
  menu.close();
  disp_setattr(0x07);
  // A job left at the menu printed nothing, so its end has nothing to report.
  if (!printed)
    prn.reset();
  else if (!print_end(prn.release()))
    disp_setattr(0x07);
  return 0;
}

}  // namespace pricedesk
