// The 25 x 80 text screen: a buffer of character/attribute cells with the
// classic direct-video display operations.  Every screen of the program
// draws only through these calls; a backend (the terminal, or nothing in
// tests) shows the buffer when the program is about to wait for a key.
#pragma once

#include <cstdint>

namespace pricedesk {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One cell: attribute in the high byte, code page 437 character in the low.
using cell_t = uint16_t;

struct ScreenState {
  cell_t cells[kScreenRows][kScreenCols];
  int row = 0;
  int col = 0;
  uint8_t attr = 0x07;
  int hidden = 0;        // nesting count of disp_hidecursor
  bool usebios = false;  // monochrome attributes, line-drawing set for boxes
  bool opened = false;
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
const ScreenState& screen_state();
void screen_reset();    // blank buffer, cursor 0,0, attribute 07 (tests)
void screen_present();  // push the buffer to the backend, if any

void disp_open();
void disp_close();
void disp_usebios();
int disp_getmode();
void disp_hidecursor();
void disp_showcursor();
void disp_move(unsigned row, unsigned col);
void disp_flush();
void disp_setattr(int attr);
int disp_getattr();
void disp_startstand();
void disp_endstand();
int disp_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void disp_puts(const char* text);
// disp_printf that writes nothing beyond column `last` of the cursor's row:
// a row drawn inside a frame keeps off the frame, however wide its figures.
int disp_printf_upto(unsigned last, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void disp_box(int style, int attr, unsigned top, unsigned left, unsigned bottom, unsigned right);
void disp_fillbox(unsigned cell, unsigned top, unsigned left, unsigned bottom, unsigned right);
// disp_fillbox with blanks of one attribute: how every screen clears a panel.
void disp_blankbox(int attr, unsigned top, unsigned left, unsigned bottom, unsigned right);
// Buffers hold one cell_t per cell, row by row, (bottom-top+1)*(right-left+1)
// cells.  Rectangles are clipped to the screen.
void disp_peekbox(cell_t* buffer, unsigned top, unsigned left, unsigned bottom, unsigned right);
void disp_pokebox(const cell_t* buffer, unsigned top, unsigned left, unsigned bottom,
                  unsigned right);
// A rectangle of the screen kept so that what a box drawn over it covered
// can be put back.
struct SavedRect {
  unsigned top = 0, left = 0, bottom = 0, right = 0;
  cell_t cells[kScreenRows * kScreenCols] = {};
  void save(unsigned top, unsigned left, unsigned bottom, unsigned right);
  void restore() const;  // the saved cells, where they were
};
cell_t disp_peekw(unsigned row, unsigned col);
void disp_scroll(int lines, unsigned top, unsigned left, unsigned bottom, unsigned right,
                 int attr);
void disp_eeop();

}  // namespace pricedesk
