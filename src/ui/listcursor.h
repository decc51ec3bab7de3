// The one list cursor behind every list and menu of the program: what an
// input asks of a list (a key, a letter, a click, a notch of the wheel) and
// which entry that moves the highlight to.  The lists keep their own
// drawing; how far a key moves and whether a list wraps at its ends is said
// once, here, by each list's ListCursor.
#pragma once

#include <cstdint>
#include <functional>

namespace pricedesk {

// Where a list's entries stand on the screen: entry `first` on row `top`,
// `rows` of them shown, a click counting between columns left and right.
// With `text`, a letter or digit goes to the next entry starting with it.
struct ListPlace {
  int16_t top = 0, rows = 0;
  int16_t left = 0, right = 0;
  int16_t first = 0;
  std::function<const char*(int16_t entry)> text;
};

// What one input asks of a list.
struct ListIntent {
  enum Kind { None, Up, Down, PageUp, PageDown, Home, End, To, Highlight, Choose };
  Kind kind = None;
  int16_t presses = 1;  // Up and Down: a notch of the wheel is kWheelRows presses
  int16_t entry = -1;   // To (a letter), Highlight and Choose (a click): the entry
  int16_t row = -1;     // Highlight and Choose: the row clicked
};

// The intent of input on a list of count entries whose highlight is on
// current.  A click on a row with no entry, or a key no list takes, is None.
ListIntent list_intent(int16_t input, int16_t current, int16_t count, const ListPlace& place);

// How a list moves: whether Up on the first entry goes to the last (and Down
// on the last to the first), how many entries PgUp and PgDn move (0: the
// list takes neither), whether it takes Home and End.
struct ListCursor {
  int16_t current = 0;
  int16_t count = 0;
  bool wraps = false;
  int16_t page = 0;
  bool home_end = false;

  // The entry the intent moves the highlight to, or -1 when it moves
  // nothing (a key this list does not take, an empty list).
  int16_t target(const ListIntent& intent) const;
};

}  // namespace pricedesk
