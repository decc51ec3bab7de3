// The 25 x 80 text screen: a buffer of character/attribute cells with the
// classic direct-video display operations.  Every screen of the program
// draws only through these calls; a backend (the terminal, or nothing in
// tests) shows the buffer when the program is about to wait for a key.
#pragma once

#include <cstdint>
#include <vector>

namespace pricedesk {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One cell: attribute in the high byte, code page 437 character in the low.
using cell_t = uint16_t;

struct ScreenState {
  cell_t cells[kScreenRows][kScreenCols];
  int row = 0;           // cursor
  int col = 0;
  uint8_t attr = 0x07;   // attribute of what is written next
  int hidden = 0;        // nesting count of disp_hidecursor
  bool usebios = false;  // monochrome attributes, line-drawing set for boxes
  bool opened = false;   // between disp_open and disp_close
  int bells = 0;         // bells rung since the last present
};

// What shows the buffer.  The terminal backend implements it; tests use none.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual void present(const ScreenState& screen) = 0;
  virtual int video_mode() = 0;  // 3 colour, 7 monochrome
  virtual void close() = 0;
};

void screen_set_backend(ScreenBackend* backend);  // nullptr: headless
ScreenBackend* screen_backend();
const ScreenState& screen_state();  // the buffer, cursor and attribute
void screen_reset();    // blank buffer, cursor 0,0, attribute 07 (tests)
void screen_present();  // push the buffer to the backend, if any

// The direct-video calls.  All draw into the buffer at the cursor in the
// current attribute; only disp_flush, disp_close and key reads present it.
void disp_open();     // a blank screen the first time; usebios is kept
void disp_close();    // presents the buffer and closes the backend
void disp_usebios();  // monochrome attributes, line-drawing set from now on
int disp_getmode();   // video mode: 7 monochrome (or usebios), else 3
void disp_hidecursor();  // nests: as many disp_showcursor calls show it again
void disp_showcursor();
void disp_move(unsigned row, unsigned col);
void disp_flush();    // presents the buffer
void disp_setattr(int attr);
int disp_getattr();
void disp_startstand();  // attribute 70 (reverse)
void disp_endstand();    // attribute 07
// Both write at the cursor and move it on, wrapping at the row's end.
int disp_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void disp_puts(const char* text);
// disp_printf that writes nothing beyond column `last` of the cursor's row:
// a row drawn inside a frame keeps off the frame, however wide its figures,
// and never shows a figure cut to another number (fit_row).
int disp_printf_upto(unsigned last, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A frame on the rectangle's edge: style 0 double, 1 single, 2 solid block,
// 3 double across and single down; the inside is untouched.
void disp_box(int style, int attr, unsigned top, unsigned left, unsigned bottom, unsigned right);
// Every cell of the rectangle becomes cell.
void disp_fillbox(unsigned cell, unsigned top, unsigned left, unsigned bottom, unsigned right);
// disp_fillbox with blanks of one attribute: how every screen clears a panel.
void disp_blankbox(int attr, unsigned top, unsigned left, unsigned bottom, unsigned right);
// Buffers hold one cell_t per cell, row by row, (bottom-top+1)*(right-left+1)
// cells.  Rectangles are clipped to the screen.
void disp_peekbox(cell_t* buffer, unsigned top, unsigned left, unsigned bottom, unsigned right);
void disp_pokebox(const cell_t* buffer, unsigned top, unsigned left, unsigned bottom,
                  unsigned right);
// A rectangle of the screen that a box, a message or a whole screen is
// drawn over: the covered cells are saved when it opens and put back when it
// closes, by close() or at the end of its scope.  A scope left by an
// exception leaves the screen as it is, so that what stopped inside a box
// (a test out of keys) still finds the box drawn.
class ScreenOverlay {
 public:
  ScreenOverlay(unsigned top, unsigned left, unsigned bottom, unsigned right);
  ~ScreenOverlay();
  ScreenOverlay(const ScreenOverlay&) = delete;
  ScreenOverlay& operator=(const ScreenOverlay&) = delete;
  // Puts the covered cells back; later calls do nothing.
  void close();
  int exceptions() const { return exceptions_; }

 private:
  unsigned top_, left_, bottom_, right_;
  std::vector<cell_t> cells_;  // the rectangle, clipped to the screen
  int exceptions_;             // in flight when it opened
  bool open_ = true;
};

// An overlay framed in `style` and `atr` with a blank inside in the same
// attribute, for dialogs and the help box; the current attribute becomes
// `atr`, and 07 when the box closes.
class BoxOverlay {
 public:
  BoxOverlay(int style, uint8_t atr, unsigned top, unsigned left, unsigned bottom, unsigned right);
  ~BoxOverlay();
  void close();

 private:
  ScreenOverlay covered_;
  bool open_ = true;
};
cell_t disp_peekw(unsigned row, unsigned col);  // the cell at row, col
// Scrolls the rectangle up (lines > 0) or down; freed rows are blank in attr.
void disp_scroll(int lines, unsigned top, unsigned left, unsigned bottom, unsigned right,
                 int attr);
void disp_eeop();  // blanks from the cursor to the end of the screen

}  // namespace pricedesk
