#include "output/infoviewer.h"

#include <algorithm>
#include <cstdlib>

#include "pricebook/pricebook.h"
#include "shell/conventions.h"
#include "shell/state.h"

namespace pricedesk {

namespace {

constexpr int kFirstRow = 1;
constexpr int kLastRow = 23;
constexpr int kWindowRows = kLastRow - kFirstRow + 1;  // 23
constexpr int kLastWindowShows = 20;                   // the last window: 20 lines, 3 blank rows
constexpr int kPageStep = 18;

// Universal texts are indented as notes under the model's own lines; two
// of them are headings that the screen and the paper set at the margin.
constexpr int16_t kScreenMarginText = 160;
constexpr int16_t kPaperMarginText = 127;

int16_t count_info_lines() {
  int16_t n = 0;
  while (n < kInfoTableSize && book.infoxrtbl[n] != 0) ++n;
  return n;
}

bool is_model_text(int16_t xr) { return xr > 254; }

// Rows first..last show the elements from `element` on; rows past the end stay blank.
void draw_rows(int first, int last, int element, int16_t linecnt) {
  for (int row = first; row <= last && element < linecnt; ++row, ++element) {
    disp_move(static_cast<unsigned>(row), 2);
    dispinfoline(book.infoxrtbl[element]);
  }
}

void show_position(int16_t newtop, int16_t linecnt) {
  disp_move(24, 66);
  disp_printf(" %3d of %d", std::min<int>(newtop + kWindowRows - 1, linecnt), linecnt);
}

void print_to_printer() {
  FILE* prn = print_begin();
  if (!prn) return;
  print_info(prn);
  fputc(12, prn);
  print_end(prn);
}

// Moves the window from oldtop to newtop by scrolling and drawing only the
// rows it uncovers; a jump of more than a window redraws it whole.
void move_window(int16_t oldtop, int16_t newtop, int16_t linecnt) {
  int lines = newtop - oldtop;
  if (std::abs(lines) > kLastWindowShows) {
    disp_blankbox(0x07, kFirstRow, 1, kLastRow, 78);
    draw_rows(kFirstRow, kLastRow, newtop, linecnt);
  } else {
    disp_scroll(lines, kFirstRow, 1, kLastRow, 78, 0x07);
    if (lines > 0)
      draw_rows(kLastRow + 1 - lines, kLastRow, newtop + kWindowRows - lines, linecnt);
    else
      draw_rows(kFirstRow, -lines, newtop, linecnt);
  }
}

}  // namespace

void dispinfoline(int16_t xr) {
  const char* text = datatext(xr);
  if (is_model_text(xr) || xr == kScreenMarginText)
    disp_printf("%s", text);
  else
    disp_printf("    %s", text);
}

void print_info(FILE* out) {
  int16_t linecnt = count_info_lines();
  for (int16_t i = 0; i < linecnt; ++i) {
    int16_t xr = book.infoxrtbl[i];
    const char* text = datatext(xr);
    if (is_model_text(xr) || xr == kPaperMarginText)
      fprintf(out, "%s\n", text);
    else
      fprintf(out, "    %s\n", text);
  }
}

int16_t dispinfo() {
  cell_t saved[kScreenRows * kScreenCols];
  disp_peekbox(saved, 0, 0, kScreenRows - 1, kScreenCols - 1);
  disp_move(0, 0);
  disp_eeop();
  disp_box(0, 0x07, 0, 0, 24, 79);
  show_stack_left();
  disp_move(24, 15);
  disp_puts("Arrows/pgup/pgdn=Move    Esc=Exit   F8=Print");

  int16_t linecnt = count_info_lines();
  // Element 0 is printed but never shown: the window starts at element 1.
  draw_rows(kFirstRow, kLastRow, 1, linecnt);
  int16_t oldtop = 1, newtop = 1;
  show_position(newtop, linecnt);
  kb_flush();

  for (;;) {
    int16_t lines = 0;
    switch (getkey()) {
      case key::Esc:
      case key::Backspace:
        disp_pokebox(saved, 0, 0, kScreenRows - 1, kScreenCols - 1);
        return 0;
      case key::Up: lines = -1; break;
      case key::Down: lines = 1; break;
      case key::PgUp: lines = -kPageStep; break;
      case key::PgDn: lines = kPageStep; break;
      case key::Home: newtop = 1; break;
      case key::End: newtop = static_cast<int16_t>(linecnt - kLastWindowShows); break;
      case key::F8: print_to_printer(); break;
      default: break;
    }
    if (linecnt <= kWindowRows) continue;  // the text fits: nothing moves
    if (lines == 0) lines = static_cast<int16_t>(newtop - oldtop);
    if (lines == 0) continue;
    if (newtop == oldtop) newtop = static_cast<int16_t>(oldtop + lines);
    if (newtop < 1) newtop = 1;
    if (newtop > linecnt - kLastWindowShows) newtop = static_cast<int16_t>(linecnt - kLastWindowShows);
    if (newtop == oldtop) continue;
    move_window(oldtop, newtop, linecnt);
    show_position(newtop, linecnt);
    oldtop = newtop;
  }
}

}  // namespace pricedesk
