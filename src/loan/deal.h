// The deal worksheet's arithmetic: from the selling price to the amount
// financed, the loan payment and its schedule, and the lease.  Money is
// integer cents, rates are thousandths of a percent (6.25% is 6250); every
// figure shown or carried is rounded half up to the cent.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/problem.h"

namespace pricedesk {

using cents_t = int64_t;

// Rates are typed with up to three decimals: 6.25% is 6250.
using millipct_t = int32_t;

constexpr cents_t kMaxDealCents = 9'999'999'999;  // 99,999,999.99, the most one field holds
constexpr millipct_t kMaxRate = 100'000;           // 100%
constexpr int32_t kMaxTerm = 96;
// A money factor is typed with up to six decimals: 0.00125 is 1250.
constexpr int32_t kMoneyFactorScale = 1'000'000;
// 0.041667: what an APR of 100% shows as (100 / 2400 = 0.0416666...).
constexpr int32_t kMaxMoneyFactor = 41'667;
// The fields add up to more than one field holds: the price, add-ons and
// documentation fee, the sales tax on them at up to 100%, the fees and the
// payoff come to at most eight times the largest amount.  A loan up to
// this is worked out exactly.
constexpr cents_t kMaxLoanCents = 8 * kMaxDealCents;

// Everything the dealer types into the worksheet.  A plain record, so a
// saved quote can keep it whole; deal_inputs_text gives its stable form.
struct DealInputs {
  cents_t price = 0;    // selling price
  cents_t add_ons = 0;  // dealer add-ons, taxed
  cents_t doc_fee = 0;  // documentation fee, taxed
  cents_t fees = 0;     // title, registration and other fees, not taxed
  cents_t trade = 0;    // trade-in allowance
  cents_t payoff = 0;   // what is still owed on the trade-in
  cents_t rebate = 0;   // manufacturer rebate
  cents_t down = 0;     // cash down
  millipct_t tax_rate = 0;
  bool trade_reduces_tax = true;
  bool rebate_reduces_tax = false;
  millipct_t apr = 0;
  int32_t term = 60;
  int32_t lease_term = 36;
  // The residual is typed either as a percentage of the list total or in
  // dollars; the one typed last counts and the other is worked out.
  bool residual_as_percent = true;
  millipct_t residual_percent = 0;
  cents_t residual = 0;
  // Likewise the lease rate: a money factor, or an APR (money factor = APR / 2400).
  bool rate_as_money_factor = true;
  int32_t money_factor = 0;  // millionths
  millipct_t lease_apr = 0;
  cents_t acq_fee = 0;
  bool tax_upfront = false;
  // The vehicle's list total: what the selling price starts at and what the
  // residual percentage is taken of.
  cents_t list_total = 0;
};

// One month of the amortisation schedule.
struct ScheduleRow {
  int32_t month;
  cents_t payment, interest, principal, balance;
};

struct Schedule {
  int32_t count = 0;
  std::array<ScheduleRow, kMaxTerm> rows{};
};

struct LoanFigures {
  cents_t payment = 0;        // the regular monthly payment
  int32_t payments = 0;       // how many payments the schedule holds
  cents_t final_payment = 0;  // the last one, which clears the balance
  cents_t total_of_payments = 0;
  cents_t finance_charge = 0;
  // The exact APR of the amount financed and the schedule, rounded half up
  // to thousandths of a percent, and whether the exact one (not the rounded)
  // is within 1/8 point of the typed one.
  millipct_t apr_from_schedule = 0;
  bool apr_agrees = true;
};

// Why no lease payment can be worked out, if so.
enum class LeaseProblem {
  None,
  ResidualOverList,        // a residual in dollars above the list total
  AdjustedBelowZero,       // the reductions are more than the gross capitalised cost
  AdjustedBelowResidual,   // the vehicle would be worth more at the end than is paid for
};

struct LeaseFigures {
  LeaseProblem problem = LeaseProblem::None;
  cents_t negative_equity = 0;  // carried into the gross capitalised cost
  cents_t upfront_tax = 0;      // capitalised when the tax is paid up front
  cents_t gross_cap_cost = 0;
  cents_t cap_cost_reduction = 0;
  cents_t adjusted_cap_cost = 0;
  cents_t residual = 0;
  int64_t residual_percent = 0;  // over 100% only with ResidualOverList
  // Both totals are the monthly figure times the term, so that they add up
  // to the base payments; the depreciation differs from adjusted - residual
  // by the monthly rounding (under half a cent a month).
  cents_t total_depreciation = 0;
  cents_t depreciation = 0;  // a month
  cents_t rent_charge = 0;   // a month
  cents_t total_rent_charge = 0;
  cents_t total_base_payments = 0;
  int32_t payments = 0;
  cents_t base_payment = 0;
  cents_t monthly_tax = 0;
  cents_t monthly_payment = 0;
  cents_t total_of_payments = 0;
  cents_t due_at_signing = 0;
  cents_t cash_at_signing = 0;  // what of it is not paid by trade-in equity and rebate
  int32_t money_factor = 0;     // millionths, rounded for showing
  millipct_t lease_apr = 0;
};

constexpr int kGridTerms = 5;
constexpr int kGridDowns = 3;
constexpr std::array<int32_t, kGridTerms> kGridTermMonths = {24, 36, 48, 60, 72};
constexpr cents_t kGridDownStep = 100'000;  // 1,000.00 between the grid's rows
constexpr cents_t kNothingFinanced = -1;

struct DealFigures {
  cents_t taxable = 0;
  cents_t sales_tax = 0;
  cents_t net_trade = 0;  // allowance less payoff; negative is negative equity
  cents_t amount_financed = 0;  // zero or less: no loan (and below zero, a credit to the buyer)
  // Without a loan: the cash the buyer still pays (the cash down is more
  // than enough), or below zero what is due back to the buyer.
  cents_t cash_due = 0;
  LoanFigures loan;
  Schedule schedule;
  std::array<cents_t, kGridDowns> grid_down{};
  // Payment by term (24..72) and cash down; kNothingFinanced where nothing
  // is financed at that cash down, shown as "-" (a loan of a cent or two
  // may have a payment of 0.00).
  std::array<std::array<cents_t, kGridDowns>, kGridTerms> grid{};
  LeaseFigures lease;
};

// a / b rounded half up (towards plus infinity on a tie), b > 0.
int64_t div_round_half_up(__int128 a, int64_t b);

// The monthly payment on principal cents at apr over n months: P r / (1 - (1 + r)^-n)
// with r = apr / 1200, or P / n at 0%, rounded half up to the cent.
cents_t loan_payment(cents_t principal, millipct_t apr, int32_t n);
// The same figure, always settled by exact rational arithmetic; what the
// fast path of loan_payment is tested against.
cents_t loan_payment_exact(cents_t principal, millipct_t apr, int32_t n);

// The schedule of principal at apr over n months with the given payment:
// interest is the balance times r rounded to the cent, and the last payment
// is whatever clears the balance (earlier than month n when a rounded-up
// payment clears it sooner).
void amortise(cents_t principal, millipct_t apr, int32_t n, cents_t payment, Schedule& out);

// The APR at which the schedule's payments are worth exactly the amount
// financed, rounded half up to thousandths of a percent: a bisection on the
// rational rates half a thousandth apart, each compared in fixed point with
// a proven error bound and with big integers where that bound leaves it open.
millipct_t apr_from_schedule(cents_t principal, const Schedule& schedule);
// Whether that exact APR lies within tolerance of apr (both ends included).
bool apr_within(cents_t principal, const Schedule& schedule, millipct_t apr, millipct_t tolerance);
// The same two, every comparison made with big integers: what the fixed
// point is tested against.
millipct_t apr_from_schedule_exact(cents_t principal, const Schedule& schedule);
bool apr_within_exact(cents_t principal, const Schedule& schedule, millipct_t apr, millipct_t tolerance);

void compute_deal(const DealInputs& in, DealFigures& out);

// "No loan: cash due 1,000.00" or "No loan: 500.00 due back to the buyer";
// empty when there is a loan.
std::string no_loan_note(const DealFigures& f);
// What becomes of the cash down when nothing is financed and not all of it
// is needed: "The 500.00 cash down is not needed" (the trade-in and rebate
// already cover the sale) or "... is more than needed"; empty otherwise.
std::string cash_down_note(const DealInputs& in, const DealFigures& f);
// Why the lease cannot be worked out, naming the fields; empty when it can.
std::string lease_problem_note(const DealInputs& in, const LeaseFigures& l);
// What is wrong with the residual in dollars, refused before anything is
// worked out: above the list total.
Problem deal_inputs_problem(const DealInputs& in);

// Money as the worksheet shows it: "-12,345.67" (without the commas where
// grouped is false, for the narrow columns of the payment grid).
std::string format_cents(cents_t cents, bool grouped = true);
// A rate of thousandths of a percent as "6.250".
std::string format_rate(int64_t rate);
// "1 month", "36 months" and the like.
std::string count_of(int32_t n, const char* one);
// A money factor of millionths as "0.001250".
std::string format_money_factor(int32_t mf);

// Parsing what the dealer types.  Each returns what is wrong with the
// text, and sets out only when nothing is.  Amounts: dollars with up to two decimals, commas
// and a leading "$" allowed, never negative.  Rates: percent with up to
// three decimals, 0 to 100.  Terms: 1 to 96 months.  Money factors: up to
// six decimals.
Problem parse_cents(const std::string& text, cents_t& out);
Problem parse_rate(const std::string& text, millipct_t& out);
Problem parse_term(const std::string& text, int32_t& out);
Problem parse_money_factor(const std::string& text, int32_t& out);
Problem parse_yes_no(const std::string& text, bool& out);

// The worksheet's fields by name, for the data tool's options, the stable
// text form and the screen, in the screen's order; the list total, which
// comes from the vehicle and is not typed on the screen, is the last.
enum class FieldKind { Money, Rate, Term, MoneyFactor, YesNo, Flag };
struct DealField {
  const char* name;   // "price", also the option "--price"
  const char* label;  // as the screen and the printout show it
  FieldKind kind;
  const char* short_label;  // where the screen has 15 columns for it
};
const DealField* deal_fields(int& count);
const DealField* find_deal_field(const std::string& name);
// The field's value as text in the form parse_deal_field reads back.
std::string deal_field_text(const DealInputs& in, const DealField& field);
// Sets the field from text, or says why it was refused.  Setting a
// residual or lease rate form also makes it the one that counts.
Problem parse_deal_field(DealInputs& in, const DealField& field, const std::string& text);
// False for the residual or lease rate form that was not typed last: the
// stable form leaves it out.
bool deal_field_in_use(const DealInputs& in, const DealField& field);

// The stable text form of the inputs: one "name=value" line per field, in
// a fixed order, and its reader (unknown names are refused).
std::string deal_inputs_text(const DealInputs& in);
Problem deal_inputs_from_text(const std::string& text, DealInputs& out);

// The worksheet as text (what the data tool prints and the deal sheet
// holds), and the amortisation schedule.
void write_worksheet(FILE* out, const DealInputs& in, const DealFigures& f);
void write_schedule(FILE* out, const Schedule& schedule);

}  // namespace pricedesk
