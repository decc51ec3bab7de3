/*
 * Shows why a record stands as it does and offers the repairs that would bring it in, then carries
 * out the one picked. explain_box gathers the reason and the repairs from the build on screen
 * before it draws, and closes the box before make_repair touches that build. The build in book and
 * the steps in buildlog describe the same vehicle, so make_repair updates both. The rest serves
 * the screen around the box: a notice sink that remembers a requirement error, and the hint that
 * names the key.
 */
#include "selection/explainbox.h"

#include <string>
#include <vector>

#include "output/codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "selection/buildlog.h"
#include "selection/explain.h"
#include "selection/repairs.h"
#include "selection/screenengine.h"
#include "selection/whatif.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"

namespace pricedesk {

namespace {

constexpr unsigned kTop = 9, kBottom = 22, kLeft = 2, kRight = 77;
// This comes to 77 - 2 - 3 = 72 columns. Text starts at column 4 and ends at 75, which leaves one
// blank column inside each side of the frame.
constexpr unsigned kWidth = kRight - kLeft - 3;  // text columns inside the frame
constexpr unsigned kReasonRows = 5;
// Works out to row 16: the record's title is on row 11 - 1 = 10 and its reason on rows 11 to 15.
// The menu starts on row 17 and the totals are on row 21, so four menu rows lie between.
constexpr unsigned kRepairRow = kTop + 2 + kReasonRows;  // the verdict, then the menu
constexpr unsigned kTotalsRow = kBottom - 1;

// Fills each line with as many whole words as fit and drops what is left once the rows are used
// up. With a width of 10, "included by TOUR" gives "included" and "by TOUR", since 8 + 1 + 2 is
// 11.
std::vector<std::string> wrapped(const std::string& text, size_t width, size_t rows) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size() && lines.size() < rows) {
    size_t end = text.find(' ', at);
    std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    // A single word longer than the width is cut, so no line can exceed it.
    line += (line.empty() ? "" : " ") + word.substr(0, width);
  }
  if (!line.empty() && lines.size() < rows) lines.push_back(line);
  return lines;
}

void row_text(unsigned row, const std::string& text) {
  disp_move(row, kLeft + 2);
  // Pads as well as cuts to the width, so a shorter text wipes out the longer one it replaces. The
  // totals row depends on this as the highlight moves.
  disp_printf("%-*.*s", static_cast<int>(kWidth), static_cast<int>(kWidth), text.c_str());
}

std::string repair_line(size_t n, const Repair& r, const bigbuf& b) {
  std::string words = std::to_string(n) + ". " + repair_words(r, b);
  // Keeps 69 characters and adds three dots, which makes exactly 72.
  if (words.size() > kWidth) words = words.substr(0, kWidth - 3) + "...";
  return words;
}

// The totals a repair leaves, on the row below the menu.
std::string totals_line(const Repair& r) {
  char text[96];
  // Invoice figures are left out in the list-prices-only mode. The plus flag prints the sign of a
  // rise too, as in "list 21500 (+300)".
  if (list_prices_only(book))
    std::snprintf(text, sizeof text, "After it: list %ld (%+ld)", static_cast<long>(r.after.list),
                  static_cast<long>(r.list_change));
  else
    std::snprintf(text, sizeof text, "After it: invoice %ld (%+ld), list %ld (%+ld)",
                  static_cast<long>(r.after.invoice), static_cast<long>(r.invoice_change),
                  static_cast<long>(r.after.list), static_cast<long>(r.list_change));
  return text;
}

// The repair made on the build on screen, as the dealer's own steps.  A
// repair that drops a forced status or a typed price takes those steps out
// of the build, which is then priced again from the style's start.
void make_repair(const Repair& r) {
  bigbuf& b = (*book.base);
  // With nothing to take back, the new steps are applied on top of the running build, with no need
  // to price it again from the start.
  if (r.unforce.empty()) {
    std::vector<BuildAction> all = repaired_steps(buildlog.actions, r, b);
    // The steps from the old log's length onward are the repair's own. They are read from a
    // separate list, so the log can grow inside the loop without changing its end.
    for (size_t k = buildlog.actions.size(); k < all.size(); ++k) {
      BuildAction a = all[k];
      int16_t xr = find_action_record(b, a, b.stylecnt, records_in_use(b));
      // A step whose record is not found is marked refused without being applied, since the index
      // would be negative. Refused steps are still recorded.
      a.refused = xr < 0 || apply_action_at(b, xr, a) == ActionOutcome::refused;
      record_action(a);
    }
    return;
  }
  std::vector<BuildAction> steps = repaired_steps(buildlog.actions, r, b);
  bigbuf rebuilt;
  {
    // The what-if build is copied out while room exists, and replaces the build on screen only
    // after room is gone.
    WhatIfBuilds room(screen_engine(), b.selstyxr, steps);
    rebuilt = room.build();
  }
  (*book.base) = rebuilt;
  buildlog.actions = steps;
  // This path replaces the log whole and does not go through record_action, so it sets the unsaved
  // mark itself.
  buildlog.unsaved = true;
}

// Which styles of the model offer the record, for one no change here gives.
std::string offered_by(int16_t entry) {
  const bigbuf& loaded = screen_engine().as_loaded();
  std::string styles;
  for (int16_t s : styles_offering(screen_engine(), entry))
    styles += (styles.empty() ? "" : ", ") + record_code(loaded.options[s]);
  return styles.empty() ? "No style of this model offers it." : "Styles that offer it: " + styles + ".";
}

}  // namespace

bool explain_box(int16_t entry) {
  const bigbuf& b = (*book.base);
  const option& rec = b.options[entry];
  const Reason why = reason_of(b, screen_engine().as_loaded(), buildlog.actions, entry);
  RepairAnswer answer;
  {
    // The block ends the trial builds before anything is drawn; only the answer is kept.
    WhatIfBuilds room(screen_engine(), b.selstyxr, buildlog.actions);
    answer = find_repairs(room, entry);
  }
  const uint8_t atr = static_cast<uint8_t>(colours.msgatr);
  BoxOverlay box(0, atr, kTop, kLeft, kBottom, kRight);
  disp_setattr(atr);
  disp_blankbox(atr, kTop + 1, kLeft + 1, kBottom - 1, kRight - 1);
  disp_move(kTop, 28);
  disp_puts(" WHY, AND HOW TO GET IT ");
  row_text(kTop + 1, record_code(rec) + " (#" + std::to_string(rec.ref) + "): " + datatext(book, rec.descriptxr));
  std::vector<std::string> lines = wrapped(reason_words(why, b, list_prices_only(book)), kWidth, kReasonRows);
  // wrapped returns at most kReasonRows lines, so the reason stops above the verdict's row.
  for (size_t k = 0; k < lines.size(); ++k) row_text(kTop + 2 + static_cast<unsigned>(k), lines[k]);
  std::string verdict;
  switch (answer.verdict) {
    case Orderable::already: verdict = "It is on the vehicle."; break;
    case Orderable::now: verdict = "It can be selected as the vehicle stands:"; break;
    case Orderable::with_repair: verdict = "It can be had with one of these changes:"; break;
    case Orderable::no_repair: case Orderable::not_here: verdict = "No change in this style gives it."; break;
  }
  row_text(kRepairRow, verdict);
  // Uses the first menu row, which is free because there are no repairs to list.
  if (answer.repairs.empty() && answer.verdict != Orderable::already) row_text(kRepairRow + 1, offered_by(entry));
  // These strings must outlive menu_keys and stay unchanged, because the callback in place hands
  // out pointers into them.
  std::vector<std::string> menu;
  for (size_t n = 0; n < answer.repairs.size(); ++n) menu.push_back(repair_line(n + 1, answer.repairs[n], b));
  // Only the highlighted repair writes the totals row, so that row follows the highlight.
  auto draw_repair = [&](int16_t n, bool on) {
    disp_setattr(on ? revatr(atr) : atr);
    row_text(kRepairRow + 1 + static_cast<unsigned>(n), menu[static_cast<size_t>(n)]);
    disp_setattr(atr);
    if (on) row_text(kTotalsRow, totals_line(answer.repairs[static_cast<size_t>(n)]));
  };
  // Highlights the first repair, to match chosen starting at 0.
  for (size_t n = 0; n < answer.repairs.size(); ++n) draw_repair(static_cast<int16_t>(n), n == 0);
  disp_move(kBottom, kLeft + 4);
  disp_puts(answer.repairs.empty() ? " Esc=Close " : " Enter=Make the change  Esc=Close ");
  kb_flush();
  int16_t chosen = 0;
  int16_t k;
  if (answer.repairs.empty()) {
    // With nothing to choose, Enter closes the box just as Esc does.
    do k = getkey(); while (k != key::Esc && k != key::Enter && k != key::Backspace);
  } else {
    MenuPlace place{static_cast<int16_t>(kRepairRow + 1), static_cast<int16_t>(kLeft + 1),
                    static_cast<int16_t>(kRight - 1),
                    [&](int16_t n) { return menu[static_cast<size_t>(n)].c_str(); }};
    k = menu_keys(chosen, static_cast<int16_t>(answer.repairs.size()), draw_repair,
                  {key::Enter, key::Esc, key::Backspace}, place);
  }
  box.close();
  disp_setattr(0x07);
  // Enter counts as a choice only when there was a menu; in the other cases the build is untouched
  // and the caller gets false.
  if (k != key::Enter || answer.repairs.empty()) return false;
  make_repair(answer.repairs[static_cast<size_t>(chosen)]);
  return true;
}

// next_ is initialized before routed_ puts this object in place as the sink. The order of those
// members matters: reversed, next_ could be this object and take would call itself without end.
void RequirementWatch::take(const Notice& n) {
  // Once set, the flag stays set for the life of the object, whatever notices follow.
  if (n.kind == NoticeKind::RequirementFailed) seen_ = true;
  // With no earlier sink to pass it to, the notice is shown directly, so watching does not swallow
  // it.
  if (next_)
    next_->take(n);
  else
    show_notice(n);
}

void draw_explain_hint() {
  disp_setattr(static_cast<uint8_t>(colours.msgatr));
  disp_move(23, 1);
  // Padding to 78 columns covers whatever the list had drawn on that row.
  disp_printf("%-78s", " ? = why it was refused, and the changes that would let it in");
  disp_setattr(0x07);
}

}  // namespace pricedesk
