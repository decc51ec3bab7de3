#include "selection/worksheet.h"

#include <cstring>
#include <ctime>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "selection/buildlog.h"
#include "selection/reldisplays.h"
#include "shell/conventions.h"
#include "shell/state.h"
#include "shell/viewer.h"

namespace pricedesk {

namespace {

// Left half: the sale's fields, its figures and the payment grid; right
// half, from column 51: the loan's figures, the lease's fields and figures.
constexpr unsigned kLeftLabel = 2, kLeftValue = 28, kValueWidth = 14;
constexpr unsigned kRightLabel = 51, kRightValue = 67, kRightWidth = 11;
constexpr unsigned kLeftEnd = 49, kRightEnd = 78;
constexpr int kSaleFields = 13;    // price .. term, rows 1 to 13 on the left
constexpr unsigned kLeaseFieldRow = 7;  // lease term .. tax up front, on the right
constexpr unsigned kMessageRow = 23;

int screen_field_count() {
  int count = 0;
  deal_fields(count);
  return count - 1;  // the list total comes from the vehicle, it is not typed
}

const DealField& field_at(int i) {
  int count = 0;
  return deal_fields(count)[i];
}

bool is_switch(const DealField& f) { return f.kind == FieldKind::YesNo || f.kind == FieldKind::Flag; }

struct FieldPlace {
  unsigned row, col, width;
};

FieldPlace place_of(int i) {
  if (i < kSaleFields) return {static_cast<unsigned>(1 + i), kLeftValue, kValueWidth};
  return {kLeaseFieldRow + static_cast<unsigned>(i - kSaleFields), kRightValue, kRightWidth};
}

// The worksheet while it runs.
struct Sheet {
  DealVisit& visit;
  const WorksheetVehicle& vehicle;
  DealFigures figures;
  int current = 0;
  bool editing = false;
  std::string typed;
};

uint8_t value_attr() { return static_cast<uint8_t>(colours.optselatr); }
uint8_t text_attr() { return static_cast<uint8_t>(colours.sumvaratr); }

// Amounts with their thousands commas, as the figures beside them.
std::string shown_value(const DealInputs& in, const DealField& f) {
  std::string text = deal_field_text(in, f);
  cents_t cents = 0;
  if (f.kind == FieldKind::Money && parse_cents(text, cents).empty()) return format_cents(cents);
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
  if (here && s.editing)
    disp_printf("%-*s", static_cast<int>(p.width), s.typed.c_str());
  else
    disp_printf("%*s", static_cast<int>(p.width), shown_value(s.visit.inputs, f).c_str());
  disp_setattr(text_attr());
}

void figure(unsigned row, bool right, const char* label, const std::string& value) {
  disp_setattr(text_attr());
  disp_move(row, right ? kRightLabel : kLeftLabel);
  if (right)
    disp_printf_upto(kRightEnd, "%-15.15s %11s", label, value.c_str());
  else
    disp_printf_upto(kLeftEnd, "%-25.25s %14s", label, value.c_str());
}

void draw_sale_figures(const DealFigures& f) {
  figure(15, false, "Taxable amount", format_cents(f.taxable));
  figure(16, false, "Sales tax", format_cents(f.sales_tax));
  figure(17, false, "Amount financed", format_cents(f.amount_financed > 0 ? f.amount_financed : 0));
  disp_move(18, kLeftLabel);
  std::string note = no_loan_note(f);
  if (note.empty() && f.net_trade < 0)
    note = "Negative equity " + format_cents(-f.net_trade) + " carried in";
  disp_printf_upto(kLeftEnd, "%-47.47s", note.c_str());
}

void draw_grid(const DealFigures& f) {
  disp_setattr(text_attr());
  disp_move(19, 1);
  disp_printf_upto(kLeftEnd, " %8s", "Down");
  for (int32_t months : kGridTermMonths) disp_printf_upto(kLeftEnd, "  %2d mo.", months);
  for (size_t d = 0; d < kGridDowns; ++d) {
    disp_move(static_cast<unsigned>(20 + d), 1);
    disp_printf_upto(kLeftEnd, " %8s", format_cents(f.grid_down[d], false).c_str());
    for (size_t t = 0; t < kGridTerms; ++t)
      disp_printf_upto(kLeftEnd, " %7s", f.grid[t][d] > 0 ? format_cents(f.grid[t][d], false).c_str() : "-");
  }
}

void draw_loan_figures(const DealFigures& f) {
  const LoanFigures& l = f.loan;
  figure(1, true, "Monthly payment", format_cents(l.payment));
  figure(2, true, "Payments", std::to_string(l.payments));
  figure(3, true, "Final payment", format_cents(l.final_payment));
  figure(4, true, "Total payments", format_cents(l.total_of_payments));
  figure(5, true, "Finance charge", format_cents(l.finance_charge));
  std::string check = f.amount_financed > 0 ? format_rate(l.apr_from_schedule) + (l.apr_agrees ? " ok" : " BAD") : "";
  figure(6, true, "APR check", check);
}

void draw_lease_figures(const LeaseFigures& l) {
  figure(14, true, "Gross cap cost", format_cents(l.gross_cap_cost));
  figure(15, true, "Cap reduction", format_cents(l.cap_cost_reduction));
  figure(16, true, "Adjusted cap", format_cents(l.adjusted_cap_cost));
  figure(17, true, "Depreciation", format_cents(l.depreciation));
  figure(18, true, "Rent charge", format_cents(l.rent_charge));
  figure(19, true, "Base payment", format_cents(l.base_payment));
  figure(20, true, "Monthly tax", format_cents(l.monthly_tax));
  figure(21, true, "Total monthly", format_cents(l.monthly_payment));
  figure(22, true, "Due at signing", format_cents(l.due_at_signing));
}

void draw_figures(Sheet& s) {
  DealInputs& in = s.visit.inputs;
  // Both forms of the residual and the lease rate are shown: the one not
  // typed is worked out.
  compute_deal(in, s.figures);
  if (in.residual_as_percent)
    in.residual = s.figures.lease.residual;
  else
    in.residual_percent = s.figures.lease.residual_percent;
  if (in.rate_as_money_factor)
    in.lease_apr = s.figures.lease.lease_apr;
  else
    in.money_factor = s.figures.lease.money_factor;
  for (int i = 0; i < screen_field_count(); ++i) draw_field(s, i);
  draw_sale_figures(s.figures);
  draw_grid(s.figures);
  draw_loan_figures(s.figures);
  draw_lease_figures(s.figures.lease);
}

void show_message(const std::string& text) {
  disp_setattr(text_attr());
  disp_move(kMessageRow, 1);
  disp_printf("%-78.78s", text.c_str());
}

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

void accept(Sheet& s) {
  if (!s.editing) return;
  s.editing = false;
  const DealField& f = field_at(s.current);
  std::string bad = parse_deal_field(s.visit.inputs, f, s.typed);
  if (!bad.empty()) {
    show_message(std::string(f.label) + ": " + bad);
    return;
  }
  if (std::strcmp(f.name, "price") == 0) s.visit.price_typed = true;
  show_message("");
}

// Y or N set a yes/no field, Space and Enter flip it.
void set_switch(Sheet& s, int key_code) {
  const DealField& f = field_at(s.current);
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
  std::fputc('\f', prn);
  print_end(prn);
}

void show_schedule(const Sheet& s) {
  const Schedule& sch = s.figures.schedule;
  if (sch.count == 0) {
    dispmsg(" No loan: there is no schedule.", nullptr);
    return;
  }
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
  accept(s);
  int count = screen_field_count();
  s.current = (to + count) % count;
}

// A key typed into the current field; false when it is not one.
bool field_key(Sheet& s, int k) {
  const DealField& f = field_at(s.current);
  if (is_switch(f) && (k == ' ' || k == key::Enter || k == 'y' || k == 'Y' || k == 'n' || k == 'N')) {
    set_switch(s, k);
    return true;
  }
  if (k == key::Enter) {
    accept(s);
    return true;
  }
  if (k == key::Backspace && s.editing) {
    if (!s.typed.empty()) s.typed.pop_back();
    return true;
  }
  if (k >= 32 && k < 127 && !is_switch(f)) {
    if (!s.editing) s.typed.clear();
    s.editing = true;
    if (s.typed.size() < place_of(s.current).width) s.typed.push_back(static_cast<char>(k));
    return true;
  }
  return false;
}

}  // namespace

void write_deal_sheet(FILE* out, const DealInputs& in, const DealFigures& f,
                      const WorksheetVehicle& vehicle, const char* date) {
  std::string owner = config.userid;
  while (!owner.empty() && owner.back() == ' ') owner.pop_back();
  std::fprintf(out, "  %-60s %14s\n", owner.c_str(), date);
  if (!buildlog.customer.empty()) std::fprintf(out, "  Customer: %s\n", buildlog.customer.c_str());
  if (vehicle.print_box) vehicle.print_box(out);
  std::fputs("\n", out);
  write_worksheet(out, in, f);
}

void run_worksheet(DealVisit& visit, const WorksheetVehicle& vehicle) {
  ScreenOverlay worksheet(0, 0, kScreenRows - 1, kScreenCols - 1);
  follow_list_total(visit, vehicle.list_total);
  visit.opened = true;
  Sheet s{visit, vehicle, {}, 0, false, {}};
  draw_frame();
  draw_figures(s);
  kb_flush();
  for (;;) {
    int k = getkey();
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
      draw_figures(s);
      show_schedule(s);
    } else if (k == key::F8) {
      accept(s);
      draw_figures(s);
      print_deal_sheet(s);
    } else if (!field_key(s, k)) {
      continue;
    }
    draw_figures(s);
  }
  worksheet.close();
  disp_setattr(0x07);
}

}  // namespace pricedesk
