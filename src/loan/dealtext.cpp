// The deal worksheet as text: figures formatted, values typed by the
// dealer parsed, the fields by name, the inputs' stable form and the
// printed worksheet and schedule.
#include <algorithm>
#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "loan/deal.h"
#include "shell/text.h"

namespace pricedesk {

namespace {

// A decimal number with up to `decimals` places, scaled by 10^decimals.
// Commas between digits of the whole part are allowed where commas_ok.
Problem parse_decimal(const std::string& raw, int decimals, bool commas_ok, int64_t max,
                      int64_t& out) {
  std::string text = trimmed(raw);
  // The sign test comes after the "$" is taken off, so "$-5" is still refused as negative.
  if (commas_ok && !text.empty() && text[0] == '$') text = trimmed(text.substr(1));
  if (text.empty()) return "a value is needed";
  if (text[0] == '-') return "must not be negative";
  if (text[0] == '+') text = text.substr(1);
  int64_t whole = 0, frac = 0;
  int places = 0;
  bool digits = false, point = false;
  for (char c : text) {
    // A comma counts for nothing once a digit has been read and before the point. Its position is
    // not checked, so "12,34" reads as 1234.
    if (c == ',' && commas_ok && !point && digits) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return "not a number: " + text;
    digits = true;
    if (point) {
      // Counts places typed, not their value: "1.500" is refused where two decimals are allowed.
      // The limit also keeps frac small.
      if (++places > decimals) return "at most " + std::to_string(decimals) + " decimals";
      frac = frac * 10 + (c - '0');
    } else {
      whole = whole * 10 + (c - '0');
      // Tested at each digit, so a long run of digits is refused before whole can overflow. This
      // bound is loose, as max is in scaled units; the tests after the loop are the exact ones.
      if (whole > max) return "too large";
    }
  }
  // Catches text such as "." or "+", which has no character to object to but no digit either.
  if (!digits) return "not a number: " + text;
  // Pads the fraction to full width: "12.5" with two decimals has frac 5, which becomes 50, and
  // the result is 12 * 100 + 50 = 1250.
  for (int p = places; p < decimals; ++p) frac *= 10;
  int64_t scale = 1;
  for (int p = 0; p < decimals; ++p) scale *= 10;
  // Compared by division so that the multiplication below stays within max.
  if (whole > max / scale) return "too large";
  out = whole * scale + frac;
  // Catches what the fraction adds: for a rate, "100.001" passes the test on the whole part but
  // comes to 100,001, over 100,000. By now out holds the refused value, which is why parse_scaled
  // passes a local.
  if (out > max) return "too large";
  return std::nullopt;
}

// The inverse of parse_decimal's scaling. The sign is printed apart from the digits because the
// whole part alone would lose it: -50 with two decimals has a whole part of 0 and must read
// "-0.50". The fraction is padded with zeros on the left, so 1205 gives "12.05".
std::string fixed_decimals(int64_t value, int decimals) {
  int64_t scale = 1;
  for (int p = 0; p < decimals; ++p) scale *= 10;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%" PRId64 ".%0*" PRId64, value < 0 ? "-" : "",
                (value < 0 ? -value : value) / scale, decimals, (value < 0 ? -value : value) % scale);
  return buf;
}

// Where each field's value lives in the inputs.
struct FieldSlot {
  // Just one of the three member pointers is set, and field.kind says which: Money uses money;
  // Rate, Term and MoneyFactor use number; YesNo and Flag use flag. The readers and writers pick
  // the pointer by kind without testing it for null, so a row whose kind and pointer disagree
  // would go through a null member pointer.
  DealField field;
  cents_t DealInputs::*money;
  int32_t DealInputs::*number;
  bool DealInputs::*flag;
};

// The order is relied on: write_sale prints the first eight rows by index and needs them to be
// Money, and the stable text and deal_fields follow the same order. The names are the keys of the
// stable text, so a renamed field makes text written earlier unreadable. Four of the names are
// also spelled out in form_in_use and note_form_typed.
constexpr FieldSlot kFields[] = {
    {{"price", "Selling price", FieldKind::Money, nullptr}, &DealInputs::price, nullptr, nullptr},
    {{"add-ons", "Dealer add-ons (taxed)", FieldKind::Money, nullptr}, &DealInputs::add_ons, nullptr, nullptr},
    {{"doc-fee", "Documentation fee (taxed)", FieldKind::Money, nullptr}, &DealInputs::doc_fee, nullptr, nullptr},
    {{"fees", "Title, registration, fees", FieldKind::Money, nullptr}, &DealInputs::fees, nullptr, nullptr},
    {{"trade", "Trade-in allowance", FieldKind::Money, nullptr}, &DealInputs::trade, nullptr, nullptr},
    {{"payoff", "Trade-in payoff", FieldKind::Money, nullptr}, &DealInputs::payoff, nullptr, nullptr},
    {{"rebate", "Manufacturer rebate", FieldKind::Money, nullptr}, &DealInputs::rebate, nullptr, nullptr},
    {{"down", "Cash down", FieldKind::Money, nullptr}, &DealInputs::down, nullptr, nullptr},
    {{"tax", "Sales tax rate %", FieldKind::Rate, nullptr}, nullptr, &DealInputs::tax_rate, nullptr},
    {{"trade-reduces-tax", "Trade-in reduces tax", FieldKind::YesNo, nullptr}, nullptr, nullptr,
     &DealInputs::trade_reduces_tax},
    {{"rebate-reduces-tax", "Rebate reduces tax", FieldKind::YesNo, nullptr}, nullptr, nullptr,
     &DealInputs::rebate_reduces_tax},
    {{"apr", "APR %", FieldKind::Rate, nullptr}, nullptr, &DealInputs::apr, nullptr},
    {{"term", "Term (months)", FieldKind::Term, nullptr}, nullptr, &DealInputs::term, nullptr},
    {{"lease", "Lease term (months)", FieldKind::Term, "Lease months"}, nullptr, &DealInputs::lease_term, nullptr},
    {{"residual-percent", "Residual % of list", FieldKind::Rate, "Residual %"}, nullptr,
     &DealInputs::residual_percent, nullptr},
    {{"residual", "Residual dollars", FieldKind::Money, "Residual $"}, &DealInputs::residual, nullptr, nullptr},
    {{"money-factor", "Money factor", FieldKind::MoneyFactor, "Money factor"}, nullptr, &DealInputs::money_factor,
     nullptr},
    {{"lease-apr", "Lease APR %", FieldKind::Rate, "Lease APR %"}, nullptr, &DealInputs::lease_apr, nullptr},
    {{"acq-fee", "Acquisition fee", FieldKind::Money, "Acquisition fee"}, &DealInputs::acq_fee, nullptr, nullptr},
    {{"tax-upfront", "Lease tax up front", FieldKind::Flag, "Tax up front"}, nullptr, nullptr,
     &DealInputs::tax_upfront},
    {{"list-total", "List total", FieldKind::Money, nullptr}, &DealInputs::list_total, nullptr, nullptr},
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

// Compares the names' characters, not the field's address, because deal_fields hands out copies of
// the table's entries. The field is expected to come from the table; an unknown name ends up at
// the first slot, the selling price.
const FieldSlot& slot_of(const DealField& field) {
  for (const FieldSlot& s : kFields)
    if (std::strcmp(s.field.name, field.name) == 0) return s;
  return kFields[0];
}

// The residual and the lease rate are each typed in one of two forms: the
// form not in use is left out of the stable text.
bool form_in_use(const DealInputs& in, const char* name) {
  // Of each pair one form is in use and the other is not, since both read the same flag. A field
  // outside the two pairs falls through to true.
  if (!std::strcmp(name, "residual-percent")) return in.residual_as_percent;
  if (!std::strcmp(name, "residual")) return !in.residual_as_percent;
  if (!std::strcmp(name, "money-factor")) return in.rate_as_money_factor;
  if (!std::strcmp(name, "lease-apr")) return !in.rate_as_money_factor;
  return true;
}

// Sets the flags that form_in_use reads. The value of the other form stays in the inputs, where it
// is ignored until that form is typed again. Names outside the two pairs change nothing.
void note_form_typed(DealInputs& in, const char* name) {
  if (!std::strcmp(name, "residual-percent")) in.residual_as_percent = true;
  if (!std::strcmp(name, "residual")) in.residual_as_percent = false;
  if (!std::strcmp(name, "money-factor")) in.rate_as_money_factor = true;
  if (!std::strcmp(name, "lease-apr")) in.rate_as_money_factor = false;
}

}  // namespace

// Follows compute_deal's split: an amount financed of zero or less leaves cash_due as what the
// buyer still pays, or below zero what goes back. A cash_due of exactly zero reads "cash due
// 0.00".
std::string no_loan_note(const DealFigures& f) {
  if (f.amount_financed > 0) return "";
  if (f.cash_due < 0) return "No loan: " + format_cents(-f.cash_due) + " due back to the buyer";
  return "No loan: cash due " + format_cents(f.cash_due);
}

std::string cash_down_note(const DealInputs& in, const DealFigures& f) {
  // At exactly zero financed the whole cash down was used, so there is nothing to say.
  if (f.amount_financed >= 0 || in.down <= 0) return "";
  const std::string down = format_cents(in.down);
  // cash_due is the cash down plus the negative amount financed. With 5,000.00 down, -2,000.00
  // financed leaves 3,000.00 due, so part of the down is needed; at -5,000.00 or lower none of it
  // is.
  if (f.cash_due <= 0) return "The " + down + " cash down is not needed";
  return "The " + down + " cash down is more than needed";
}

// Quotes figures that work_lease fills in even when it finds a problem. The sentences carry no
// full stop, because write_lease adds one.
std::string lease_problem_note(const DealInputs& in, const LeaseFigures& l) {
  switch (l.problem) {
    case LeaseProblem::None: return "";
    case LeaseProblem::ResidualOverList:
      return "No lease: the residual value " + format_cents(l.residual) + " is more than the list total " +
             format_cents(in.list_total);
    case LeaseProblem::AdjustedBelowZero:
      return "No lease: the capitalised cost reduction " + format_cents(l.cap_cost_reduction) +
             " (cash down, trade-in equity and rebate) is more than the gross capitalised cost " +
             format_cents(l.gross_cap_cost);
    case LeaseProblem::AdjustedBelowResidual:
      return "No lease: the adjusted capitalised cost " + format_cents(l.adjusted_cap_cost) +
             " is below the residual value " + format_cents(l.residual) +
             " (lower the cash down, trade-in equity or rebate, or the residual)";
  }
  // Reached just for a value outside the enumeration. Without a default in the switch, compilers
  // can warn when a new problem has no sentence.
  return "";
}

Problem deal_inputs_problem(const DealInputs& in) {
  // A residual typed as a percentage needs no test here, because parse_rate refuses anything over
  // 100%. A residual equal to the list total is accepted, as it is in lease_problem.
  if (in.residual_as_percent || in.residual <= in.list_total) return std::nullopt;
  return format_cents(in.residual) + " is more than the list total " + format_cents(in.list_total);
}

std::string count_of(int32_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

std::string format_cents(cents_t cents, bool grouped) {
  bool negative = cents < 0;
  // Adds one before negating and puts it back afterwards as unsigned, so that even the lowest
  // int64_t value, which has no positive counterpart, is converted without overflow.
  uint64_t v = negative ? static_cast<uint64_t>(-(cents + 1)) + 1 : static_cast<uint64_t>(cents);
  std::string whole = std::to_string(v / 100);
  // Works from the right, so that each inserted comma leaves the positions still to come
  // unchanged: "1234567" becomes "1234,567" at 4, then "1,234,567" at 1.
  for (int at = static_cast<int>(whole.size()) - 3; grouped && at > 0; at -= 3)
    whole.insert(static_cast<size_t>(at), ",");
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(v % 100));
  return (negative ? "-" : "") + whole + "." + frac;
}

// Takes 64 bits because a residual in dollars over a small list total can give a percentage far
// above the typed limit.
std::string format_rate(int64_t rate) { return fixed_decimals(rate, 3); }
std::string format_money_factor(int32_t mf) { return fixed_decimals(mf, 6); }

namespace {

// A decimal field: the value scaled by 10^decimals, or what is wrong.
template <typename T>
Problem parse_scaled(const std::string& text, int decimals, bool commas_ok, int64_t max,
                     const char* too_large, T& out) {
  // Parsed into a local, so the caller's value stays as it was when the text is refused.
  int64_t v = 0;
  Problem bad = parse_decimal(text, decimals, commas_ok, max, v);
  // Matches parse_decimal's message word for word to replace it with one that names the field's
  // limit. If that wording changes there, it must change here too.
  if (bad == "too large") return too_large;
  // The narrowing loses nothing as long as max fits in T, which holds for the rate and money
  // factor limits in an int32_t.
  if (!bad) out = static_cast<T>(v);
  return bad;
}

}  // namespace

// The one scaled field that takes commas and a "$": "$12,345.5" gives 1,234,550 cents.
Problem parse_cents(const std::string& text, cents_t& out) {
  return parse_scaled(text, 2, true, kMaxDealCents, "too large (at most 99,999,999.99)", out);
}

// "6.25" gives 6250. A percent sign is not stripped, so "6.25%" is refused as not a number.
Problem parse_rate(const std::string& text, millipct_t& out) {
  return parse_scaled(text, 3, false, kMaxRate, "a rate over 100%", out);
}

Problem parse_term(const std::string& raw, int32_t& out) {
  std::string text = trimmed(raw);
  if (text.empty()) return "a value is needed";
  if (text[0] == '-') return "must not be negative";
  int64_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return "not a whole number of months: " + text;
    v = v * 10 + (c - '0');
    // Tested inside the loop so that v stays below a thousand however many digits follow. The 96
    // in the message is written out and has to be kept in step with kMaxTerm.
    if (v > kMaxTerm) return "at most 96 months";
  }
  // The loop has no lower bound, so "0" gets this far.
  if (v < 1) return "at least 1 month";
  out = static_cast<int32_t>(v);
  return std::nullopt;
}

// "0.00125" gives 1250. A whole part of 1 or more is refused outright, because the limit divided
// by the scale is 0.
Problem parse_money_factor(const std::string& text, int32_t& out) {
  return parse_scaled(text, 6, false, kMaxMoneyFactor, "a money factor over 0.041667 (an APR over 100%)",
                      out);
}

Problem parse_yes_no(const std::string& raw, bool& out) {
  std::string text = trimmed(raw);
  // Lower-cases a copy, so "YES" and "Y" are accepted while the refusal quotes the text as it was
  // typed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "yes" || text == "y") {
    out = true;
    return std::nullopt;
  }
  if (text == "no" || text == "n") {
    out = false;
    return std::nullopt;
  }
  return "yes or no, not " + raw;
}

const DealField* deal_fields(int& count) {
  // Copies the fields out of kFields because callers want a plain array of DealField, and there
  // each one sits inside a larger slot. Built on the first call and kept for the rest of the
  // program, so the pointers handed out here and by find_deal_field stay valid.
  static const std::array<DealField, kFieldCount> fields = [] {
    std::array<DealField, kFieldCount> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = kFields[i].field;
    return all;
  }();
  count = static_cast<int>(kFieldCount);
  return fields.data();
}

// The match is exact, including case. Null means there is no such field, and callers have to test
// for it.
const DealField* find_deal_field(const std::string& name) {
  int count = 0;
  const DealField* fields = deal_fields(count);
  for (int i = 0; i < count; ++i)
    if (name == fields[i].name) return &fields[i];
  return nullptr;
}

std::string deal_field_text(const DealInputs& in, const DealField& field) {
  const FieldSlot& s = slot_of(field);
  switch (field.kind) {
    // Written without commas or "$", unlike the figures on the worksheet: 2,599,900 cents gives
    // "25999.00".
    case FieldKind::Money: return fixed_decimals(in.*s.money, 2);
    case FieldKind::Rate: return format_rate(in.*s.number);
    case FieldKind::Term: return std::to_string(in.*s.number);
    case FieldKind::MoneyFactor: return format_money_factor(in.*s.number);
    case FieldKind::YesNo:
    case FieldKind::Flag: return in.*s.flag ? "yes" : "no";
  }
  return "";
}

// A refused text leaves the inputs as they were: the parsers store a value just on success, and
// the form flag is set after that.
Problem parse_deal_field(DealInputs& in, const DealField& field, const std::string& text) {
  const FieldSlot& s = slot_of(field);
  Problem bad;
  switch (field.kind) {
    case FieldKind::Money: bad = parse_cents(text, in.*s.money); break;
    case FieldKind::Rate: bad = parse_rate(text, in.*s.number); break;
    case FieldKind::Term: bad = parse_term(text, in.*s.number); break;
    case FieldKind::MoneyFactor: bad = parse_money_factor(text, in.*s.number); break;
    case FieldKind::YesNo:
    case FieldKind::Flag: bad = parse_yes_no(text, in.*s.flag); break;
  }
  // Waits for a good value, so that a mistyped residual in dollars does not switch the lease away
  // from the percentage in use.
  if (!bad) note_form_typed(in, field.name);
  return bad;
}

bool deal_field_in_use(const DealInputs& in, const DealField& field) {
  return form_in_use(in, field.name);
}

std::string deal_inputs_text(const DealInputs& in) {
  std::string text;
  for (const FieldSlot& s : kFields)
    if (form_in_use(in, s.field.name))
      text += std::string(s.field.name) + "=" + deal_field_text(in, s.field) + "\n";
  return text;
}

Problem deal_inputs_from_text(const std::string& text, DealInputs& out) {
  // Works on a copy that starts from the caller's values: fields the text does not mention keep
  // them, and a bad line leaves out untouched, even if earlier lines were good. A name given twice
  // takes the later value.
  DealInputs in = out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (trimmed(line).empty()) continue;
    size_t eq = line.find('=');
    // A line without "=" is treated like an unknown name. In that case eq is npos, so the message
    // below quotes the whole line.
    const DealField* field = eq == std::string::npos ? nullptr : find_deal_field(trimmed(line.substr(0, eq)));
    if (!field) return "not a worksheet field: " + trimmed(line.substr(0, eq));
    if (Problem bad = parse_deal_field(in, *field, line.substr(eq + 1)))
      return std::string(field->name) + ": " + *bad;
  }
  out = in;
  return std::nullopt;
}

namespace {

// A label and its figure, the figure ending in column 53; a figure wider
// than its 14 columns (a sum past a billion) takes from the label's blanks.
void line(FILE* out, const char* label, const std::string& figure, const std::string& note = "") {
  constexpr int kLabelAndFigure = 34 + 1 + 14;
  // The width left for the figure, right-aligned, once the label is printed: "Sales tax" has 9
  // characters, so the figure gets 49 - 9 = 40. The second term keeps at least one blank between a
  // long label and a wide figure.
  const int room =
      std::max(kLabelAndFigure - static_cast<int>(std::strlen(label)), static_cast<int>(figure.size()) + 1);
  std::fprintf(out, "    %s%*s%s%s\n", label, room, figure.c_str(), note.empty() ? "" : "  ", note.c_str());
}

// A sentence of the worksheet, indented and broken between words.
void note(FILE* out, const std::string& text) {
  for (const std::string& part : wrap_words(text, 72)) std::fprintf(out, "    %s\n", part.c_str());
}

void write_sale(FILE* out, const DealInputs& in, const DealFigures& f) {
  std::fputs("  SALE\n", out);
  // Takes the first eight rows of kFields, price to cash down, through their money pointer. A row
  // of another kind among them would have a null pointer here.
  for (int i = 0; i < 8; ++i) line(out, kFields[i].field.label, format_cents(in.*kFields[i].money));
  line(out, "Sales tax rate", format_rate(in.tax_rate) + "%");
  line(out, "Trade-in reduces taxable amount", in.trade_reduces_tax ? "yes" : "no");
  line(out, "Rebate reduces taxable amount", in.rebate_reduces_tax ? "yes" : "no");
  line(out, "Taxable amount", format_cents(f.taxable));
  line(out, "Sales tax", format_cents(f.sales_tax));
  // A negative amount would be a credit, not a loan, so it is shown as 0.00 and explained by the
  // notes below.
  line(out, "Amount financed", format_cents(f.amount_financed > 0 ? f.amount_financed : 0));
  if (f.net_trade < 0)
    std::fprintf(out, "    Negative trade-in equity of %s is carried into the amount financed\n"
                      "    and the lease's capitalised cost.\n", format_cents(-f.net_trade).c_str());
  if (f.amount_financed <= 0) note(out, no_loan_note(f));
  if (std::string down = cash_down_note(in, f); !down.empty()) note(out, down + ".");
}

// Printed without a loan too, with the zeros that work_loan leaves behind.
void write_loan(FILE* out, const DealInputs& in, const DealFigures& f) {
  const LoanFigures& l = f.loan;
  std::fprintf(out, "\n  LOAN  %s%% APR, %s\n", format_rate(in.apr).c_str(),
               count_of(in.term, "month").c_str());
  line(out, "Monthly payment", format_cents(l.payment));
  // Can be fewer than the term in the heading, when the rounded-up payment clears the balance
  // early.
  line(out, "Number of payments", std::to_string(l.payments));
  line(out, "Final payment", format_cents(l.final_payment));
  line(out, "Total of payments", format_cents(l.total_of_payments));
  line(out, "Finance charge (total interest)", format_cents(l.finance_charge));
  // Without a loan there is no schedule to take a rate from, and apr_agrees would still hold its
  // default of true.
  if (f.amount_financed > 0)
    line(out, "APR from the payment schedule", format_rate(l.apr_from_schedule) + "%",
         l.apr_agrees ? "within 1/8 point" : "NOT within 1/8 point");
}

// Tests for the marker and not for zero, because a tiny loan can have a real payment of 0.00.
std::string grid_payment(cents_t c) { return c != kNothingFinanced ? format_cents(c) : "-"; }

void write_grid(FILE* out, const DealInputs& in, const DealFigures& f) {
  // Columns of 11, wider when a payment past ten million needs it (the
  // shortest term at the typed cash down is the largest payment).
  const int w = std::max(11, static_cast<int>(grid_payment(f.grid[0][0]).size()));
  std::fprintf(out, "\n  MONTHLY PAYMENT AT %s%% BY TERM AND CASH DOWN\n    %14s", format_rate(in.apr).c_str(),
               "Cash down");
  // The number takes w - 3 columns and " mo" the other three, so each heading is as wide as the
  // payments below it.
  for (int32_t months : kGridTermMonths) std::fprintf(out, " %*d mo", w - 3, months);
  std::fputs("\n", out);
  // The grid is stored by term and then cash down but printed with a row for each cash down, hence
  // the swapped loops.
  for (size_t d = 0; d < kGridDowns; ++d) {
    std::fprintf(out, "    %14s", format_cents(f.grid_down[d]).c_str());
    for (size_t t = 0; t < kGridTerms; ++t) std::fprintf(out, " %*s", w, grid_payment(f.grid[t][d]).c_str());
    std::fputs("\n", out);
  }
}

// The capitalised cost and the residual, which a lease that cannot be
// worked out shows too.
void write_lease_costs(FILE* out, const LeaseFigures& l) {
  line(out, "Gross capitalised cost", format_cents(l.gross_cap_cost),
       l.upfront_tax ? "with the sales tax " + format_cents(l.upfront_tax) : "");
  if (l.negative_equity > 0)
    line(out, "  of it negative trade-in equity", format_cents(l.negative_equity));
  line(out, "Capitalised cost reduction", format_cents(l.cap_cost_reduction));
  line(out, "Adjusted capitalised cost", format_cents(l.adjusted_cap_cost));
  // With ResidualOverList the percentage is left off, as it would be over 100, or 0 where there is
  // no list total to divide by.
  line(out, "Residual value", format_cents(l.residual),
       l.problem == LeaseProblem::ResidualOverList ? "" : format_rate(l.residual_percent) + "% of list");
}

void write_lease(FILE* out, const DealInputs& in, const DealFigures& f) {
  const LeaseFigures& l = f.lease;
  std::fprintf(out, "\n  LEASE  %s, money factor %s (%s%% APR), tax %s\n",
               count_of(l.payments, "month").c_str(), format_money_factor(l.money_factor).c_str(),
               format_rate(l.lease_apr).c_str(), in.tax_upfront ? "paid up front" : "on each payment");
  // The payment figures are still zero when there is a problem, because work_lease skips them. The
  // reason and the costs behind it are printed instead.
  if (l.problem != LeaseProblem::None) {
    note(out, lease_problem_note(in, l) + ".");
    write_lease_costs(out, l);
    return;
  }
  line(out, "Amount due at signing", format_cents(l.due_at_signing));
  line(out, "  of it in cash", format_cents(l.cash_at_signing));
  line(out, "Monthly payment", format_cents(l.monthly_payment), count_of(l.payments, "payment"));
  line(out, "Total of payments", format_cents(l.total_of_payments));
  write_lease_costs(out, l);
  // The total is the rounded monthly figure times the term, so the product in the note matches it
  // to the cent: 36 x 333.33 is 11,999.88.
  line(out, "Depreciation", format_cents(l.total_depreciation),
       std::to_string(l.payments) + " x " + format_cents(l.depreciation));
  line(out, "Rent charge", format_cents(l.total_rent_charge),
       std::to_string(l.payments) + " x " + format_cents(l.rent_charge));
  line(out, "Total of base monthly payments", format_cents(l.total_base_payments));
  line(out, "Lease payments", std::to_string(l.payments));
  line(out, "Base monthly payment", format_cents(l.base_payment),
       format_cents(l.depreciation) + " + " + format_cents(l.rent_charge) + " rent");
  line(out, "Monthly sales tax", format_cents(l.monthly_tax));
  line(out, "Total monthly payment", format_cents(l.monthly_payment));
}

}  // namespace

// Prints from both records without working anything out again, so f must come from compute_deal on
// the same inputs.
void write_worksheet(FILE* out, const DealInputs& in, const DealFigures& f) {
  std::fputs("                               DEAL WORKSHEET\n\n", out);
  write_sale(out, in, f);
  write_loan(out, in, f);
  write_grid(out, in, f);
  write_lease(out, in, f);
}

void write_schedule(FILE* out, const Schedule& s) {
  // Columns of 14, wider when a figure of a loan past a billion needs it;
  // the first balance and the payment are the widest figures there are.
  int w = 14;
  // An empty schedule has no last row to index; it prints just the headings. The last payment is
  // measured as well because, in clearing the balance, it can be larger than the regular one.
  if (s.count > 0)
    for (cents_t c : {s.rows[0].payment, s.rows[0].balance, s.rows[static_cast<size_t>(s.count - 1)].payment})
      w = std::max(w, static_cast<int>(format_cents(c).size()));
  std::fprintf(out, "  %5s %*s %*s %*s %*s\n", "Month", w, "Payment", w, "Interest", w, "Principal", w, "Balance");
  for (int32_t k = 0; k < s.count; ++k) {
    const ScheduleRow& r = s.rows[static_cast<size_t>(k)];
    std::fprintf(out, "  %5d %*s %*s %*s %*s\n", r.month, w, format_cents(r.payment).c_str(), w,
                 format_cents(r.interest).c_str(), w, format_cents(r.principal).c_str(), w,
                 format_cents(r.balance).c_str());
  }
}

}  // namespace pricedesk
