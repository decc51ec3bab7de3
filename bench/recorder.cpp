// The program itself, writing every frame it presents to a file as curses
// holds it, so that the replay reference can draw the very same frames:
//   bench_recorder FRAME-FILE [program arguments]

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "app/program.h"
#include "curses_wide.h"
#include "frames.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

using pricedesk::bench::Frame;

pricedesk::bench::FrameCell cell_at(int row, int col) {
  cchar_t cc;
  mvwin_wch(stdscr, row, col, &cc);
  wchar_t text[CCHARW_MAX + 1] = {};
  attr_t attrs = 0;
  short pair = 0, fg = 0, bg = 0;
  getcchar(&cc, text, &attrs, &pair, nullptr);
  pair_content(pair, &fg, &bg);
  return {static_cast<uint32_t>(text[0]), static_cast<uint32_t>(attrs & ~A_COLOR), fg, bg};
}

class Recorder final : public pricedesk::ScreenBackend {
 public:
  Recorder(pricedesk::ScreenBackend* shown, int fd) : shown_(shown), fd_(fd) {}
  void present(const pricedesk::ScreenState& state) override {
    shown_->present(state);
    int row = 0, col = 0;
    getyx(stdscr, row, col);
    frame_.cursor_row = row;
    frame_.cursor_col = col;
    frame_.cursor_visible = state.hidden == 0;
    for (int r = 0; r < pricedesk::bench::kFrameRows; ++r)
      for (int c = 0; c < pricedesk::bench::kFrameCols; ++c) frame_.cells[r][c] = cell_at(r, c);
    wmove(stdscr, row, col);
    if (::write(fd_, &frame_, sizeof frame_) != static_cast<ssize_t>(sizeof frame_))
      std::perror("bench_recorder");
  }
  int video_mode() override { return shown_->video_mode(); }
  void close() override { shown_->close(); }

 private:
  pricedesk::ScreenBackend* shown_;
  int fd_;
  Frame frame_{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_recorder FRAME-FILE [ARGS]\n");
    return 2;
  }
  int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || !pricedesk::terminal_open()) return 1;
  // The program finds the terminal open and keeps the backend it has.
  Recorder recorder(pricedesk::screen_backend(), fd);
  pricedesk::screen_set_backend(&recorder);
  argv[1] = argv[0];
  return pricedesk::run_program(argc - 1, argv + 1);
}
