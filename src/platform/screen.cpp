/*
 * Keeps one 25 by 80 buffer of cells, with cursor and current attribute, in a single file-level
 * state that the display calls change in place. Text goes through write_char, which interprets
 * control codes, wraps and scrolls; rectangle calls work on cells directly and leave the cursor
 * alone. Nothing drawn reaches a backend until screen_present hands the state over. The overlay
 * classes build on the peek and poke calls: they save cells before drawing and restore them on
 * closing, so nested overlays must close in reverse order.
 */
#include "platform/screen.h"

#include "platform/rowfit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace pricedesk {

namespace {

ScreenState screen;
ScreenBackend* backend = nullptr;

// Each row is in the order disp_box indexes it: top left, top right, bottom left, bottom right,
// vertical, horizontal.
constexpr unsigned char kBoxChars[4][6] = {
    {201, 187, 200, 188, 186, 205},
    {218, 191, 192, 217, 179, 196},
    {219, 219, 219, 219, 219, 219},
    {213, 184, 212, 190, 179, 205},
};

cell_t make_cell(unsigned char ch, uint8_t attr) {
  return static_cast<cell_t>((attr << 8) | ch);
}

bool inside(int row, int col) {
  return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
}

// Cells off the screen are dropped here, so callers may pass positions past the edge.
void put_cell(int row, int col, unsigned char ch, uint8_t attr) {
  if (inside(row, col)) screen.cells[row][col] = make_cell(ch, attr);
}

// A rectangle cut down to the screen; empty when nothing of it is on screen.
struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};

// A start past the screen is capped at 1000, not at the last row or column, so the rectangle stays
// empty instead of sliding onto the edge: top 30, bottom 40 becomes 30 to 24. The cap also keeps
// the value within int.
Rect clip(unsigned top, unsigned left, unsigned bottom, unsigned right) {
  Rect r{static_cast<int>(std::min(top, 1000u)), static_cast<int>(std::min(left, 1000u)),
         static_cast<int>(std::min(bottom, static_cast<unsigned>(kScreenRows - 1))),
         static_cast<int>(std::min(right, static_cast<unsigned>(kScreenCols - 1)))};
  return r;
}

void scroll_whole_screen_up() {
  std::memmove(screen.cells[0], screen.cells[1], sizeof screen.cells[0] * (kScreenRows - 1));
  for (int c = 0; c < kScreenCols; ++c)
    screen.cells[kScreenRows - 1][c] = make_cell(' ', screen.attr);
}

void new_line() {
  screen.col = 0;
  if (screen.row >= kScreenRows - 1) {
    screen.row = kScreenRows - 1;
    scroll_whole_screen_up();
  } else {
    ++screen.row;
  }
}

void write_char(unsigned char ch) {
  switch (ch) {
    case 10:
    case 11:
    case 12:
      new_line();
      return;
    case 13:
      screen.col = 0;
      return;
    case 9:
      // Tab stops are every 8 columns and no cells are written: column 5 goes to 8, while 75 would
      // give 80 and is held at 79.
      screen.col = std::min((screen.col / 8 + 1) * 8, kScreenCols - 1);
      return;
    case 8:
      if (screen.col > 0) --screen.col;
      return;
    case 7:
      ++screen.bells;
      return;
    case 127:
      return;
    default:
      break;
  }
  // The wrap waits for the next printable character. Filling column 79 leaves col at 80, so a full
  // last row does not scroll until more text comes.
  if (screen.col >= kScreenCols) new_line();
  put_cell(screen.row, screen.col, ch, screen.attr);
  ++screen.col;
}

}  // namespace

void screen_set_backend(ScreenBackend* b) { backend = b; }
ScreenBackend* screen_backend() { return backend; }
const ScreenState& screen_state() { return screen; }

void screen_reset() {
  screen = ScreenState{};
  // The fresh state has cells of zero, which are not blanks; each becomes 0x0720.
  for (auto& row : screen.cells)
    for (auto& c : row) c = make_cell(' ', 0x07);
}

void screen_present() {
  if (backend) backend->present(screen);
  // Cleared even without a backend, so a bell is reported in one present at most.
  screen.bells = 0;
}

void disp_open() {
  if (!screen.opened) {
    // screen_reset clears usebios too, so a choice made before opening is carried across it.
    bool bios = screen.usebios;
    screen_reset();
    screen.usebios = bios;
  }
  screen.opened = true;
}

void disp_close() {
  screen_present();
  if (backend) backend->close();
  screen.opened = false;
}

void disp_usebios() { screen.usebios = true; }

int disp_getmode() {
  if (screen.usebios) return 7;
  return backend ? backend->video_mode() : 3;
}

void disp_hidecursor() { ++screen.hidden; }

void disp_showcursor() {
  // Stops at zero, so a surplus show call cannot cancel a later hide.
  if (screen.hidden > 0) --screen.hidden;
}

void disp_move(unsigned row, unsigned col) {
  screen.row = static_cast<int>(std::min(row, static_cast<unsigned>(kScreenRows - 1)));
  screen.col = static_cast<int>(std::min(col, static_cast<unsigned>(kScreenCols - 1)));
}

void disp_flush() { screen_present(); }

void disp_setattr(int attr) { screen.attr = static_cast<uint8_t>(attr); }
int disp_getattr() { return screen.attr; }
void disp_startstand() { screen.attr = 0x70; }
void disp_endstand() { screen.attr = 0x07; }

int disp_printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  if (static_cast<size_t>(n) < sizeof small) {
    disp_puts(small);
    return n;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  // The first vsnprintf used up the argument list, so it is started again. A length of 512 comes
  // here, because 512 bytes hold 511 characters and the terminator.
  va_start(args, format);
  vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  disp_puts(big.data());
  return n;
}

int disp_printf_upto(unsigned last, const char* format, ...) {
  // Room for a row well wider than the screen: its blanks may be needed.
  char text[4 * kScreenCols];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return n;
  unsigned col = static_cast<unsigned>(screen.col);
  // Both ends count: cursor at 70 and last at 78 leave 9 columns. The comparison comes first
  // because the unsigned subtraction would wrap when the cursor is already past last.
  size_t room = last >= col ? std::min<size_t>(last - col + 1, kScreenCols) : 0;
  disp_puts(fit_row(text, room).c_str());
  return n;
}

void disp_puts(const char* text) {
  if (!text) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    write_char(*p);
}

void disp_box(int style, int attr, unsigned top, unsigned left, unsigned bottom,
              unsigned right) {
  if (style < 0 || style > 3) style = 0;
  if (top > bottom || left > right) return;
  const unsigned char* ch = kBoxChars[style];
  uint8_t a = static_cast<uint8_t>(attr);
  // Sides are not pulled in to the screen edge as clip would do: with right at 90 the top line
  // runs to column 79 and no right side is drawn.
  int t = static_cast<int>(std::min(top, 1000u)), l = static_cast<int>(std::min(left, 1000u));
  int b = static_cast<int>(std::min(bottom, 1000u)), r = static_cast<int>(std::min(right, 1000u));
  for (int c = l + 1; c < r; ++c) {
    put_cell(t, c, ch[5], a);
    put_cell(b, c, ch[5], a);
  }
  for (int row = t + 1; row < b; ++row) {
    put_cell(row, l, ch[4], a);
    put_cell(row, r, ch[4], a);
  }
  // Corners go last, bottom ones after top ones, so in a box one row high the bottom corners are
  // what shows.
  put_cell(t, l, ch[0], a);
  put_cell(t, r, ch[1], a);
  put_cell(b, l, ch[2], a);
  put_cell(b, r, ch[3], a);
}

void disp_fillbox(unsigned cell, unsigned top, unsigned left, unsigned bottom, unsigned right) {
  Rect r = clip(top, left, bottom, right);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) screen.cells[row][c] = static_cast<cell_t>(cell);
}

void disp_blankbox(int attr, unsigned top, unsigned left, unsigned bottom, unsigned right) {
  disp_fillbox(make_cell(' ', static_cast<uint8_t>(attr)), top, left, bottom, right);
}

// The buffer advances only for cells on the screen: columns 70 to 89 take 10 entries a row, not
// 20. disp_pokebox reads the same packing, so it needs the same rectangle.
void disp_peekbox(cell_t* buffer, unsigned top, unsigned left, unsigned bottom, unsigned right) {
  Rect r = clip(top, left, bottom, right);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) *buffer++ = screen.cells[row][c];
}

void disp_pokebox(const cell_t* buffer, unsigned top, unsigned left, unsigned bottom,
                  unsigned right) {
  Rect r = clip(top, left, bottom, right);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) screen.cells[row][c] = *buffer++;
}

ScreenOverlay::ScreenOverlay(unsigned top, unsigned left, unsigned bottom, unsigned right)
    : top_(top), left_(left), bottom_(bottom), right_(right),
      exceptions_(std::uncaught_exceptions()) {
  Rect r = clip(top, left, bottom, right);
  if (r.bottom >= r.top && r.right >= r.left)
    cells_.resize(static_cast<size_t>((r.bottom - r.top + 1) * (r.right - r.left + 1)));
  disp_peekbox(cells_.data(), top, left, bottom, right);
}

ScreenOverlay::~ScreenOverlay() {
  // A higher count than at opening means an exception is ending this scope. Comparing counts, not
  // testing for zero, lets an overlay opened during unwinding still close normally.
  if (std::uncaught_exceptions() == exceptions_) close();
}

void ScreenOverlay::close() {
  if (!open_) return;
  // Without this flag, the destructor after an explicit close would put old cells over newer
  // drawing.
  open_ = false;
  disp_pokebox(cells_.data(), top_, left_, bottom_, right_);
}

BoxOverlay::BoxOverlay(int style, uint8_t atr, unsigned top, unsigned left, unsigned bottom,
                       unsigned right)
    : covered_(top, left, bottom, right) {
  disp_setattr(atr);
  disp_blankbox(atr, top + 1, left + 1, bottom - 1, right - 1);
  disp_box(style, atr, top, left, bottom, right);
}

BoxOverlay::~BoxOverlay() {
  // Uses the count covered_ took, so both destructors decide alike; covered_'s own runs after this
  // one and finds nothing left to do.
  if (std::uncaught_exceptions() == covered_.exceptions()) close();
}

void BoxOverlay::close() {
  if (!open_) return;
  open_ = false;
  covered_.close();
  disp_setattr(0x07);
}

cell_t disp_peekw(unsigned row, unsigned col) {
  if (row >= static_cast<unsigned>(kScreenRows) || col >= static_cast<unsigned>(kScreenCols))
    return make_cell(' ', 0x07);
  return screen.cells[row][col];
}

void disp_scroll(int lines, unsigned top, unsigned left, unsigned bottom, unsigned right,
                 int attr) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty() || lines == 0) return;
  int height = r.bottom - r.top + 1;
  int n = std::min(std::abs(lines), height);
  cell_t blank = make_cell(' ', static_cast<uint8_t>(attr));
  if (lines > 0) {
    // Going from the top, each source row is read before it is overwritten. Rows 5 to 10 scrolled
    // by 2: row 5 takes row 7, and rows 9 and 10 become blank. Scrolling down needs the opposite
    // order.
    for (int row = r.top; row <= r.bottom; ++row)
      for (int c = r.left; c <= r.right; ++c)
        screen.cells[row][c] = row + n <= r.bottom ? screen.cells[row + n][c] : blank;
  } else {
    for (int row = r.bottom; row >= r.top; --row)
      for (int c = r.left; c <= r.right; ++c)
        screen.cells[row][c] = row - n >= r.top ? screen.cells[row - n][c] : blank;
  }
}

void disp_eeop() {
  cell_t blank = make_cell(' ', screen.attr);
  // Only the cursor's row starts at its column; if that row has just been filled, col is 80 and
  // the row is kept.
  for (int row = screen.row; row < kScreenRows; ++row)
    for (int c = row == screen.row ? screen.col : 0; c < kScreenCols; ++c)
      screen.cells[row][c] = blank;
}

}  // namespace pricedesk
