// deal: the deal worksheet without the screen, from typed figures or from
// a vehicle priced as quote prices it.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/optionprices.h"
#include "engine/summary.h"
#include "lib/commands.h"
#include "lib/deal_json.h"
#include "lib/quote_engine.h"
#include "loan/deal.h"

namespace pricedesk::tools {

namespace {

// The command line sorted out but not yet applied. Values stay as text because they must be set
// after the vehicle's price, which is not known while the arguments are parsed. An empty vehicle
// means the deal is worked from typed figures alone.
struct DealRequest {
  std::vector<std::pair<const DealField*, std::string>> typed;
  Args vehicle;
  bool schedule = false, json = false;
};

bool typed(const DealRequest& r, const char* name) {
  for (const auto& entry : r.typed)
    if (entry.first->name == std::string(name)) return true;
  return false;
}

// The figures typed in either of two forms; both at once would leave one
// of them silently unused.
constexpr std::pair<const char*, const char*> kTwoForms[] = {{"residual", "residual-percent"},
                                                             {"money-factor", "lease-apr"}};

Problem both_forms_typed(const DealRequest& r) {
  for (const auto& [one, other] : kTwoForms)
    if (typed(r, one) && typed(r, other))
      return std::string("--") + one + " and --" + other + " give one figure two ways: give one of them";
  return std::nullopt;
}

// What is wrong with the arguments, if anything; bad_value tells a refused
// value (exit 1) from a misuse of the command (exit 2).
Problem parse_deal_request(const Args& args, DealRequest& r, bool& bad_value) {
  // Values are parsed into scratch only to find refused ones early; apply_typed sets the real
  // inputs later.
  DealInputs scratch;
  bad_value = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--schedule" || a == "--json") {
      (a == "--json" ? r.json : r.schedule) = true;
      continue;
    }
    // Whatever is not a worksheet field, unknown options included, is passed on in order as part
    // of the vehicle, and parse_request judges it in run_deal.
    const DealField* field = a.rfind("--", 0) == 0 ? find_deal_field(a.substr(2)) : nullptr;
    if (!field) {
      r.vehicle.push_back(a);
      continue;
    }
    // A flag takes no argument of its own; its presence stands for "yes".
    std::string value = "yes";
    if (field->kind != FieldKind::Flag) {
      if (i + 1 >= args.size()) return a + " needs a value";
      // The next argument is the value whatever it looks like: in "--price --json" the text
      // "--json" goes to parse_deal_field as the price and does not switch JSON on.
      value = args[++i];
    }
    if (Problem why = parse_deal_field(scratch, *field, value)) {
      bad_value = true;
      return a + ": " + *why;
    }
    r.typed.emplace_back(field, value);
  }
  // Two forms of one figure count as a refused value, exit 1. On success bad_value is left true as
  // well, so it means something only when a Problem is returned.
  bad_value = true;
  return both_forms_typed(r);
}

// The results are not looked at because each value has already been accepted by parse_deal_field
// on a scratch copy. Call it after the starting price and list total are set, or those would
// overwrite what the user typed.
void apply_typed(const DealRequest& r, DealInputs& in) {
  for (const auto& [field, value] : r.typed) parse_deal_field(in, *field, value);
}

using nlohmann::ordered_json;

// Exact strings, without the thousands commas the worksheet shows.
ordered_json money(cents_t c) { return ordered_json(format_cents(c, false)); }

// A payment of the grid, or null where nothing is financed ("-" on the worksheet).
ordered_json payment_or_null(cents_t c) { return c != kNothingFinanced ? money(c) : ordered_json(nullptr); }

// Empty notes are left out, so a sale without remarks gives an empty array, not null.
ordered_json sale_notes(const DealInputs& in, const DealFigures& f) {
  ordered_json notes = ordered_json::array();
  for (const std::string& note : {no_loan_note(f), cash_down_note(in, f)})
    if (!note.empty()) notes.push_back(note);
  return notes;
}

// When the lease cannot be worked, problem holds the reason and the figures that depend on a
// payment become null. The capitalised cost, residual, upfront tax and rate entries are still
// given, as is the number of payments.
ordered_json lease_json(const DealInputs& in, const LeaseFigures& s) {
  const bool worked = s.problem == LeaseProblem::None;
  auto figure = [worked](cents_t c) { return worked ? money(c) : ordered_json(nullptr); };
  ordered_json problem = worked ? ordered_json(nullptr) : ordered_json(lease_problem_note(in, s));
  return {{"problem", problem},
          {"amount_due_at_signing", figure(s.due_at_signing)},
          {"cash_at_signing", figure(s.cash_at_signing)},
          {"monthly_payment", figure(s.monthly_payment)},
          {"number_of_payments", s.payments},
          {"total_of_payments", figure(s.total_of_payments)},
          {"gross_capitalised_cost", money(s.gross_cap_cost)},
          {"negative_equity", money(s.negative_equity)},
          {"upfront_tax", money(s.upfront_tax)},
          {"capitalised_cost_reduction", money(s.cap_cost_reduction)},
          {"adjusted_capitalised_cost", money(s.adjusted_cap_cost)},
          {"residual_value", money(s.residual)},
          {"residual_percent", format_rate(s.residual_percent)},
          {"depreciation", figure(s.total_depreciation)},
          {"depreciation_monthly", figure(s.depreciation)},
          {"rent_charge", figure(s.total_rent_charge)},
          {"rent_charge_monthly", figure(s.rent_charge)},
          {"total_of_base_payments", figure(s.total_base_payments)},
          {"base_monthly_payment", figure(s.base_payment)},
          {"monthly_tax", figure(s.monthly_tax)},
          {"money_factor", format_money_factor(s.money_factor)},
          {"lease_apr", format_rate(s.lease_apr)}};
}

ordered_json inputs_json(const DealInputs& in) {
  ordered_json j;
  int count = 0;
  const DealField* fields = deal_fields(count);
  for (int i = 0; i < count; ++i) j[fields[i].name] = deal_field_text(in, fields[i]);
  return j;
}

ordered_json figures_json(const DealInputs& in, const DealFigures& f, bool schedule) {
  ordered_json j;
  j["inputs"] = inputs_json(in);
  // The signed cash_due is split into two amounts that are never negative: -25000 cents gives a
  // cash_due of zero and a due_back_to_buyer of 25000 cents. An amount financed below zero is
  // likewise shown as zero, while net_trade_in keeps its sign.
  j["sale"] = {{"taxable_amount", money(f.taxable)},
               {"sales_tax", money(f.sales_tax)},
               {"net_trade_in", money(f.net_trade)},
               {"negative_equity", f.net_trade < 0},
               {"amount_financed", money(std::max<cents_t>(f.amount_financed, 0))},
               {"cash_due", money(std::max<cents_t>(f.cash_due, 0))},
               {"due_back_to_buyer", money(std::max<cents_t>(-f.cash_due, 0))},
               {"notes", sale_notes(in, f)}};
  const LoanFigures& l = f.loan;
  j["loan"] = {{"monthly_payment", money(l.payment)},
               {"number_of_payments", l.payments},
               {"final_payment", money(l.final_payment)},
               {"total_of_payments", money(l.total_of_payments)},
               {"finance_charge", money(l.finance_charge)},
               {"apr_from_schedule", format_rate(l.apr_from_schedule)},
               {"apr_agrees", l.apr_agrees}};
  ordered_json grid = ordered_json::array();
  // The grid is stored by term and then by cash down; here it is turned round, with one row for
  // each cash down and the number of months as the key of each payment.
  for (size_t d = 0; d < kGridDowns; ++d) {
    ordered_json row;
    row["cash_down"] = money(f.grid_down[d]);
    for (size_t t = 0; t < kGridTerms; ++t)
      row[std::to_string(kGridTermMonths[t])] = payment_or_null(f.grid[t][d]);
    grid.push_back(row);
  }
  j["grid"] = grid;
  j["lease"] = lease_json(in, f.lease);
  if (schedule) {
    ordered_json rows = ordered_json::array();
    // Only the first count entries of rows are read.
    for (int32_t k = 0; k < f.schedule.count; ++k) {
      const ScheduleRow& r = f.schedule.rows[static_cast<size_t>(k)];
      rows.push_back({{"month", r.month},
                      {"payment", money(r.payment)},
                      {"interest", money(r.interest)},
                      {"principal", money(r.principal)},
                      {"balance", money(r.balance)}});
    }
    j["schedule"] = rows;
  }
  return j;
}

// The worksheet, or exit 1 when the inputs together are refused.
int write_result(const DealRequest& r, const DealInputs& in, FILE* out, FILE* err, const PriceBookState* priced) {
  // This has to wait until the starting price and all typed fields are in place, since it judges
  // them together, and it must pass before compute_deal. Its refusal is reported under --residual,
  // just as priced_deal_inputs names that field.
  if (Problem why = deal_inputs_problem(in)) {
    std::fprintf(err, "pricedesk-data deal: --residual: %s\n", why->c_str());
    return 1;
  }
  DealFigures f;
  compute_deal(in, f);
  // Returns before the summary box and the worksheet, so that out holds one JSON document; the
  // schedule, if asked for, is inside it.
  if (r.json) {
    std::fprintf(out, "%s\n", figures_json(in, f, r.schedule).dump(2).c_str());
    return 0;
  }
  // priced is null when no vehicle was named, and there is then no summary to print.
  if (priced) {
    print_summary_box(*priced, out);
    std::fputs("\n", out);
  }
  write_worksheet(out, in, f);
  if (r.schedule) {
    std::fputs("\n  AMORTISATION SCHEDULE\n", out);
    write_schedule(out, f.schedule);
  }
  return 0;
}

// The price and list total start at the priced vehicle's list total.
void start_from_priced(PricingEngine& engine, DealInputs& in) {
  // priceopt runs before list_total() is read. The total is in whole currency units and the inputs
  // are in cents: 23450 becomes 2345000. The cast comes first, so the multiplication is done in
  // cents_t.
  priceopt(*engine.book().base);
  in.list_total = in.price = static_cast<cents_t>(engine.list_total()) * 100;
}

}  // namespace

// Every name and value is checked on a scratch copy before the engine or in is touched. field is
// set ahead of each check, so an early return leaves it naming the field concerned; success clears
// it.
Problem priced_deal_inputs(PricingEngine& engine, const TypedDealFields& typed, DealInputs& in,
                           std::string& field) {
  DealRequest r;
  DealInputs scratch;
  for (const auto& [name, value] : typed) {
    const DealField* known = find_deal_field(name);
    field = name;
    if (!known) return "no worksheet field is named " + name;
    if (Problem why = parse_deal_field(scratch, *known, value)) return why;
    r.typed.emplace_back(known, value);
  }
  if (Problem both = both_forms_typed(r)) {
    field = r.typed.front().first->name;
    return both;
  }
  // The order matters: a typed price or list total must replace the vehicle's own.
  start_from_priced(engine, in);
  apply_typed(r, in);
  field = "residual";
  if (Problem why = deal_inputs_problem(in)) return why;
  field.clear();
  return std::nullopt;
}

// doc is assigned only on success. Unlike deal_figures_json, it keeps the inputs.
Problem priced_deal_document(PricingEngine& engine, const TypedDealFields& typed, bool schedule,
                             ordered_json& doc, std::string& field) {
  DealInputs in;
  if (Problem why = priced_deal_inputs(engine, typed, in, field)) return why;
  DealFigures f;
  compute_deal(in, f);
  doc = figures_json(in, f, schedule);
  return std::nullopt;
}

ordered_json deal_field_labels() {
  ordered_json labels = ordered_json::array();
  int count = 0;
  const DealField* fields = deal_fields(count);
  for (int i = 0; i < count; ++i) labels.push_back({{"name", fields[i].name}, {"label", fields[i].label}});
  return labels;
}

// Returns 2 for a misuse of the command and 1 for a refused value. Without vehicle arguments the
// typed fields are the whole deal; otherwise the vehicle is priced first and the fields are laid
// over it.
int run_deal(const Args& args, FILE* out, FILE* err) {
  DealRequest r;
  bool bad_value = false;
  if (Problem bad = parse_deal_request(args, r, bad_value)) {
    std::fprintf(err, "pricedesk-data deal: %s%s\n", bad->c_str(), bad_value ? "" : " (see --help)");
    return bad_value ? 1 : 2;
  }
  DealInputs in;
  if (r.vehicle.empty()) {
    apply_typed(r, in);
    // With no vehicle and no typed list total, the list total follows the price, so this must come
    // after apply_typed.
    if (!typed(r, "list-total")) in.list_total = in.price;
    return write_result(r, in, out, err, nullptr);
  }
  QuoteRequest q;
  if (Problem wrong = parse_request(r.vehicle, q)) {
    std::fprintf(err, "pricedesk-data deal: %s (see --help)\n", wrong->c_str());
    return 2;
  }
  // The callback returns nothing, so write_result's status is carried out here; it counts only
  // when with_priced itself returns 0.
  int refused = 0;
  int status = with_priced(q, err, "deal", [&](const QuoteOutcome& o, PricingEngine& engine) {
    // Reported before the test below, so the user also hears about a vehicle that could not be
    // priced.
    report_outcome(o, err, "deal");
    if (!o.priced()) return;
    start_from_priced(engine, in);
    apply_typed(r, in);
    refused = write_result(r, in, out, err, &engine.book());
  });
  return status != 0 ? status : refused;
}

}  // namespace pricedesk::tools

namespace pricedesk::tools {

// Builds the full document and drops the inputs, so its figures match those of deal --json.
// deal_inputs_problem is not called here; checking in is left to the caller.
nlohmann::ordered_json deal_figures_json(const DealInputs& in) {
  DealFigures f;
  compute_deal(in, f);
  nlohmann::ordered_json j = figures_json(in, f, false);
  j.erase("inputs");
  return j;
}

}  // namespace pricedesk::tools
