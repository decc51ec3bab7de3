/*
 * Draws on the 80x25 text screen with the disp_ calls and reads the cells back through text_at,
 * char_at and attr_at. A cell holds its attribute in the high byte and its character in the low
 * byte. The cursor and the current attribute carry over from call to call, so tests position the
 * cursor before writing, and loops over cases that draw text start with screen_reset. Overlays,
 * clipping, scrolling and control characters are covered as well.
 */
#include "platform/screen.h"

#include <string>

#include "support/harness.h"

namespace pricedesk::test {
namespace {

class ScreenOps : public ProgramTest {};

TEST_F(ScreenOps, TextWrapsAfterColumn79AndScrollsOnLastRow) {
  // Columns 78 and 79 take "ab", and "c" goes on at column 0 of the next row.
  disp_move(0, 78);
  disp_puts("abc");
  EXPECT_EQ(text_at(0, 78, 2), "ab");
  EXPECT_EQ(text_at(1, 0, 1), "c");
  disp_move(24, 0);
  disp_puts("last\nnext");
  EXPECT_EQ(text_at(23, 0, 4), "last");
  EXPECT_EQ(text_at(24, 0, 4), "next");
  EXPECT_EQ(text_at(0, 0, 1), "c");  // row 1 moved up to row 0
}

// An overlay gives back what it covered when closed or when its scope
// ends, once; left by an exception it leaves the screen as drawn, so a test
// stopped inside a box still reads the box.  A rectangle reaching past the
// screen's edge is kept clipped.
TEST_F(ScreenOps, OverlayGivesBackWhatItCovered) {
  // The ways an overlay can end: by close(), by its scope, by both in turn, or by an exception
  // passing through.
  enum class Ends { Close, Scope, CloseThenScope, Exception };
  struct Case {
    Ends ends;
    unsigned top, left, bottom, right;
    bool given_back;
  };
  // The last rectangle reaches row 30 and column 99, and is kept only up to row 24 and column 79.
  // Every rectangle covers the cell at (24, 70) where the text is written.
  const Case cases[] = {{Ends::Close, 23, 0, 24, 79, true},   {Ends::Scope, 23, 0, 24, 79, true},
                        {Ends::CloseThenScope, 23, 0, 24, 79, true},
                        {Ends::Exception, 23, 0, 24, 79, false}, {Ends::Scope, 20, 70, 30, 99, true}};
  for (const Case& c : cases) {
    screen_reset();
    disp_move(24, 70);
    disp_puts("under");
    auto draw_over = [&] {
      disp_blankbox(0x4A, c.top, c.left, c.bottom, c.right);
      disp_move(24, 70);
      disp_puts("OVER!");
    };
    try {
      ScreenOverlay overlay(c.top, c.left, c.bottom, c.right);
      draw_over();
      if (c.ends == Ends::Close || c.ends == Ends::CloseThenScope) overlay.close();
      if (c.ends == Ends::CloseThenScope) draw_over();  // a later drawing is not undone
      if (c.ends == Ends::Exception) throw KeysExhausted();
    } catch (const KeysExhausted&) {
    }
    // After close() the second drawing must survive, which shows that the destructor does not
    // restore a second time.
    const char* expected = c.ends == Ends::CloseThenScope ? "OVER!" : c.given_back ? "under" : "OVER!";
    EXPECT_EQ(text_at(24, 70, 5), expected) << static_cast<int>(c.ends) << " " << c.top;
  }
}

TEST_F(ScreenOps, BoxOverlayFramesAndEndsInAttribute07) {
  // The attribute set here is not what comes back: closing the box leaves 0x07, whatever was in
  // force before.
  disp_setattr(0x1E);
  {
    BoxOverlay box(0, 0x70, 12, 20, 14, 60);
    EXPECT_EQ(disp_getattr(), 0x70);
    EXPECT_EQ(attr_at(13, 30), 0x70);
    EXPECT_EQ(char_at(12, 20), 201);  // the double frame's corner
  }
  EXPECT_EQ(disp_getattr(), 0x07);
  EXPECT_EQ(char_at(12, 20), ' ');
  EXPECT_EQ(attr_at(13, 30), 0x07);
}

TEST_F(ScreenOps, ControlCharacters) {
  // Each row gives where the cursor ends after starting at column 0 of row 5. The tab goes from
  // column 1 to 8, and "b" then leaves the cursor at 9. 0x7F takes no column, and 0x0B and 0x0C
  // both go to the start of the next row.
  struct Case { const char* text; int row, col; } cases[] = {
      {"ab\rc", 5, 1}, {"a\tb", 5, 9}, {"ab\bc", 5, 2}, {"a\x7f" "b", 5, 2},
      {"a\x0b" "b", 6, 1}, {"a\x0c" "b", 6, 1},
  };
  for (const auto& c : cases) {
    screen_reset();
    disp_move(5, 0);
    disp_puts(c.text);
    EXPECT_EQ(screen_state().row, c.row) << c.text;
    EXPECT_EQ(screen_state().col, c.col) << c.text;
  }
  screen_reset();
  disp_move(0, 0);
  // Codes 1 and 27 have no control effect here and are drawn as characters.
  disp_puts("\x01\x1b");
  EXPECT_EQ(char_at(0, 0), 1);
  EXPECT_EQ(char_at(0, 1), 27);
}

TEST_F(ScreenOps, NothingIsWrittenOutsideTheScreen) {
  disp_box(0, 0x17, 20, 70, 40, 120);
  disp_fillbox(0x1741, 23, 78, 90, 200);
  disp_scroll(3, 20, 70, 99, 99, 0x07);
  disp_scroll(-300, 0, 0, 24, 79, 0x07);
  // Unclipped, rows 24 to 30 by two columns would need 14 cells. Clipping leaves the 2 cells of
  // row 24, so four are enough.
  cell_t buf[4] = {};
  disp_peekbox(buf, 24, 78, 30, 79);
  disp_pokebox(buf, 24, 78, 30, 79);
  disp_move(500, 500);
  disp_puts("x");
  // Reading outside the screen gives a blank in attribute 0x07.
  EXPECT_EQ(disp_peekw(99, 99), 0x0720);
}

TEST_F(ScreenOps, BoundedWritesStopAtTheirLastColumn) {
  // The last column is included, so 70 to 78 has room for nine characters. A limit of 69 lies left
  // of the start and nothing is written.
  struct Case { unsigned col, last; const char* text; const char* row; } cases[] = {
      {70, 78, "abcdefghijklmno", "abcdefghi "}, {70, 78, "1234", "1234      "},
      // A figure is not cut to another number.
      {70, 78, "123456789012345", "********* "},
      {70, 69, "1234", "          "}, {75, 79, "abcdefgh", "     abcde"},
  };
  for (const auto& c : cases) {
    screen_reset();
    disp_box(0, 0x07, 0, 0, 2, 79);
    disp_move(1, c.col);
    disp_printf_upto(c.last, "%s", c.text);
    std::string want = c.row;
    // With a limit below 79 the box's right edge in column 79 must still stand; with 79 the text
    // may overwrite it.
    if (c.last < 79) want.back() = '\xba';
    EXPECT_EQ(text_at(1, 70, 10), want) << c.text << " to " << c.last;
    EXPECT_EQ(text_at(2, 0, 1), "\xc8") << "nothing wraps to the next row";
  }
}

TEST_F(ScreenOps, ScrollUpAndDownFillFreedRows) {
  for (unsigned r = 0; r < 5; ++r) {
    disp_move(r, 0);
    disp_printf("%d", r);
  }
  // A positive count moves rows up: row 2 lands on row 0, and the freed rows 3 and 4 take the
  // given attribute.
  disp_scroll(2, 0, 0, 4, 9, 0x1F);
  EXPECT_EQ(text_at(0, 0, 1), "2");
  EXPECT_EQ(text_at(2, 0, 1), "4");
  EXPECT_EQ(attr_at(3, 0), 0x1F);
  // A negative count moves rows down, so the "2" goes from row 0 to row 1 and row 0 is blank.
  disp_scroll(-1, 0, 0, 4, 9, 0x07);
  EXPECT_EQ(text_at(1, 0, 1), "2");
  EXPECT_EQ(text_at(0, 0, 1), " ");
}

// Each hide needs its own show. The third show is one too many and must leave the count at 0, or a
// later hide would have no effect.
TEST_F(ScreenOps, CursorHidingNests) {
  disp_hidecursor();
  disp_hidecursor();
  disp_showcursor();
  EXPECT_EQ(screen_state().hidden, 1);
  disp_showcursor();
  disp_showcursor();
  EXPECT_EQ(screen_state().hidden, 0);
}

TEST_F(ScreenOps, BoxStylesUseTheirCharacters) {
  // For each style, the top left corner and the horizontal edge.
  const unsigned char expected[4][2] = {{201, 205}, {218, 196}, {219, 219}, {213, 205}};
  for (int style = 0; style < 4; ++style) {
    disp_box(style, 0x07, 2, 2, 4, 6);
    EXPECT_EQ(char_at(2, 2), expected[style][0]);
    EXPECT_EQ(char_at(2, 3), expected[style][1]);
  }
}


TEST_F(ScreenOps, PeekedRectangleComesBackWhole) {
  disp_move(3, 5);
  disp_setattr(0x1E);
  disp_puts("abc");
  disp_move(4, 5);
  disp_puts("def");
  // Two rows of three columns; the second row starts at index 3.
  cell_t saved[6];
  disp_peekbox(saved, 3, 5, 4, 7);
  EXPECT_EQ(saved[0], 0x1E00 | 'a');  // row by row
  EXPECT_EQ(saved[3], 0x1E00 | 'd');
  disp_fillbox(0x4720, 0, 0, 24, 79);
  disp_pokebox(saved, 3, 5, 4, 7);
  EXPECT_EQ(text_at(3, 4, 5), " abc ");
  EXPECT_EQ(text_at(4, 5, 3), "def");
  EXPECT_EQ(attr_at(4, 7), 0x1E);
  // Column 8 lies just right of the rectangle and must keep the fill's attribute.
  EXPECT_EQ(attr_at(4, 8), 0x47);
}

// The cells before the cursor on its own row stay; those from the cursor to the last cell become
// blanks in the current attribute.
TEST_F(ScreenOps, ClearToEndOfScreenStartsAtTheCursor) {
  disp_fillbox(0x0758, 0, 0, 24, 79);  // 'X' everywhere
  disp_move(10, 40);
  disp_setattr(0x17);
  disp_eeop();
  EXPECT_EQ(text_at(10, 38, 3), "XX ");
  EXPECT_EQ(attr_at(10, 40), 0x17);
  EXPECT_EQ(attr_at(24, 79), 0x17);
  EXPECT_EQ(text_at(11, 0, 1), " ");
  EXPECT_EQ(text_at(9, 79, 1), "X");
}

TEST_F(ScreenOps, LongFormattedTextIsWrittenWhole) {
  std::string long_text(600, 'y');
  disp_move(0, 0);
  // The result counts the characters written, 600 and the exclamation mark, which lands in column
  // 40 of row 7.
  EXPECT_EQ(disp_printf("%s!", long_text.c_str()), 601);
  EXPECT_EQ(text_at(7, 38, 3), "yy!");  // 600 = 7 rows of 80 and 40 more
}

TEST_F(ScreenOps, BellRingsWithoutDrawing) {
  disp_move(2, 2);
  disp_puts("a\ab");
  EXPECT_EQ(screen_state().bells, 1);
  EXPECT_EQ(text_at(2, 2, 2), "ab");
  // The count holds bells not yet sounded, and presenting the screen uses them up.
  screen_present();
  EXPECT_EQ(screen_state().bells, 0);
}

TEST_F(ScreenOps, StandoutAndModes) {
  disp_startstand();
  EXPECT_EQ(disp_getattr(), 0x70);
  disp_endstand();
  EXPECT_EQ(disp_getattr(), 0x07);
  EXPECT_EQ(disp_getmode(), 3);  // headless counts as colour
  // This changes the reported mode from 3, colour text, to 7, monochrome text.
  disp_usebios();
  EXPECT_EQ(disp_getmode(), 7);
}

}  // namespace
}  // namespace pricedesk::test
