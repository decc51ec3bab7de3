/*
 * Turns a key or mouse input into a move of a list's highlight in two steps. list_intent says what
 * the input asks for without knowing how the list moves, and ListCursor::target turns that into an
 * entry number by the list's own wrapping, page and Home/End settings. Entries count from 0.
 */
#include "ui/listcursor.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/conventions.h"

namespace pricedesk {

namespace {

ListIntent key_intent(int16_t input) {
  switch (input) {
    case key::Up: return {ListIntent::Up};
    case key::Down: return {ListIntent::Down};
    case key::PgUp: return {ListIntent::PageUp};
    case key::PgDn: return {ListIntent::PageDown};
    case key::Home: return {ListIntent::Home};
    case key::End: return {ListIntent::End};
    default: return {};
  }
}

ListIntent mouse_intent(int16_t input, int16_t count, const ListPlace& place) {
  // The entries left from first on, at most rows of them, so that rows past the last entry stay
  // out of the range given to list_mouse: with count 30, first 25 and rows 10, shown is 5.
  int shown = count - place.first < place.rows ? count - place.first : place.rows;
  ListMouse m = list_mouse(input, place.top, place.top + shown - 1, place.left, place.right);
  switch (m.act) {
    case ListMouse::Up: return {ListIntent::Up, kWheelRows};
    case ListMouse::Down: return {ListIntent::Down, kWheelRows};
    case ListMouse::Highlight:
    case ListMouse::Choose: {
      auto kind = m.act == ListMouse::Choose ? ListIntent::Choose : ListIntent::Highlight;
      // With first 25 and top 4, a click on row 6 is entry 27.
      return {kind, 1, static_cast<int16_t>(place.first + m.row - place.top), m.row};
    }
    default: return {};
  }
}

}  // namespace

ListIntent list_intent(int16_t input, int16_t current, int16_t count, const ListPlace& place) {
  if (mouse::is_event(input)) return mouse_intent(input, count, place);
  if (ListIntent k = key_intent(input); k.kind != ListIntent::None) return k;
  if (!place.text) return {};
  int16_t e = entry_by_letter(input, current, count, place.text);
  return e >= 0 ? ListIntent{ListIntent::To, 1, e} : ListIntent{};
}

int16_t ListCursor::target(const ListIntent& intent) const {
  // Also keeps the remainder below from dividing by zero.
  if (count <= 0) return -1;
  auto moved = [this](int to) {
    // A remainder keeps the sign of to, so count is added before the second one: with 5 entries,
    // Up from entry 0 gives -1, then 4.
    if (wraps) return static_cast<int16_t>(((to % count) + count) % count);
    return static_cast<int16_t>(to < 0 ? 0 : to >= count ? count - 1 : to);
  };
  switch (intent.kind) {
    case ListIntent::Up: return moved(current - intent.presses);
    case ListIntent::Down: return moved(current + intent.presses);
    case ListIntent::PageUp: return page > 0 ? moved(current - page) : int16_t{-1};
    case ListIntent::PageDown: return page > 0 ? moved(current + page) : int16_t{-1};
    case ListIntent::Home: return home_end ? int16_t{0} : int16_t{-1};
    case ListIntent::End: return home_end ? static_cast<int16_t>(count - 1) : int16_t{-1};
    case ListIntent::To:
    case ListIntent::Highlight:
    case ListIntent::Choose: return intent.entry >= 0 && intent.entry < count ? intent.entry : int16_t{-1};
    default: return -1;
  }
}

}  // namespace pricedesk
