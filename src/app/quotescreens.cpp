#include "app/quotescreens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "catalogue/pricedriver.h"
#include "engine/lookup.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "quotes/replay.h"
#include "selection/buildlog.h"
#include "selection/optionscreen.h"
#include "selection/screenengine.h"
#include "shell/state.h"
#include "shell/text.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/lineedit.h"
#include "ui/listcursor.h"

namespace pricedesk {

namespace {

constexpr size_t kCustomerMax = 40;
constexpr size_t kNoteMax = 60;
constexpr size_t kFilterMax = 40;

// Width and precision are both the field width, so short text is padded and wipes out what stood
// there: 3 characters in a field of 40 are followed by 37 blanks. The cursor then goes behind the
// text, at most one column past the field.
void draw_field(unsigned row, unsigned col, size_t width, const std::string& text) {
  disp_move(row, col);
  disp_printf("%-*.*s", static_cast<int>(width), static_cast<int>(width), shown_safely(text).c_str());
  disp_move(row, col + static_cast<unsigned>(std::min(text.size(), width)));
}

// The dialog's two fields; false when the user pressed Esc.
bool ask_customer_and_note(std::string& customer, std::string& note) {
  BoxOverlay box(0, static_cast<uint8_t>(colours.msgatr), 9, 4, 14, 77);
  disp_move(9, 33);
  disp_puts(" SAVE QUOTE ");
  disp_move(14, 25);
  disp_puts(" Enter=next  Esc=cancel ");
  disp_move(10, 6);
  disp_puts("Customer:");
  draw_field(11, 6, kCustomerMax, customer);
  disp_move(12, 6);
  disp_puts("Note:");
  draw_field(13, 6, kNoteMax, note);
  disp_showcursor();
  bool done = false;
  for (;;) {
    if (!edit_line(11, 6, kCustomerMax, customer)) break;
    if (trimmed(customer).empty()) {
      // A quote is kept for someone: the field stays until a name is typed.
      disp_move(10, 16);
      disp_puts("Type the customer's name (Esc=cancel)");
      continue;
    }
    done = edit_line(13, 6, kNoteMax, note);
    break;
  }
  disp_hidecursor();
  box.close();
  return done;
}

std::string vehicle_of(const SavedQuote& q) {
  return q.make + " " + q.model + " " + trimmed(q.style_code);
}

// A question answered with Y or N (Esc is N).
bool confirmed(const std::string& question) {
  BoxOverlay box(0, static_cast<uint8_t>(colours.msgatr), 10, 8, 12, 71);
  disp_move(11, 10);
  disp_printf("%.58s (Y/N)", shown_safely(question).c_str());
  // Keys typed ahead are dropped so that they cannot answer the question.
  kb_flush();
  int k;
  do k = getkey();
  while (k != 'y' && k != 'Y' && k != 'n' && k != 'N' && k != key::Esc);
  box.close();
  return k == 'y' || k == 'Y';
}

}  // namespace

constexpr size_t kDifferenceWidth = 70;

std::vector<std::string> difference_lines(const std::vector<std::string>& diffs) {
  constexpr std::string_view kIndent = "  ";
  std::vector<std::string> lines;
  for (const std::string& d : diffs) {
    const std::vector<std::string> first = wrap_words(d, kDifferenceWidth);
    if (first.size() <= 1) {
      lines.push_back(d);
      continue;
    }
    lines.push_back(first.front());
    const size_t rest = d.find_first_not_of(' ') + first.front().size();
    for (const std::string& part : wrap_words(d.substr(rest), kDifferenceWidth - kIndent.size()))
      lines.push_back(std::string(kIndent) + part);
  }
  return lines;
}

namespace {

// Each difference, a box-full at a time, before the reopened quote shows.
void show_differences(const std::vector<std::string>& differences) {
  constexpr size_t kLines = 15;
  const std::vector<std::string> diffs = difference_lines(differences);
  for (size_t first = 0; first < diffs.size(); first += kLines) {
    BoxOverlay box(0, static_cast<uint8_t>(colours.msgatr), 3, 3, 20, 76);
    disp_move(3, 22);
    disp_puts(" THE QUOTE DIFFERS FROM WHAT WAS SAVED ");
    for (size_t k = first; k < diffs.size() && k < first + kLines; ++k) {
      disp_move(static_cast<unsigned>(5 + k - first), 5);
      disp_printf("%.*s", static_cast<int>(kDifferenceWidth), shown_safely(diffs[k]).c_str());
    }
    disp_move(20, 26);
    disp_puts(" Any key=continue ");
    kb_flush();
    getkey();
    box.close();
  }
}

void reopen(const SavedQuote& listed) {
  QuoteStore* store = quote_store();
  if (!store) return;
  SavedQuote q;
  if (Problem cannot = store->get(listed.id, q)) {
    dispmsgf("Quote not read: %.52s", shown_safely(*cannot).c_str());
    return;
  }
  if (begin_pricing_run() > 0) {
    if (Problem cannot = open_quote_model(screen_engine(), q)) {
      dispmsgf("%.68s", shown_safely(*cannot).c_str());
    } else {
      ReplayResult r = replay_build(screen_engine(), q);
      std::vector<std::string> diffs = quote_differences(q, r);
      if (!diffs.empty()) show_differences(diffs);
      if (r.priced) {
        quotes_ui.opened = q;
        if (!q.unsaved_build) buildlog.customer = shown_safely(q.customer);
        buildlog.kept_as = q.unsaved_build ? 0 : q.id;
        buildlog.reopened_unsaved = q.unsaved_build ? q.id : 0;
        resume_options(r.style);
      }
    }
  }
  end_pricing_run();
}

void print_saved(const SavedQuote& listed) {
  QuoteStore* store = quote_store();
  SavedQuote q;
  if (!store || store->get(listed.id, q)) return;
  FILE* prn = print_begin();
  if (!prn) return;
  std::fwrite(q.printout.data(), 1, q.printout.size(), prn);
  print_end(prn);
}

// A row of the list: the note beside the name tells two quotes for one
// customer apart.
// A macro, so that the compiler checks the format against each call.
#define PD_QUOTE_ROW(figure) "%-10.10s %-20.20s %-16.16s %-19.19s %7" figure

struct QuoteList {
  static constexpr int kTop = 4, kRows = 20;
  static constexpr size_t kPage = 64;
  // The quotes that pass the filter, read so far in the list's order: a
  // page at a time as the highlight goes down, so that a long list shows
  // at once and holds only what was looked at.
  std::vector<SavedQuote> shown;
  bool complete = false;  // every quote that passes the filter is read
  bool any = false;       // the store holds a quote at all
  std::string filter;
  int entry = 0, first = 0;

  void read_up_to(size_t n) {
    QuoteStore* store = quote_store();
    while (!complete && shown.size() < n) {
      const size_t want = std::max(kPage, n - shown.size());
      const size_t had = shown.size();
      Problem cannot = store ? store->list_page(shown.empty() ? nullptr : &shown.back(), want,
                                                filter, shown)
                             : std::nullopt;
      if (cannot) dispmsgf("Quotes not read: %.52s", shown_safely(*cannot).c_str());
      complete = shown.size() - had < want || cannot;
    }
  }
  // Read again from the top: the store changed.
  void reload() { read_from_top(false); }
  // The same for another filter: the store holds a quote still when it
  // held one a moment ago, so that is asked only when it did not.
  void refilter() { read_from_top(any); }
  void read_from_top(bool holds_a_quote) {
    shown.clear();
    complete = false;
    read_up_to(static_cast<size_t>(entry + kRows + 1));
    any = !shown.empty() || holds_a_quote;
    if (!any && !filter.empty()) {
      std::vector<SavedQuote> one;
      QuoteStore* store = quote_store();
      any = store && !store->list_page(nullptr, 1, "", one) && !one.empty();
    }
    move_to(entry);
  }
  void move_to(int k) {
    if (k >= 0) read_up_to(static_cast<size_t>(k) + kRows + 1);
    const int n = static_cast<int>(shown.size());
    entry = std::clamp(k, 0, n > 0 ? n - 1 : 0);
    if (entry < first) first = entry;
    if (entry >= first + kRows) first = entry - kRows + 1;
    if (first > std::max(0, n - kRows)) first = std::max(0, n - kRows);
  }
  void move_to_end() {
    read_up_to(std::numeric_limits<size_t>::max());
    move_to(static_cast<int>(shown.size()) - 1);
  }
  void draw_row(int k, bool lit) const {
    const SavedQuote& q = shown[static_cast<size_t>(k)];
    uint8_t attr = static_cast<uint8_t>(colours.selectatr);
    disp_setattr(lit ? revatr(attr) : attr);
    disp_move(static_cast<unsigned>(kTop + k - first), 2);
    std::string who = q.unsaved_build ? "(last unsaved build)" : shown_safely(q.customer);
    disp_printf(PD_QUOTE_ROW("ld"), q.changed.c_str(), who.c_str(), shown_safely(q.note).c_str(),
                shown_safely(vehicle_of(q)).c_str(), static_cast<long>(q.figures.total_list));
    disp_endstand();
  }
  void draw() const {
    disp_blankbox(colours.selectatr, 1, 1, 23, 78);
    disp_setattr(colours.selectatr);
    disp_move(1, 2);
    disp_printf("Filter: %-40.40s", shown_safely(filter).c_str());
    disp_move(3, 2);
    disp_printf(PD_QUOTE_ROW("s"), "DATE", "CUSTOMER", "NOTE", "VEHICLE", "LIST");
    if (shown.empty()) {
      disp_move(kTop, 2);
      disp_puts(any ? "No saved quote matches the filter." : "No saved quotes.");
    }
    for (int k = first; k < static_cast<int>(shown.size()) && k < first + kRows; ++k)
      draw_row(k, k == entry);
  }
  const SavedQuote* current() const {
    return shown.empty() ? nullptr : &shown[static_cast<size_t>(entry)];
  }
};

void draw_list_frame() {
  disp_endstand();
  disp_move(0, 0);
  disp_eeop();
  disp_box(0, colours.selectboxatr, 0, 0, 24, 79);
  disp_setattr(colours.selectboxatr);
  disp_move(0, 33);
  disp_puts("SAVED QUOTES");
  disp_move(24, 6);
  disp_puts(" Up/Dn=move  Enter=open  Del=delete  F8=print  letters=filter  Esc=exit ");
}

void delete_current(QuoteList& list) {
  const SavedQuote* q = list.current();
  if (!q) return;
  std::string who = q->unsaved_build ? "the last unsaved build" : "the quote for " + q->customer;
  if (!confirmed("Delete " + who + "?")) return;
  QuoteStore* store = quote_store();
  if (Problem cannot = store ? store->remove(q->id) : Problem("saved quotes are off"))
    dispmsgf("Not deleted: %.56s", shown_safely(*cannot).c_str());
  list.reload();
}

// The moves of the list, keys and mouse: Up and Down stop at the ends, PgUp
// and PgDn move a screenful, Home and End go to the first and the last
// quote, a click highlights the quote under it, a double click opens it as
// Enter does.  The key the input stands for when it moved nothing, Enter
// for a double click, or 0 when it moved.
int cursor_input(QuoteList& list, int16_t input) {
  const int16_t count = static_cast<int16_t>(list.shown.size());
  const ListPlace place{QuoteList::kTop, QuoteList::kRows, 1, 78, static_cast<int16_t>(list.first), {}};
  ListIntent intent = list_intent(input, static_cast<int16_t>(list.entry), count, place);
  // The list is read a page at a time: End goes to the last quote of all,
  // not the last one read so far.
  if (intent.kind == ListIntent::End) {
    list.move_to_end();
    return 0;
  }
  ListCursor cursor{static_cast<int16_t>(list.entry), count, false, QuoteList::kRows, true};
  int16_t to = cursor.target(intent);
  if (to < 0) return intent.kind == ListIntent::None && !mouse::is_event(input) ? input : 0;
  list.move_to(to);
  return intent.kind == ListIntent::Choose ? key::Enter : 0;
}

// One key of the list; false when the list is left.
bool list_key(QuoteList& list, int k) {
  switch (k) {
    case key::Esc: return false;
    case key::Backspace:
      edit_key(list.filter, kFilterMax, k, EscKey::Ignored, Echo::None);
      list.refilter();
      break;
    case key::Del: delete_current(list); break;
    case key::F8:
      if (list.current()) print_saved(*list.current());
      break;
    case key::Enter:
      if (list.current()) {
        reopen(*list.current());
        draw_list_frame();
        list.reload();
      }
      break;
    default:
      if (line_takes(k) && list.filter.size() < kFilterMax) {
        edit_key(list.filter, kFilterMax, k, EscKey::Ignored, Echo::None);
        list.entry = 0;
        list.refilter();
      }
      break;
  }
  return true;
}

}  // namespace

bool edit_line(unsigned row, unsigned col, size_t width, std::string& text) {
  if (text.size() > width) text.resize(width);
  for (;;) {
    draw_field(row, col, width, text);
    switch (edit_key(text, width, getkey(), EscKey::Cancels, Echo::None)) {
      case LineKey::Entered: return true;
      case LineKey::Cancelled: return false;
      case LineKey::Editing: break;
    }
  }
}

QuoteStore* quote_store() {
  if (quotes_ui.store && !quotes_ui.store->still_there()) {
    dispmsgf("%.40s was deleted or replaced; it is started anew",
             shown_safely(quotes_ui.store->path()).c_str());
    quotes_ui.store.reset();
    quotes_ui.tried = false;
  }
  if (!quotes_ui.tried) {
    quotes_ui.tried = true;
    if (Problem cannot = QuoteStore::open(quotes_path("."), quotes_ui.store))
      dispmsgf("%.68s", shown_safely(*cannot).c_str());
  }
  return quotes_ui.store.get();
}

QuoteStore* quote_store_asked_for() {
  if (!quotes_ui.store) quotes_ui.tried = false;
  return quote_store();
}

namespace {

// The quote an update of the build on screen would replace, or nullptr.
const SavedQuote* opened_quote() {
  return buildlog.kept_as != 0 && quotes_ui.opened.id == buildlog.kept_as ? &quotes_ui.opened
                                                                          : nullptr;
}

// The quote the build was opened as is gone or changed: said, and the
// build may be kept as a new quote instead.  True when it is to be.
bool save_as_new_instead(Staleness now, int64_t id) {
  std::string what = now == Staleness::changed ? quote_changed_elsewhere(id) : quote_gone(id);
  what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  dispmsgf("%.76s", what.c_str());
  return confirmed("Save this build as a new quote?");
}

void as_new_quote(SavedQuote& q) {
  q.id = 0;
  q.uid.clear();
  q.version = 0;
  q.created.clear();
}

// q as an update of the quote the build was opened as, or as a new quote
// when that one is gone or changed and the user says so; false: not saved.
bool update_or_new(QuoteStore& store, SavedQuote& q) {
  const SavedQuote* was = opened_quote();
  if (!was) return true;
  q.customer = was->customer;
  q.note = was->note;
  // A store that cannot say is taken as current: the save then says why.
  Staleness now = Staleness::current;
  if (!store.staleness(*was, now) && now != Staleness::current)
    return save_as_new_instead(now, was->id);
  q.id = was->id;
  q.uid = was->uid;
  q.version = was->version;
  q.created = was->created;
  return true;
}

}  // namespace

void save_quote_dialog() {
  QuoteStore* store = quote_store_asked_for();
  if (!store) return;
  SavedQuote q = capture_build(screen_engine());
  if (!update_or_new(*store, q)) return;
  if (!ask_customer_and_note(q.customer, q.note)) return;
  Problem cannot = store->save(q, buildlog.reopened_unsaved);
  if (cannot && q.id != 0) {
    // Changed or deleted by another copy while the dialog was open.
    Staleness now = staleness_said(*cannot, q.id);
    if (now == Staleness::current || !save_as_new_instead(now, q.id)) {
      dispmsgf("Quote not saved: %.52s", shown_safely(*cannot).c_str());
      return;
    }
    as_new_quote(q);
    cannot = store->save(q, buildlog.reopened_unsaved);
  }
  if (cannot) {
    dispmsgf("Quote not saved: %.52s", shown_safely(*cannot).c_str());
    return;
  }
  quotes_ui.opened = q;
  quotes_ui.opened.actions.clear();
  quotes_ui.opened.printout.clear();
  buildlog.kept_as = q.id;
  buildlog.customer = shown_safely(q.customer);
  buildlog.reopened_unsaved = 0;
  buildlog.unsaved = false;
  dispmsgf("Quote saved for %.40s", shown_safely(q.customer).c_str());
}

void keep_unsaved_build() {
  QuoteStore* store = quote_store();
  if (!store) return;
  SavedQuote q = capture_build(screen_engine());
  if (Problem cannot = store->keep_unsaved_build(q))
    dispmsgf("Build not kept: %.54s", shown_safely(*cannot).c_str());
}

void install_quote_hooks() {
  buildlog.hooks.save = save_quote_dialog;
  buildlog.hooks.left_unsaved = keep_unsaved_build;
}

void saved_quotes_screen() {
  if (!quote_store_asked_for()) return;
  QuoteList list;
  draw_list_frame();
  list.reload();
  int16_t k = 0;
  do {
    list.draw();
    k = getinput();
  } while (list_key(list, cursor_input(list, k)));
}

}  // namespace pricedesk
