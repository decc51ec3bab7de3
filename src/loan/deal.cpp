// The deal worksheet's figures: the sale, the loan and the lease.
#include "loan/deal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pricedesk {

namespace {

// Turns one set of typed inputs into the worksheet's figures, in a single pass that fills a
// DealFigures. compute_deal settles the taxable amount, the tax and the amount financed first,
// because the steps after them read those results. The loan and the payment grid share
// financed_with_down, so the typed cash down gives the same amount in both. The lease starts again
// from the inputs and takes from the sale just the tax, when that is paid up front.
constexpr int64_t kPercentScale = 100'000;  // thousandths of a percent in one
constexpr millipct_t kAprTolerance = 125;   // 1/8 of a percentage point
constexpr int64_t kLeaseAprDivisor = 2400;

// Multiplies before dividing, so rounding happens once: 10,000 cents at 6250 is 62,500,000 /
// 100,000 = 625 cents.
cents_t percent_of(cents_t amount, millipct_t rate) {
  return div_round_half_up(static_cast<__int128>(amount) * rate, kPercentScale);
}

cents_t taxable_amount(const DealInputs& in) {
  cents_t taxable = in.price + in.add_ons + in.doc_fee;
  if (in.trade_reduces_tax) taxable -= in.trade;
  if (in.rebate_reduces_tax) taxable -= in.rebate;
  // A trade-in or rebate above the taxed items gives no tax rather than a negative one.
  return std::max<cents_t>(taxable, 0);
}

// Reads f.sales_tax, which must be set by then. The result may be zero or negative, which the
// callers take as no loan.
cents_t financed_with_down(const DealInputs& in, const DealFigures& f, cents_t down) {
  return in.price + in.add_ons + in.doc_fee + in.fees + f.sales_tax + in.payoff - in.trade -
         in.rebate - down;
}

void work_loan(const DealInputs& in, DealFigures& f) {
  LoanFigures& loan = f.loan;
  loan = LoanFigures{};
  // Cleared before the early return, so that a reused DealFigures does not show an earlier loan's
  // rows.
  f.schedule.count = 0;
  if (f.amount_financed <= 0) return;
  loan.payment = loan_payment(f.amount_financed, in.apr, in.term);
  amortise(f.amount_financed, in.apr, in.term, loan.payment, f.schedule);
  loan.payments = f.schedule.count;
  // Summed row by row because the last payment may differ from the regular one.
  for (int32_t k = 0; k < f.schedule.count; ++k)
    loan.total_of_payments += f.schedule.rows[static_cast<size_t>(k)].payment;
  if (f.schedule.count > 0)
    loan.final_payment = f.schedule.rows[static_cast<size_t>(f.schedule.count - 1)].payment;
  loan.finance_charge = loan.total_of_payments - f.amount_financed;
  loan.apr_from_schedule = apr_from_schedule(f.amount_financed, f.schedule);
  loan.apr_agrees = apr_within(f.amount_financed, f.schedule, in.apr, kAprTolerance);
}

void work_grid(const DealInputs& in, DealFigures& f) {
  for (int d = 0; d < kGridDowns; ++d) {
    cents_t down = in.down + d * kGridDownStep;
    f.grid_down[static_cast<size_t>(d)] = down;
    cents_t financed = financed_with_down(in, f, down);
    for (int t = 0; t < kGridTerms; ++t)
      f.grid[static_cast<size_t>(t)][static_cast<size_t>(d)] =
          financed > 0 ? loan_payment(financed, in.apr, kGridTermMonths[static_cast<size_t>(t)])
                       : kNothingFinanced;
  }
}

// The lease rate as a fraction: the money factor typed, or APR / 2400.
struct MoneyFactor {
  int64_t num, den;
};

// Kept as a fraction so that the rent charge does not start from a rounded factor: an APR of 3000
// is 3000 / 2,400,000, the same as 1250 / 1,000,000.
MoneyFactor lease_money_factor(const DealInputs& in) {
  if (in.rate_as_money_factor) return {in.money_factor, kMoneyFactorScale};
  return {in.lease_apr, 1000 * kLeaseAprDivisor};
}

void work_residual(const DealInputs& in, LeaseFigures& l) {
  if (in.residual_as_percent) {
    l.residual_percent = in.residual_percent;
    l.residual = percent_of(in.list_total, in.residual_percent);
    return;
  }
  l.residual = in.residual;
  l.residual_percent = in.list_total > 0
      ? div_round_half_up(static_cast<__int128>(in.residual) * kPercentScale, in.list_total)
      : 0;
}

void work_lease_rate(const DealInputs& in, LeaseFigures& l) {
  const MoneyFactor mf = lease_money_factor(in);
  l.money_factor = static_cast<int32_t>(
      div_round_half_up(static_cast<__int128>(mf.num) * kMoneyFactorScale, mf.den));
  l.lease_apr = in.rate_as_money_factor
      ? static_cast<millipct_t>(div_round_half_up(static_cast<__int128>(in.money_factor) *
                                                      kLeaseAprDivisor * 1000, kMoneyFactorScale))
      : in.lease_apr;
}

// The order decides which reason is given: with a residual of zero or more, a cost below zero is
// also below the residual, so it is tested first.
LeaseProblem lease_problem(const DealInputs& in, const LeaseFigures& l) {
  if (l.residual > in.list_total) return LeaseProblem::ResidualOverList;
  if (l.adjusted_cap_cost < 0) return LeaseProblem::AdjustedBelowZero;
  if (l.adjusted_cap_cost < l.residual) return LeaseProblem::AdjustedBelowResidual;
  return LeaseProblem::None;
}

// The monthly figures and their totals, for a lease that can be worked out.
void work_lease_payments(const DealInputs& in, LeaseFigures& l, int32_t term, cents_t equity) {
  const MoneyFactor mf = lease_money_factor(in);
  // With 30,000.00 adjusted, 18,000.00 residual, 36 months and a factor of 0.00125, depreciation
  // is 333.33 and rent is 48,000.00 x 0.00125 = 60.00, a base of 393.33.
  l.depreciation = div_round_half_up(l.adjusted_cap_cost - l.residual, term);
  l.rent_charge =
      div_round_half_up(static_cast<__int128>(l.adjusted_cap_cost + l.residual) * mf.num, mf.den);
  l.base_payment = l.depreciation + l.rent_charge;
  l.total_depreciation = l.depreciation * term;
  l.total_rent_charge = l.rent_charge * term;
  l.total_base_payments = l.base_payment * term;
  l.monthly_tax = in.tax_upfront ? 0 : percent_of(l.base_payment, in.tax_rate);
  l.monthly_payment = l.base_payment + l.monthly_tax;
  l.total_of_payments = l.monthly_payment * term;
  l.due_at_signing = l.cap_cost_reduction + l.monthly_payment + in.doc_fee + in.fees;
  l.cash_at_signing = l.due_at_signing - equity - in.rebate;
}

void work_lease(const DealInputs& in, const DealFigures& f, LeaseFigures& l) {
  l = LeaseFigures{};
  // At least 1, because the depreciation is divided by the term.
  const int32_t term = std::clamp<int32_t>(in.lease_term, 1, kMaxTerm);
  l.payments = term;
  l.negative_equity = std::max<cents_t>(in.payoff - in.trade, 0);
  const cents_t equity = std::max<cents_t>(in.trade - in.payoff, 0);
  if (in.tax_upfront) l.upfront_tax = f.sales_tax;
  l.gross_cap_cost = in.price + in.add_ons + in.acq_fee + l.upfront_tax + l.negative_equity;
  l.cap_cost_reduction = in.down + equity + in.rebate;
  l.adjusted_cap_cost = l.gross_cap_cost - l.cap_cost_reduction;
  work_residual(in, l);
  work_lease_rate(in, l);
  l.problem = lease_problem(in, l);
  if (l.problem == LeaseProblem::None) work_lease_payments(in, l, term, equity);
}

}  // namespace

void compute_deal(const DealInputs& in, DealFigures& f) {
  f.taxable = taxable_amount(in);
  f.sales_tax = percent_of(f.taxable, in.tax_rate);
  f.net_trade = in.trade - in.payoff;
  f.amount_financed = financed_with_down(in, f, in.down);
  // With 5,000.00 down and -2,000.00 financed the buyer pays 3,000.00; with -7,000.00 financed,
  // 2,000.00 goes back.
  f.cash_due = f.amount_financed > 0 ? 0 : in.down + f.amount_financed;
  work_loan(in, f);
  work_grid(in, f);
  work_lease(in, f, f.lease);
}

}  // namespace pricedesk
