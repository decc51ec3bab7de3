// The yardstick for the terminal figures: the least an ncurses program does
// to paint one 80x25 screen and to move a highlight bar over a list.
//   bench_minimal_curses paint   paints a full screen, waits for one key, ends
//   bench_minimal_curses bar     a 15-line list; Down/Up move the bar, q ends
#include <curses.h>

#include <clocale>
#include <cstring>

namespace {

void paint_screen() {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) mvaddch(r, c, r == 0 || r == 24 || c == 0 || c == 79 ? '#' : ' ');
  mvaddstr(12, 30, "MINIMAL SCREEN");
}

void draw_line(int i, bool lit) {
  if (lit) attron(A_REVERSE);
  mvprintw(9 + i, 2, "%3d  OPT%03d  O     Option line %03d            %6d  %6d", i + 1, i, i, 100 + i, 120 + i);
  if (lit) attroff(A_REVERSE);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  paint_screen();
  if (argc > 1 && std::strcmp(argv[1], "bar") == 0) {
    int at = 0;
    for (int i = 0; i < 15; ++i) draw_line(i, i == at);
    for (int k; (k = getch()) != 'q';) {
      int next = k == KEY_DOWN ? at + 1 : k == KEY_UP ? at - 1 : at;
      if (next < 0 || next > 14) continue;
      draw_line(at, false);
      draw_line(next, true);
      at = next;
    }
  } else {
    refresh();
    getch();
  }
  endwin();
  return 0;
}
