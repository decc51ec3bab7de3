// The list cursor every list moves by: what an input asks and where that
// puts the highlight, for a list that stops at its ends and one that wraps.
#include "ui/listcursor.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/conventions.h"

namespace pricedesk {
namespace {

const char* const kNames[] = {"Alder", "birch", " Cedar", "Aspen", "Beech", "Yew", "Oak"};
constexpr int16_t kCount = 7;

// Entries 2 to 6 shown on rows 10 to 14, columns 20 to 40, letters taken.
const ListPlace kPlace{10, 5, 20, 40, 2, [](int16_t e) { return kNames[e]; }};

TEST(ListCursorTest, WhereEachInputMovesTheHighlight) {
  const int click_row12 = mouse::code(mouse::Action::Click, 12, 30);
  const int double_row14 = mouse::code(mouse::Action::DoubleClick, 14, 20);
  const int wheel_down = mouse::code(mouse::Action::WheelDown, 0, 0);
  const int wheel_up = mouse::code(mouse::Action::WheelUp, 0, 0);
  const int click_off = mouse::code(mouse::Action::Click, 12, 41);
  struct Case {
    const char* what;
    int input;
    int16_t from;
    int16_t stops, wraps;  // the entry moved to, -1 for none
  } cases[] = {
      {"Up", key::Up, 3, 2, 2},
      {"Up on the first", key::Up, 0, 0, 6},
      {"Down on the last", key::Down, 6, 6, 0},
      {"wheel down: three presses", wheel_down, 5, 6, 1},
      {"wheel up: three presses", wheel_up, 1, 0, 5},
      {"PgDn a page of four", key::PgDn, 1, 5, 5},
      {"PgUp past the first", key::PgUp, 2, 0, 5},
      {"Home", key::Home, 4, 0, 0},
      {"End", key::End, 1, 6, 6},
      {"letter after the current, either case", 'b', 0, 1, 1},
      {"letter wraps, blanks before the text passed over", 'c', 3, 2, 2},
      {"letter no entry starts with", 'z', 3, -1, -1},
      {"click: the entry on that row", click_row12, 0, 4, 4},
      {"double click", double_row14, 0, 6, 6},
      {"click beside the list", click_off, 0, -1, -1},
      {"a key lists do not take", key::F5, 3, -1, -1},
  };
  for (const Case& c : cases) {
    ListIntent intent = list_intent(static_cast<int16_t>(c.input), c.from, kCount, kPlace);
    EXPECT_EQ((ListCursor{c.from, kCount, false, 4, true}.target(intent)), c.stops) << c.what;
    EXPECT_EQ((ListCursor{c.from, kCount, true, 4, true}.target(intent)), c.wraps) << c.what;
  }
  EXPECT_EQ(list_intent(static_cast<int16_t>(double_row14), 0, kCount, kPlace).kind, ListIntent::Choose);
}

// A menu takes neither paging nor Home and End; an empty list moves nowhere;
// a click on a row past the last entry is no click on the list.
TEST(ListCursorTest, WhatAListDoesNotTake) {
  for (int k : {key::PgUp, key::PgDn, key::Home, key::End}) {
    ListIntent intent = list_intent(static_cast<int16_t>(k), 3, kCount, kPlace);
    EXPECT_EQ((ListCursor{3, kCount}.target(intent)), -1) << k;
  }
  EXPECT_EQ((ListCursor{0, 0, true, 4, true}.target({ListIntent::Down})), -1);
  const int below = mouse::code(mouse::Action::Click, 14, 30);
  EXPECT_EQ(list_intent(static_cast<int16_t>(below), 0, 6, kPlace).kind, ListIntent::None)
      << "entries 2 to 5 fill rows 10 to 13 only";
  EXPECT_EQ(list_intent('a', 0, kCount, ListPlace{}).kind, ListIntent::None) << "no letters without text";
}

}  // namespace
}  // namespace pricedesk
