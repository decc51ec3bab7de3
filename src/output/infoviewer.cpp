/*
 * Pages the book's information lines through a full-screen overlay: dispinfo draws the first
 * window itself, then hands page_text one callback that repaints rows from the same element table
 * and another that prints from the book.
 */
#include "output/infoviewer.h"

#include "engine/infotext.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"
#include "ui/conventions.h"
#include "ui/viewer.h"

namespace pricedesk {

namespace {

constexpr int kFirstRow = 1;
constexpr int kLastRow = 23;

// Rows first..last show the elements from `element` on; rows past the end stay blank.
void draw_rows(int first, int last, int element, int16_t linecnt) {
  // With linecnt 10 and a start at element 1, rows 1 to 9 are written and the loop stops, so
  // infoxrtbl is not read past its count.
  for (int row = first; row <= last && element < linecnt; ++row, ++element) {
    disp_move(static_cast<unsigned>(row), 2);
    dispinfoline(book.infoxrtbl[element]);
  }
}

void print_to_printer() {
  FILE* prn = print_begin();
  if (!prn) return;
  print_info(book, prn);
  fputc(12, prn);
  print_end(prn);
}

}  // namespace

void dispinfoline(int16_t xr) {
  const char* text = datatext(book, xr);
  if (is_model_text(xr) || xr == kScreenMarginText)
    disp_printf("%s", text);
  else
    disp_printf("    %s", text);
}

int16_t dispinfo() {
  ScreenOverlay viewer(0, 0, kScreenRows - 1, kScreenCols - 1);
  disp_move(0, 0);
  disp_eeop();
  disp_box(0, 0x07, 0, 0, 24, 79);
  show_stack_left();
  disp_move(24, 15);
  disp_puts("Arrows/pgup/pgdn=Move    Esc=Exit   F8=Print");

  int16_t linecnt = count_info_lines(book);
  // Element 0 is printed but never shown: the window starts at element 1.
  draw_rows(kFirstRow, kLastRow, 1, linecnt);
  TextWindow window;
  window.linecnt = linecnt;
  window.attr = 0x07;
  // The pager gives first element, top row and row count: 5, 1, 23 puts elements 5 to 27 in rows 1
  // to 23.
  window.draw = [linecnt](int first, int top, int count) {
    draw_rows(top, top + count - 1, first, linecnt);
  };
  window.print = print_to_printer;
  page_text(window);
  viewer.close();
  return 0;
}

}  // namespace pricedesk
