#include "selection/optionscreen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/codes.h"
#include "engine/optionrules.h"
#include "loan/deal.h"
#include "loan/loantable.h"
#include "output/dump.h"
#include "output/infoviewer.h"
#include "output/printout.h"
#include "platform/mouse.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/explainbox.h"
#include "selection/listsearch.h"
#include "selection/optionprices.h"
#include "selection/reldisplays.h"
#include "selection/state.h"
#include "selection/worksheet.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/hints.h"
#include "ui/listcursor.h"

namespace pricedesk {

namespace {

constexpr int16_t kTop = 10;
constexpr int16_t kBottom = 23;
constexpr int16_t kPage = 10;       // records a PgUp/PgDn moves the window by
constexpr int16_t kLastPage = 12;   // PgDn/End stop once this few records remain

// A reopened quote's customer at the right of the heading row, where the
// heading leaves room for it.
void draw_quote_customer(size_t heading) {
  if (buildlog.customer.empty()) return;
  const std::string text = "Customer: " + buildlog.customer.substr(0, 30);
  const size_t at = 78 - text.size();
  if (at < 2 + heading + 2) return;
  disp_move(1, static_cast<unsigned>(at));
  disp_puts(text.c_str());
}

// The summary box's frame, labels and style line: drawn once on entry.
void draw_summary_box(int16_t stxr) {
  disp_setattr(colours.sumfixatr);
  disp_box(0, colours.sumfixatr, 0, 0, 7, 79);
  disp_move(0, 33);
  disp_puts("PRICE SUMMARY");
  disp_setattr(colours.sumvaratr);
  disp_blankbox(colours.sumvaratr, 1, 1, 6, 78);
  // 76 characters and the blank after them end at column 78, inside the frame.
  disp_move(1, 2);
  disp_printf("%.76s ", model_heading(book));
  draw_quote_customer(std::strlen(model_heading(book)));
  disp_move(2, 2);
  if (list_prices_only(book))
    disp_printf("%-6s   %-48s           %6s", "CODE", "DESCRIPTION", "LIST");
  else
    disp_printf("%-6s    %-48s %7s  %6s", "CODE", "DESCRIPTION", "INVOICE", "LIST");
  const option& style = book.base->options[stxr];
  disp_move(3, 2);
  if (code_hidden(style.id, "?"))
    disp_printf("%6s  %-40s", "  ", datatext(book, style.descriptxr));
  else
    disp_printf("%-6s  %-40s ", style.id, datatext(book, style.descriptxr));
  disp_move(4, 30);
  disp_puts("Shipping: ");
  disp_move(5, 30);
  disp_puts("Price of options: ");
  disp_move(6, 25);
  disp_puts("TOTAL: ");
}

// Rows inside the frames end at column 78: prices typed with Alt-P can be
// wider than their columns, and are cut there rather than run over the frame.
constexpr unsigned kLastInside = 78;

void draw_summary_figures(int16_t stxr) {
  const bigbuf& b = (*book.base);
  const option& style = b.options[stxr];
  const long style_list = style.list, opt_list = b.optlist;
  disp_setattr(colours.sumvaratr);
  if (list_prices_only(book)) {
    disp_move(3, 60);
    disp_printf_upto(kLastInside, "          %6ld", style_list);
    disp_move(4, 60);
    disp_printf_upto(kLastInside, "          %6d", b.shlist);
    disp_move(5, 60);
    disp_printf_upto(kLastInside, "          %6ld", opt_list);
    disp_move(6, 60);
    disp_printf_upto(kLastInside, "          %6ld", summary_list_total(book, stxr));
    return;
  }
  const long cost = style.discost, list = style.dislist;
  disp_move(3, 60);
  disp_printf_upto(kLastInside, " %6ld%c  %6ld", cost, style.aprox, list);
  disp_move(4, 60);
  disp_printf_upto(kLastInside, " %6d   %6d", b.shcost, b.shlist);
  disp_move(5, 60);
  disp_printf_upto(kLastInside, " %6ld   %6ld", static_cast<long>(b.optcost), opt_list);
  disp_move(6, 60);
  disp_printf_upto(kLastInside, " %6ld   %6ld", cost + b.shcost + b.optcost, summary_list_total(book, stxr));
}

void draw_option(const option& rec) {
  char code[8];
  shown_code(rec.id, "#i?", 6, "  ", code);
  // The REL column holds three characters; 999 is the widest value it shows.
  char rel[8] = "   ";
  if (rec.refline > 0) snprintf(rel, sizeof rel, "%3d", rec.refline);
  rel[3] = '\0';
  // Universal texts run to 44 characters: cut them so the prices keep their columns.
  const char* text = datatext(book, rec.descriptxr);
  const long cost = rec.discost, list = rec.dislist;
  if (list_prices_only(book))
    disp_printf_upto(kLastInside, " %3d  %-6s %c %3s %-40.40s          %5ld    ", rec.ref, code,
                     rec.stat, rel, text, list);
  else
    disp_printf_upto(kLastInside, " %3d  %-6s %c %3s %-40.40s   %5ld%c %5ld    ", rec.ref, code,
                     rec.stat, rel, text, cost, rec.aprox, list);
}

// The window of the option list and its highlight; lives while selopt runs.
struct ListWindow {
  int16_t line = kTop;
  int16_t entry = 0;
  int16_t topentry = 0;
  int16_t firstentry = 0;
  int16_t optcnt = 0;
  bool hint_shown = false;  // the last list row shows the explain key's hint

  bool has_entry() const { return entry >= 0 && entry < optcnt; }

  // First listed record at or after from, or optcnt when there is none.
  int16_t listed_from(int from) const {
    if (from < 0) from = 0;
    while (from < optcnt && !chkifdisp(static_cast<int16_t>(from))) ++from;
    return static_cast<int16_t>(from);
  }
  // Nearest listed record at or before from, not below floor; -1 if none.
  int16_t listed_back(int from, int floor) const {
    while (from >= floor && from >= 0 && !chkifdisp(static_cast<int16_t>(from))) --from;
    return static_cast<int16_t>(from >= floor ? from : -1);
  }

  void draw(char atr) const {
    if (has_entry()) dispopline(atr, line, entry);
  }
  void redraw_window() const {
    displayops(topentry);
    draw('R');
  }
  void restart() {
    entry = listed_from(book.base->stylecnt);
    topentry = firstentry = entry;
    line = kTop;
    redraw_window();
  }
  // Puts the highlight on record to (a listed one, or nothing) at the top of the window.
  void page_to(int16_t to) {
    if (to >= optcnt) return;
    entry = topentry = to;
    line = kTop;
    redraw_window();
  }

  void up() {
    if (line > kTop) {
      int16_t prev = listed_back(entry - 1, 0);
      if (prev < 0) return;
      draw('N');
      --line;
      entry = prev;
      draw('R');
    } else if (entry > firstentry) {
      int16_t prev = listed_back(entry - 1, firstentry);
      if (prev < 0) return;
      draw('N');
      disp_scroll(-1, kTop, 1, kBottom, 78, 0x07);
      entry = topentry = prev;
      draw('R');
    }
  }
  void down() {
    if (entry + 1 >= optcnt) return;
    int16_t next = listed_from(entry + 1);
    if (next >= optcnt) return;  // nothing listed below: stay
    draw('N');
    if (line < kBottom) {
      ++line;
    } else {
      disp_scroll(1, kTop, 1, kBottom, 78, 0x07);
      // topentry may name an unlisted record; the window's first row is the
      // first listed one at or after it, and that row has just scrolled away.
      topentry = listed_from(listed_from(topentry) + 1);
    }
    entry = next;
    draw('R');
  }
  void page_up() {
    if (entry <= firstentry) return;
    int16_t stylecnt = book.base->stylecnt;
    int16_t newtop = topentry < stylecnt + kPage ? firstentry : static_cast<int16_t>(topentry - kPage);
    int16_t found = listed_back(newtop, firstentry);
    entry = found <= firstentry ? listed_from(firstentry) : found;
    topentry = entry;
    line = kTop;
    redraw_window();
  }
  void page_down() {
    if (topentry + kLastPage >= optcnt) return;
    page_to(listed_from(topentry + kPage));
  }
  void home() {
    if (topentry <= firstentry) return;
    page_to(firstentry);
  }
  void end() {
    if (topentry + kLastPage >= optcnt) return;
    page_to(listed_from(optcnt - kPage));
  }

  // The record drawn on a row of the window, or -1 when the row is empty.
  int16_t record_on(int16_t row) const {
    int16_t i = listed_from(topentry);
    for (int16_t r = kTop; r < row && i < optcnt; ++r) i = listed_from(i + 1);
    return i < optcnt ? i : int16_t{-1};
  }
  // The row on which listed record `to` is drawn, or -1 when it is not in the window.
  int16_t row_of(int16_t to) const {
    int16_t row = kTop;
    for (int16_t i = listed_from(topentry); i < optcnt && row <= kBottom; i = listed_from(i + 1), ++row)
      if (i == to) return row;
    return -1;
  }
  // Highlights listed record `to`: in the window as Down does, below it with
  // the window scrolled until it is on the bottom row, as holding Down would
  // leave it, and above it (a search that wrapped) at the top.
  void jump_to(int16_t to) {
    if (int16_t row = row_of(to); row >= 0) {
      draw('N');
      line = row;
      entry = to;
      draw('R');
      return;
    }
    bool below = to > listed_from(topentry);
    entry = topentry = to;
    line = kTop;
    for (int16_t prev; below && line < kBottom && (prev = listed_back(topentry - 1, firstentry)) >= 0;
         ++line)
      topentry = prev;
    redraw_window();
  }
};

// What is typed on the worksheet belongs to the build as its steps do:
// leaving the screen with it unsaved keeps the build as the last unsaved one.
void open_worksheet(DealVisit& deal) {
  const WorksheetVehicle vehicle{static_cast<cents_t>(summary_list_total(book, book.base->selstyxr)) * 100,
                                 [](FILE* out) { print_summary_box(book, out); }};
  follow_list_total(deal, vehicle.list_total);
  const std::string before = deal_inputs_text(deal.inputs);
  run_worksheet(deal, vehicle);
  if (deal_inputs_text(deal.inputs) != before) buildlog.unsaved = true;
}

// A step the user takes on the highlighted record: carried out, priced
// and kept in the build's log.  The pricing has been done; what remains is
// to show it.
void take_step(const ListWindow& w, char kind, const char* typed = "") {
  BuildAction a = make_action(*book.base, kind, w.entry, typed);
  ActionOutcome outcome = apply_action_at(*book.base, w.entry, a);
  if (outcome == ActionOutcome::not_a_step) return;
  a.refused = outcome == ActionOutcome::refused;
  record_action(a);
  draw_summary_figures(book.base->selstyxr);
}

void select_or_deselect(ListWindow& w, char kind) {
  RequirementWatch watch;
  take_step(w, kind);
  w.redraw_window();
  if (watch.seen()) {
    draw_explain_hint();
    w.hint_shown = true;
  }
}

void explain_record(ListWindow& w) {
  if (explain_box(w.entry)) draw_summary_figures(book.base->selstyxr);
  w.redraw_window();
}

void set_by_hand(ListWindow& w, char stat) {
  take_step(w, stat);
  w.draw('R');
}

void override_price(ListWindow& w) {
  char typed[kPriceInputMax + 1] = "";
  if (!ask_list_price(typed)) return;
  take_step(w, 'P', typed);
  w.draw('R');
}

void toggle_show_all(ListWindow& w) {
  selection.Eover = selection.Eover ? 0 : 1;
  disp_move(8, 4);
  disp_puts(selection.Eover ? "Alt L  ON" : "Alt L OFF");
  w.restart();
}

// Keys that act on the highlighted record; false when the key is not one of them.
bool record_key(ListWindow& w, int16_t k) {
  switch (k) {
    case key::Ins: case key::Plus: select_or_deselect(w, 'A'); return true;
    case key::Del: case key::Minus: select_or_deselect(w, 'D'); return true;
    case key::Enter: select_or_deselect(w, 'T'); return true;
    case key::AltE: set_by_hand(w, 'e'); return true;
    case key::AltI: set_by_hand(w, 'i'); return true;
    case key::AltS: set_by_hand(w, 's'); return true;
    case key::AltP: override_price(w); return true;
    case key::F4:
      selection.dispreqopt = 0;
      dispinclopt(w.entry);
      selection.dispreqopt = 1;
      w.redraw_window();
      return true;
    case key::F5: dispincinfo(w.entry); w.redraw_window(); return true;
    case key::F6: dispoptreq(w.entry); w.redraw_window(); return true;
    case kExplainKey: explain_record(w); return true;
    default: return false;
  }
}

// The keys and the mouse that move the highlight: Up, Down (the wheel as
// so many presses), PgUp, PgDn, Home and End as the window moves; a click
// highlights the record under it and a double click also acts as Enter.
// True when the input was one of them.
bool window_input(ListWindow& w, int16_t k) {
  const ListPlace place{kTop, kBottom - kTop + 1, 1, 78, 0, {}};
  ListIntent intent = list_intent(k, w.entry, w.optcnt, place);
  switch (intent.kind) {
    case ListIntent::Up: for (int i = 0; i < intent.presses; ++i) w.up(); return true;
    case ListIntent::Down: for (int i = 0; i < intent.presses; ++i) w.down(); return true;
    case ListIntent::PageUp: w.page_up(); return true;
    case ListIntent::PageDown: w.page_down(); return true;
    case ListIntent::Home: w.home(); return true;
    case ListIntent::End: w.end(); return true;
    case ListIntent::Highlight:
    case ListIntent::Choose: break;
    default: return mouse::is_event(k);
  }
  int16_t rec = w.record_on(intent.row);
  if (rec < 0) return true;
  w.jump_to(rec);
  if (intent.kind == ListIntent::Choose) record_key(w, key::Enter);
  return true;
}

}  // namespace

int16_t chkifdisp(int16_t entry) {
  const bigbuf& b = (*book.base);
  if (entry < b.stylecnt || entry >= b.optcnt || entry >= kMaxRecords) return 0;
  const option& rec = b.options[entry];
  if (rec.orgstat == status::kStandard && selection.dispincl == 0) return 0;
  if (selection.Eover) return 1;
  if (rec.stat == status::kUnavailable) return 0;
  return 1;
}

int16_t dispopline(char atr, int16_t line, int16_t opxr) {
  const option& rec = book.base->options[opxr];
  uint8_t attr = static_cast<uint8_t>(is_drawn_included(rec.stat) ? colours.optincatr : colours.optselatr);
  disp_setattr(atr == 'R' ? revatr(attr) : attr);
  disp_move(static_cast<unsigned>(line), 1);
  if (rec.stat == status::kCaption)
    disp_printf_upto(kLastInside, " %3d %15s %-57s", rec.ref, "  ", datatext(book, rec.descriptxr));
  else if ((rec.stat == status::kUnavailable || rec.stat == status::kHidden) && selection.Eover == 0)
    disp_printf("%73s", "  ");
  else
    draw_option(rec);
  disp_endstand();
  return 1;
}

void displayops(int16_t entry) {
  disp_blankbox(colours.optfixatr, kTop, 1, kBottom, 78);
  int16_t row = kTop;
  for (int16_t i = entry < 0 ? 0 : entry; i < book.base->optcnt && row <= kBottom; ++i)
    if (chkifdisp(i)) dispopline('N', row++, i);
}

void bldoptbox(int16_t top) {
  disp_move(static_cast<unsigned>(top - 2), 0);
  disp_eeop();
  disp_box(0, colours.optfixatr, static_cast<unsigned>(top - 2), 0, 24, 79);
  disp_setattr(colours.optfixatr);
  disp_move(static_cast<unsigned>(top - 2), 30);
  disp_puts("SELECT OPTIONS");
  disp_move(static_cast<unsigned>(top - 2), 66);
  disp_printf("%d REF", book.base->optcnt);
  disp_move(24, 8);
  disp_puts("F1=Help F2=Info F3=StdEq F4=Mod F5=OptIn F6=Req F8=Print F9=Loan");
  disp_move(static_cast<unsigned>(top - 1), 1);
  if (list_prices_only(book))
    disp_printf(" REF  CODE   S REL  %-40s          LIST    ", "DESCRIPTION");
  else
    disp_printf(" REF  CODE   S REL  %-40s INVOICE  LIST    ", "DESCRIPTION");
}

int16_t procopthead(char act, int16_t stxr) {
  priceopt(*book.base);
  if (act == 'A') draw_summary_box(stxr);
  draw_summary_figures(stxr);
  return 1;
}

int16_t selopt() {
  hints.options_seen = true;
  selection.Eover = 0;
  ListWindow w;
  w.optcnt = book.base->optcnt > kMaxRecords ? kMaxRecords : book.base->optcnt;
  w.topentry = w.entry = book.base->stylecnt;
  w.line = kTop;
  bldoptbox(kTop);
  w.entry = w.listed_from(w.entry);
  w.firstentry = w.entry;
  displayops(w.entry);
  w.draw('R');

  // The list flushes standard input before each key: what line input has
  // read ahead.  Keys waiting for getkey are not part of it and stay queued,
  // so keys typed quickly (Down, Down, Enter) all act, in order.
  for (;;) {
    int16_t k = getinput();
    if (w.hint_shown) {
      w.hint_shown = false;
      w.redraw_window();
    }
    if (window_input(w, k)) continue;
    if (dump_key(k) || (w.has_entry() && record_key(w, k))) continue;
    if (int16_t found = search_key(k, SearchList::Options, w.entry); found >= 0) {
      w.jump_to(found);
      continue;
    }
    switch (k) {
      case key::F1: opthelp(); break;
      case key::F2: dispinfo(); break;
      case key::F3:
        selection.dispincl = selection.dispincl == 0 ? 1 : 0;
        w.restart();
        break;
      case key::AltL: toggle_show_all(w); break;
      case key::F7:
        if (buildlog.hooks.save) buildlog.hooks.save();
        break;
      case key::F8: printprice(selection.Eover != 0); break;
      case key::F9: getintdata(); break;
      case key::AltD: open_worksheet(buildlog.deal); break;
      case key::Esc:
      case key::Backspace:
        if (buildlog.unsaved && buildlog.hooks.left_unsaved) buildlog.hooks.left_unsaved();
        return 0;
      default:
        break;
    }
  }
}

int16_t resume_options(int16_t stxr) {
  procopthead('A', stxr);
  selopt();
  option& style = book.base->options[stxr];
  style.orgstat = style.stat = status::kUnavailable;
  return 0;
}

int16_t procoptions(int16_t stxr) {
  apply_style_rules(*book.base, stxr);
  procopthead('A', stxr);
  selopt();
  return 0;
}

}  // namespace pricedesk
