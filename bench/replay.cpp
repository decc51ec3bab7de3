// The reference for the terminal figures: a small ncurses program that
// draws the program's own frames, with the same glyphs, attributes and
// colours, and nothing else.  Frame 0 is painted at the start; each key
// after that draws the next frame's changed cells (after the last, the
// first key's again); q ends.
//   bench_replay FRAME-FILE

#include <clocale>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "curses_wide.h"
#include "frames.h"

namespace {

using pricedesk::bench::Frame;
using pricedesk::bench::FrameCell;
using pricedesk::bench::kFrameCols;
using pricedesk::bench::kFrameRows;
using pricedesk::bench::read_frames;

// Every colour pair the frames use, set up once before the first frame.
std::map<std::pair<short, short>, short> set_up_pairs(const std::vector<Frame>& frames) {
  std::map<std::pair<short, short>, short> pairs;
  pairs[{COLOR_WHITE, COLOR_BLACK}] = 0;
  for (const Frame& f : frames)
    for (const auto& row : f.cells)
      for (const FrameCell& c : row) {
        auto [it, added] = pairs.try_emplace({c.fg, c.bg}, static_cast<short>(pairs.size()));
        if (added) init_pair(it->second, c.fg, c.bg);
      }
  return pairs;
}

void draw(const Frame& frame, const Frame* before, const std::map<std::pair<short, short>, short>& pairs) {
  for (int r = 0; r < kFrameRows; ++r)
    for (int c = 0; c < kFrameCols; ++c) {
      const FrameCell& cell = frame.cells[r][c];
      if (before && before->cells[r][c] == cell) continue;
      wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), 0};
      cchar_t cc;
      setcchar(&cc, text, cell.attrs, pairs.at({cell.fg, cell.bg}), nullptr);
      mvadd_wch(r, c, &cc);
    }
  curs_set(frame.cursor_visible ? 1 : 0);
  move(frame.cursor_row, frame.cursor_col);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<Frame> frames = read_frames(argv[1]);
  if (frames.empty()) return 1;
  std::setlocale(LC_ALL, "");
  set_escdelay(25);
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  auto pairs = set_up_pairs(frames);
  draw(frames[0], nullptr, pairs);
  // Keys past the last frame start the frames again from the first key's:
  // the sequences end on the screen they began on, and are given twice
  // over for the instructions of a second pass.
  for (size_t at = 0; getch() != 'q';) {
    if (frames.size() < 2) continue;
    const size_t next = at + 1 < frames.size() ? at + 1 : 1;
    draw(frames[next], &frames[at], pairs);
    at = next;
  }
  endwin();
  return 0;
}
