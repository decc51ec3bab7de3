/*
 * Runs a full-screen form that works a priced vehicle into a loan and a lease, and prints the
 * result. One loop reads a key, lets it change the current field or the text being typed, then
 * works out the figures anew and redraws the fields. The inputs live in the caller's DealVisit and
 * outlast the screen; the figures and the unfinished text live in Sheet. Typed text reaches the
 * inputs only through accept(), which moving, F2 and F8 call before they go on. A field's number
 * in deal_fields() also decides its place on the screen.
 */
#include "selection/worksheet.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "selection/buildlog.h"
#include "selection/reldisplays.h"
#include "shell/state.h"
#include "shell/text.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/lineedit.h"
#include "ui/viewer.h"

namespace pricedesk {

namespace {

// Left half: the sale's fields, its figures and the payment grid; right
// half, from column 51: the loan's figures, the lease's fields and figures.
constexpr unsigned kLeftLabel = 2, kLeftValue = 28, kValueWidth = 14;
// Each value column is the label's column plus the label's width and a blank: 51 + 15 + 1 = 67
// here, 2 + 25 + 1 = 28 on the left. The formats in draw_field() and figure() rely on these widths
// to line up.
constexpr unsigned kRightLabel = 51, kRightValue = 67, kRightWidth = 11;
constexpr unsigned kLeftEnd = 49, kRightEnd = 78;
constexpr int kSaleFields = 13;    // price .. term, rows 1 to 13 on the left
// The loan's figures fill rows 1 to 6 above and the lease's begin on row 14, which leaves rows 7
// to 13 for fields.
constexpr unsigned kLeaseFieldRow = 7;  // lease term .. tax up front, on the right
constexpr unsigned kMessageRow = 23;

int screen_field_count() {
  int count = 0;
  deal_fields(count);
  return count - 1;  // the list total comes from the vehicle, it is not typed
}

// The index is not checked; move_to() keeps the current one within screen_field_count().
const DealField& field_at(int i) {
  int count = 0;
  return deal_fields(count)[i];
}

bool is_switch(const DealField& f) { return f.kind == FieldKind::YesNo || f.kind == FieldKind::Flag; }

struct FieldPlace {
  unsigned row, col, width;
};

// Field 12 lands on row 13 of the left half; field 13 opens the right half on row 7.
FieldPlace place_of(int i) {
  if (i < kSaleFields) return {static_cast<unsigned>(1 + i), kLeftValue, kValueWidth};
  return {kLeaseFieldRow + static_cast<unsigned>(i - kSaleFields), kRightValue, kRightWidth};
}

// The worksheet while it runs.
struct Sheet {
  DealVisit& visit;
  const WorksheetVehicle& vehicle;
  // Matches the inputs only after draw_figures() has run, so F2 and F8 draw before they read it.
  DealFigures figures;
  int current = 0;
  bool editing = false;
  // Has a meaning only while editing is set; field_key() empties it when a new entry begins.
  std::string typed;
};

uint8_t value_attr() { return static_cast<uint8_t>(colours.optselatr); }
uint8_t text_attr() { return static_cast<uint8_t>(colours.sumvaratr); }

// Amounts with their thousands commas, as the figures beside them.
std::string shown_value(const DealInputs& in, const DealField& f) {
  std::string text = deal_field_text(in, f);
  cents_t cents = 0;
  // A text that parse_cents() finds fault with is shown just as it came.
  if (f.kind == FieldKind::Money && !parse_cents(text, cents)) return format_cents(cents);
  return text;
}

void draw_field(const Sheet& s, int i) {
  const DealField& f = field_at(i);
  FieldPlace p = place_of(i);
  bool here = i == s.current;
  disp_setattr(text_attr());
  if (p.col < kRightValue) {
    disp_move(p.row, kLeftLabel);
    disp_printf("%-25.25s", f.label);
  } else {
    disp_move(p.row, kRightLabel);
    disp_printf("%-15.15s", f.short_label ? f.short_label : f.label);
  }
  disp_setattr(here ? revatr(value_attr()) : value_attr());
  disp_move(p.row, p.col);
  // Text being typed runs from the left edge, padded so that it covers the old value; an accepted
  // value stands flush right.
  if (here && s.editing)
    disp_printf("%-*s", static_cast<int>(p.width), s.typed.c_str());
  else
    disp_printf("%*s", static_cast<int>(p.width), shown_value(s.visit.inputs, f).c_str());
  disp_setattr(text_attr());
}

void figure(unsigned row, bool right, const char* label, const std::string& value) {
  disp_setattr(text_attr());
  // Blank to the half's edge first: a wider figure drawn before (or a note
  // in its place) leaves nothing behind.
  const unsigned col = right ? kRightLabel : kLeftLabel, end = right ? kRightEnd : kLeftEnd;
  disp_move(row, col);
  disp_printf_upto(end, "%*s", static_cast<int>(end - col + 1), "");
  disp_move(row, col);
  if (right)
    disp_printf_upto(end, "%-15.15s %11s", label, value.c_str());
  else
    disp_printf_upto(end, "%-25.25s %14s", label, value.c_str());
}

// An amount with its thousands commas where they fit beside the label,
// without them where not (a total of payments past 100 million).
void money_figure(unsigned row, bool right, const char* label, cents_t cents) {
  const size_t room = right ? kRightEnd - kRightLabel + 1 : kLeftEnd - kLeftLabel + 1;
  std::string grouped = format_cents(cents);
  const bool fits = std::strlen(label) + 1 + grouped.size() <= room;
  figure(row, right, label, fits ? grouped : format_cents(cents, false));
}

// Rows top to bottom of one half, from col to end: text broken between
// words, the rest of the rows blank.
void draw_wrapped(unsigned top, unsigned bottom, unsigned col, unsigned end, const std::string& text) {
  const size_t width = end - col + 1;
  const std::vector<std::string> lines = wrap_words(text, width);
  disp_setattr(text_attr());
  for (unsigned row = top; row <= bottom; ++row) {
    // Lines beyond the bottom row are not drawn, so a note has to wrap into the rows it is given:
    // on the left, rows 19 to 22 take four lines of 48 characters.
    const size_t i = row - top;
    disp_move(row, col);
    disp_printf_upto(end, "%-*s", static_cast<int>(width), i < lines.size() ? lines[i].c_str() : "");
  }
}

void draw_sale_figures(const DealFigures& f) {
  money_figure(15, false, "Taxable amount", f.taxable);
  money_figure(16, false, "Sales tax", f.sales_tax);
  // Only the amount on the screen stops at zero; the figure itself may be negative and is left so.
  money_figure(17, false, "Amount financed", f.amount_financed > 0 ? f.amount_financed : 0);
  disp_move(18, kLeftLabel);
  std::string note = no_loan_note(f);
  if (note.empty() && f.net_trade < 0)
    note = "Negative equity " + format_cents(-f.net_trade) + " carried in";
  // Printed even when the note is empty, since the padding is what wipes out the note of the
  // previous inputs.
  disp_printf_upto(kLeftEnd, "%-47.47s", note.c_str());
}

// The grid's columns hold 7 characters (the cash down 8): payments in
// cents while they fit, in whole dollars when not (a price in the hundreds
// of thousands), and when not even those fit, a line saying where they are.
enum class GridUnit { Cents, Dollars, TooWide };
// Each column has a blank before it: from screen column 1, the cash down takes 9 characters, and
// five payment columns of 8 then end exactly at kLeftEnd, 49.
constexpr size_t kGridWidth = 7, kGridDownWidth = 8;

std::string grid_text(cents_t cents, GridUnit unit) {
  // The marker is tested first, or it would be printed as if it were an amount.
  if (cents == kNothingFinanced) return "-";
  // 1234.56 becomes 1235 here.
  if (unit == GridUnit::Dollars) return std::to_string(div_round_half_up(cents, 100));
  return format_cents(cents, false);
}

bool grid_fits(const DealFigures& f, GridUnit unit) {
  for (size_t d = 0; d < kGridDowns; ++d) {
    if (grid_text(f.grid_down[d], unit).size() > kGridDownWidth) return false;
    for (size_t t = 0; t < kGridTerms; ++t)
      if (grid_text(f.grid[t][d], unit).size() > kGridWidth) return false;
  }
  return true;
}

// One amount too wide changes the unit of the whole grid, so cents and dollars are not mixed. A
// payment of 9999.99 has 7 characters and fits; 10000.00 has 8, and the grid goes to whole
// dollars.
GridUnit grid_unit(const DealFigures& f) {
  if (grid_fits(f, GridUnit::Cents)) return GridUnit::Cents;
  return grid_fits(f, GridUnit::Dollars) ? GridUnit::Dollars : GridUnit::TooWide;
}

void draw_grid(const DealInputs& in, const DealFigures& f) {
  // Without a loan every payment would be "-": the rows say instead what
  // becomes of the cash down.
  if (f.amount_financed <= 0) {
    draw_wrapped(19, 22, kLeftLabel, kLeftEnd, cash_down_note(in, f));
    return;
  }
  const GridUnit unit = grid_unit(f);
  if (unit == GridUnit::TooWide) {
    draw_wrapped(19, 22, kLeftLabel, kLeftEnd,
                 "The payments by term and cash down are too large for this grid: F8 prints them "
                 "on the deal sheet.");
    return;
  }
  disp_setattr(text_attr());
  disp_move(19, 1);
  disp_printf_upto(kLeftEnd, " %8s", unit == GridUnit::Dollars ? "Down ($)" : "Down");
  // With a two-digit term this heading is 8 characters wide, like the " %7s" of the payments,
  // which keeps it above its column.
  for (int32_t months : kGridTermMonths) disp_printf_upto(kLeftEnd, "  %2d mo.", months);
  for (size_t d = 0; d < kGridDowns; ++d) {
    disp_move(static_cast<unsigned>(20 + d), 1);
    disp_printf_upto(kLeftEnd, " %8s", grid_text(f.grid_down[d], unit).c_str());
    for (size_t t = 0; t < kGridTerms; ++t)
      disp_printf_upto(kLeftEnd, " %7s", grid_text(f.grid[t][d], unit).c_str());
  }
}

void draw_loan_figures(const DealFigures& f) {
  const LoanFigures& l = f.loan;
  money_figure(1, true, "Monthly payment", l.payment);
  figure(2, true, "Payments", std::to_string(l.payments));
  money_figure(3, true, "Final payment", l.final_payment);
  money_figure(4, true, "Total payments", l.total_of_payments);
  money_figure(5, true, "Finance charge", l.finance_charge);
  // With nothing financed the value is empty, and the row shows its label alone instead of a
  // verdict.
  std::string check = f.amount_financed > 0 ? format_rate(l.apr_from_schedule) + (l.apr_agrees ? " ok" : " BAD") : "";
  figure(6, true, "APR check", check);
}

void draw_lease_figures(const DealInputs& in, const LeaseFigures& l) {
  money_figure(14, true, "Gross cap cost", l.gross_cap_cost);
  money_figure(15, true, "Cap reduction", l.cap_cost_reduction);
  money_figure(16, true, "Adjusted cap", l.adjusted_cap_cost);
  // The three cap rows above stand either way. The note takes exactly the six rows of the figures
  // below, 17 to 22, so either one covers the other when the inputs change.
  if (l.problem != LeaseProblem::None) {
    draw_wrapped(17, 22, kRightLabel, kRightEnd, lease_problem_note(in, l));
    return;
  }
  money_figure(17, true, "Depreciation", l.depreciation);
  money_figure(18, true, "Rent charge", l.rent_charge);
  money_figure(19, true, "Base payment", l.base_payment);
  money_figure(20, true, "Monthly tax", l.monthly_tax);
  money_figure(21, true, "Total monthly", l.monthly_payment);
  money_figure(22, true, "Due at signing", l.due_at_signing);
}

// Changes the inputs as well as the screen. The worked-out form is written back before the fields
// are drawn, so draw_field() shows it, and a dealer who switches to the other form starts from an
// equivalent value.
void draw_figures(Sheet& s) {
  DealInputs& in = s.visit.inputs;
  // Both forms of the residual and the lease rate are shown: the one not
  // typed is worked out.
  compute_deal(in, s.figures);
  if (in.residual_as_percent)
    in.residual = s.figures.lease.residual;
  else
    // Above 100% only when the lease names the residual as above the list total.
    in.residual_percent =
        static_cast<millipct_t>(std::min<int64_t>(s.figures.lease.residual_percent, kMaxRate));
  if (in.rate_as_money_factor)
    in.lease_apr = s.figures.lease.lease_apr;
  else
    in.money_factor = s.figures.lease.money_factor;
  for (int i = 0; i < screen_field_count(); ++i) draw_field(s, i);
  draw_sale_figures(s.figures);
  draw_grid(in, s.figures);
  draw_loan_figures(s.figures);
  draw_lease_figures(in, s.figures.lease);
}

// Only accept() writes this row, so a message stands through other keys until typed text is next
// accepted or refused. An empty text wipes the row through its padding.
void show_message(const std::string& text) {
  disp_setattr(text_attr());
  disp_move(kMessageRow, 1);
  disp_printf("%-78.78s", text.c_str());
}

// Drawn once for each run: draw_figures() does not repeat it, and after the schedule it is the
// viewer's overlay that brings it back.
void draw_frame() {
  disp_move(0, 0);
  disp_eeop();
  disp_blankbox(text_attr(), 1, 1, 23, 78);
  disp_box(0, colours.sumfixatr, 0, 0, 24, 79);
  disp_setattr(colours.sumfixatr);
  disp_move(0, 32);
  disp_puts(" DEAL WORKSHEET ");
  disp_move(24, 3);
  disp_puts(" Up/Down=Field Enter=Accept F1=Help F2=Schedule F8=Print Esc=Return ");
}

// Does nothing unless text is being typed, so callers need not ask first. Editing ends before the
// text is parsed: a refused entry is dropped, and the next character starts a new one.
void accept(Sheet& s) {
  if (!s.editing) return;
  s.editing = false;
  const DealField& f = field_at(s.current);
  const DealInputs before = s.visit.inputs;
  Problem bad = parse_deal_field(s.visit.inputs, f, s.typed);
  // A value can be fine by itself and still clash with the other fields. The inputs are therefore
  // tested as a whole, and such a value is taken back.
  if (!bad && (bad = deal_inputs_problem(s.visit.inputs))) s.visit.inputs = before;
  if (bad) {
    show_message(std::string(f.label) + ": " + *bad);
    return;
  }
  // Reached only by an accepted price, so a refused one leaves the price following the list total.
  if (std::strcmp(f.name, "price") == 0) s.visit.price_typed = true;
  show_message("");
}

// Y or N set a yes/no field, Space and Enter flip it.
void set_switch(Sheet& s, int key_code) {
  const DealField& f = field_at(s.current);
  // The key is turned into a word, so a switch goes through the same parser as typed text.
  std::string value;
  if (key_code == 'y' || key_code == 'Y')
    value = "yes";
  else if (key_code == 'n' || key_code == 'N')
    value = "no";
  else
    value = deal_field_text(s.visit.inputs, f) == "yes" ? "no" : "yes";
  parse_deal_field(s.visit.inputs, f, value);
}

// The schedule in the text viewer's window, rows 1 to 23.
void schedule_lines(const Schedule& sch, int first, int top, int count) {
  disp_setattr(colours.fileatr);
  // Lines count from 1 and the rows from 0. With 60 payments, first 45 and count 23, the loop
  // stops after 16 lines, rows[44] to rows[59].
  for (int i = 0; i < count && first + i <= sch.count; ++i) {
    const ScheduleRow& r = sch.rows[static_cast<size_t>(first + i - 1)];
    disp_move(static_cast<unsigned>(top + i), 2);
    disp_printf_upto(kRightEnd, "  %5d %14s %14s %14s %14s", r.month, format_cents(r.payment).c_str(),
                     format_cents(r.interest).c_str(), format_cents(r.principal).c_str(),
                     format_cents(r.balance).c_str());
  }
}

void print_schedule(const Schedule& sch) {
  FILE* prn = print_begin();
  if (!prn) return;
  write_schedule(prn, sch);
  // The form feed ends the page, so whatever is printed next starts on a new one.
  std::fputc('\f', prn);
  print_end(prn);
}

void show_schedule(const Sheet& s) {
  const Schedule& sch = s.figures.schedule;
  if (sch.count == 0) {
    dispmsg(" No loan: there is no schedule.", nullptr);
    return;
  }
  // Holds the worksheet's picture while the viewer has the screen and puts it back when this
  // function returns.
  ScreenOverlay viewer(0, 0, kScreenRows - 1, kScreenCols - 1);
  disp_move(0, 0);
  disp_eeop();
  uint8_t rev = revatr(static_cast<uint8_t>(colours.fileatr));
  disp_box(0, rev, 0, 0, 24, 79);
  disp_blankbox(colours.fileatr, 1, 1, 23, 78);
  disp_setattr(rev);
  disp_move(0, 2);
  disp_printf("  %5s %14s %14s %14s %14s ", "Month", "Payment", "Interest", "Principal", "Balance");
  disp_move(24, 15);
  disp_puts("Arrows/PgUp/PgDn=Move    Esc=Exit   F8=Print");
  TextWindow window;
  window.linecnt = static_cast<int16_t>(sch.count);
  window.attr = colours.fileatr;
  // Both callbacks refer to the schedule inside the sheet's figures, so nothing may recompute the
  // deal while page_text() runs.
  window.draw = [&sch](int first, int top, int count) { schedule_lines(sch, first, top, count); };
  window.print = [&sch] { print_schedule(sch); };
  schedule_lines(sch, 1, 1, 23);
  page_text(window);
}

std::string today() {
  char date[16];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  return date;
}

void print_deal_sheet(const Sheet& s) {
  FILE* prn = print_begin();
  if (!prn) return;
  write_deal_sheet(prn, s.visit.inputs, s.figures, s.vehicle, today().c_str());
  std::fputc('\f', prn);
  print_end(prn);
}

void move_to(Sheet& s, int to) {
  // Comes before the move because accept() works on the current field. A refused value does not
  // hold the cursor back.
  accept(s);
  int count = screen_field_count();
  // Adding count keeps Up from the first field out of the negative: with 20 fields, (-1 + 20) % 20
  // is 19, the last one.
  s.current = (to + count) % count;
}

// A key typed into the current field; false when it is not one.
bool field_key(Sheet& s, int k) {
  const DealField& f = field_at(s.current);
  // Tested before the plain Enter below, which would only accept text and never flip the switch.
  if (is_switch(f) && (k == ' ' || k == key::Enter || k == 'y' || k == 'Y' || k == 'n' || k == 'N')) {
    set_switch(s, k);
    return true;
  }
  if (k == key::Enter) {
    accept(s);
    return true;
  }
  const bool typing = line_takes(k) && !is_switch(f);
  // Backspace belongs to the field only once typing has begun; before that it is no field key, and
  // the accepted value stays whole.
  if (!typing && !(k == key::Backspace && s.editing)) return false;
  // The first character replaces the old value instead of being added to it.
  if (!s.editing) s.typed.clear();
  s.editing = true;
  // Esc needs no handling here, since the loop in run_worksheet() takes it before field_key() is
  // called.
  edit_key(s.typed, place_of(s.current).width, k, EscKey::Ignored, Echo::None);
  return true;
}

}  // namespace

void write_deal_sheet(FILE* out, const DealInputs& in, const DealFigures& f,
                      const WorksheetVehicle& vehicle, const char* date) {
  // The configuration reader closes the owner's name with a blank, which is cut here with any
  // others at the end. A name of blanks alone leaves an empty column before the date.
  std::string owner = config.userid;
  while (!owner.empty() && owner.back() == ' ') owner.pop_back();
  std::fprintf(out, "  %-60s %14s\n", owner.c_str(), date);
  if (!buildlog.customer.empty()) std::fprintf(out, "  Customer: %s\n", buildlog.customer.c_str());
  // The box is optional: without a print_box the sheet goes straight on to the worksheet.
  if (vehicle.print_box) vehicle.print_box(out);
  std::fputs("\n", out);
  write_worksheet(out, in, f);
}

void run_worksheet(DealVisit& visit, const WorksheetVehicle& vehicle) {
  ScreenOverlay worksheet(0, 0, kScreenRows - 1, kScreenCols - 1);
  // Done before the first drawing, so the opening figures already rest on the vehicle's present
  // list total.
  follow_list_total(visit, vehicle.list_total);
  visit.opened = true;
  Sheet s{visit, vehicle, {}, 0, false, {}};
  draw_frame();
  draw_figures(s);
  // Keys struck before the screen was ready are thrown away, or they would land in the first
  // field.
  kb_flush();
  for (;;) {
    int k = getkey();
    // The first Esc only drops the text being typed, and the field shows its former value again;
    // the next one leaves the worksheet.
    if (k == key::Esc && s.editing) {
      s.editing = false;
    } else if (k == key::Esc) {
      break;
    } else if (k == key::Up) {
      move_to(s, s.current - 1);
    } else if (k == key::Down || k == key::Tab) {
      move_to(s, s.current + 1);
    } else if (k == key::F1) {
      opthelp();
    } else if (k == key::F2) {
      accept(s);
      // The schedule is read from the figures, so they are worked out from the value just accepted
      // before it is shown; F8 keeps the same order.
      draw_figures(s);
      show_schedule(s);
    } else if (k == key::F8) {
      accept(s);
      draw_figures(s);
      print_deal_sheet(s);
    } else if (!field_key(s, k)) {
      // A key that means nothing here changes nothing, so the redraw is skipped.
      continue;
    }
    draw_figures(s);
  }
  // Closed by hand, ahead of the end of scope, so that setting the attribute comes after the old
  // screen is back.
  worksheet.close();
  disp_setattr(0x07);
}

}  // namespace pricedesk
