#include "selection/stylelist.h"

#include <algorithm>
#include <cstdio>

#include "engine/codes.h"
#include "output/dump.h"
#include "output/infoviewer.h"
#include "platform/mouse.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/listsearch.h"
#include "selection/optionprices.h"
#include "selection/optionscreen.h"
#include "selection/state.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/listcursor.h"

namespace pricedesk {

namespace {

constexpr int16_t kTopRow = 4;
constexpr int16_t kBottomRow = 23;
constexpr int16_t kRows = kBottomRow - kTopRow + 1;  // 20 styles a window

int16_t style_count() { return book.base ? book.base->stylecnt : 0; }

// Draws the styles from index first on rows 4 to 23, none highlighted.
void draw_styles(int16_t first) {
  disp_blankbox(colours.selectatr, kTopRow, 1, kBottomRow, 78);
  for (int16_t k = 0; k < kRows && first + k < style_count(); ++k)
    displaysline('N', static_cast<int16_t>(kTopRow + k), static_cast<int16_t>(first + k));
}

// The highlight is remembered per model; another model or make, or a
// remembered position this model cannot show, starts at the first style.
void restore_cursor() {
  if (selection.line < kTopRow) selection.line = kTopRow;
  if (selection.svmdlxr != selection.listed_model || selection.svmkxr != selection.listed_make) {
    selection.entry = 0;
    selection.line = kTopRow;
  }
  bool fits = selection.entry >= 0 && selection.entry < style_count() &&
              selection.line <= kBottomRow && selection.line - kTopRow <= selection.entry;
  if (!fits) {
    selection.entry = 0;
    selection.line = kTopRow;
  }
  selection.svmdlxr = selection.listed_model;
  selection.svmkxr = selection.listed_make;
}

int16_t window_first() { return static_cast<int16_t>(selection.entry - (selection.line - kTopRow)); }

// Highlights style `to`: in the window as Down does; below it, on the bottom
// row as holding Down would leave it; above it (a search that wrapped), on
// the top row.
void jump_to_style(int16_t to) {
  int16_t first = window_first();
  if (to >= first && to < first + kRows) {
    displaysline('N', selection.line, selection.entry);
  } else {
    first = to < first ? to : static_cast<int16_t>(to - (kRows - 1));
    draw_styles(first);
  }
  selection.entry = to;
  selection.line = static_cast<int16_t>(kTopRow + (to - first));
  displaysline('R', selection.line, selection.entry);
}

int16_t choose_style();

// Up, Down, the wheel and a click move the highlight, stopping at the first
// and the last style; a double click also chooses the style.  1 when a
// style was chosen (and its options screen left), 0 when not, -1 when the
// input is none of these.
int16_t style_input(int16_t k) {
  const ListPlace place{kTopRow, kRows, 1, 78, window_first(), {}};
  ListIntent intent = list_intent(k, selection.entry, style_count(), place);
  switch (intent.kind) {
    case ListIntent::Up:
    case ListIntent::Down:
    case ListIntent::Highlight:
    case ListIntent::Choose: break;
    default: return mouse::is_event(k) ? 0 : -1;
  }
  int16_t to = ListCursor{selection.entry, style_count()}.target(intent);
  if (to >= 0) jump_to_style(to);
  return intent.kind == ListIntent::Choose && to >= 0 ? choose_style() : 0;
}

int16_t choose_style() {
  option& style = book.base->options[selection.entry];
  book.base->selstyxr = selection.entry;
  style.orgstat = style.stat = status::kSelected;
  procoptions(selection.entry);
  style.orgstat = style.stat = status::kUnavailable;
  return 1;
}

void override_style_price() {
  char typed[kPriceInputMax + 1] = "";
  if (!ask_list_price(typed)) return;
  BuildAction a = make_action(*book.base, 'L', selection.entry, typed);
  apply_action_at(*book.base, selection.entry, a);
  record_action(a);
  displaysline('R', selection.line, selection.entry);
}

}  // namespace

void dispstybox() {
  disp_endstand();
  disp_move(0, 0);
  disp_eeop();
  disp_box(0, colours.selectboxatr, 0, 0, 24, 79);
  disp_setattr(colours.selectboxatr);
  disp_move(0, 30);
  disp_puts("SELECT MODEL STYLE");
  disp_move(24, 12);
  disp_puts(" Up/Dn=move  Enter=choice  Esc/BkSp=exit  F2=info ");
  disp_blankbox(colours.selectatr, 1, 1, 23, 78);
}

void displaystyle(int16_t entry) {
  dispstybox();
  disp_setattr(colours.selectatr);
  disp_move(3, 3);
  if (list_prices_only(book))
    disp_printf("CODE     %-48s            LIST", "DESCRIPTION");
  else
    disp_printf("CODE     %-48s  INVOICE   LIST", "DESCRIPTION");
  disp_move(1, 2);
  disp_printf("%s", model_heading(book));
  draw_styles(entry);
}

void displaysline(char atr, int16_t line, int16_t stxr) {
  const option& style = book.base->options[stxr];
  char code[8];
  shown_code(style.id, "?", switches.debug ? 7 : 6, "  ", code);
  uint8_t attr = static_cast<uint8_t>(colours.selectatr);
  disp_setattr(atr == 'R' ? revatr(attr) : attr);
  disp_move(static_cast<unsigned>(line), 3);
  const char* text = datatext(book, style.descriptxr);
  // A list price typed with Alt-P may be wider than its column: the row is
  // cut at the frame rather than run over it.
  constexpr unsigned kLastInside = 78;
  if (list_prices_only(book))
    disp_printf_upto(kLastInside, "%-6s  %-50s         %6ld", code, text,
                     static_cast<long>(style.list));
  else
    disp_printf_upto(kLastInside, "%-6s  %-50s%6ld%c %6ld", code, text,
                     static_cast<long>(style.cost), style.aprox, static_cast<long>(style.list));
  disp_endstand();
}

int16_t selectstyle() {
  // The list starts from the model as loaded, and so does the build.
  start_build_log();
  restore_cursor();
  bool has_styles = style_count() > 0;
  if (has_styles) {
    if (window_first() != 0) draw_styles(window_first());
    displaysline('R', selection.line, selection.entry);
  }
  for (;;) {
    int16_t k = getinput();
    if (!has_styles && mouse::is_event(k)) continue;
    if (int16_t chosen = has_styles ? style_input(k) : -1; chosen >= 0) {
      if (chosen) return chosen;
      continue;
    }
    if (dump_key(k)) continue;
    switch (k) {
      case key::Esc:
      case key::Backspace:
        return 0;
      case key::F2:
        dispinfo();
        break;
      default:
        break;
    }
    if (!has_styles) continue;  // an empty list has nothing to move to or choose
    if (int16_t found = search_key(k, SearchList::Styles, selection.entry); found >= 0) {
      jump_to_style(found);
      continue;
    }
    switch (k) {
      case key::Enter: return choose_style();
      case key::AltP: override_style_price(); break;
      default: break;
    }
  }
}

}  // namespace pricedesk
