// The yardstick for start-up time and memory: the least an ncurses program
// does to paint one 80x25 screen.  It waits for one key and ends.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) mvaddch(r, c, r == 0 || r == 24 || c == 0 || c == 79 ? '#' : ' ');
  mvaddstr(12, 30, "MINIMAL SCREEN");
  refresh();
  getch();
  endwin();
  return 0;
}
