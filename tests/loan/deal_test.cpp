// The deal worksheet's arithmetic: payments to the cent, schedules that
// end at zero, the APR worked back from them, taxes, negative equity and
// the lease.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "loan/deal.h"

namespace pricedesk {
namespace {

// The cents are added, not signed: a negative amount with cents has to be written -dollars(3237,
// 50), because dollars(-3237, 50) would be -3,236.50.
constexpr cents_t dollars(int64_t d, int64_t c = 0) { return d * 100 + c; }

TEST(LoanPayment, TheWorkedFigure) {
  const cents_t p = dollars(20000);
  EXPECT_EQ(loan_payment(p, 6000, 60), dollars(386, 66));
  Schedule s;
  amortise(p, 6000, 60, dollars(386, 66), s);
  ASSERT_EQ(s.count, 60);
  EXPECT_EQ(s.rows[59].payment, dollars(386, 41));
  EXPECT_EQ(s.rows[59].balance, 0);
  EXPECT_EQ(s.rows[0].interest, dollars(100));
  EXPECT_EQ(s.rows[0].principal, dollars(286, 66));
  cents_t interest = 0;
  for (int k = 0; k < s.count; ++k) interest += s.rows[static_cast<size_t>(k)].interest;
  EXPECT_EQ(interest, dollars(3199, 35));
}

// Hand-worked payments, including the odd terms and rates.
TEST(LoanPayment, HandWorkedCases) {
  struct Case {
    cents_t principal;
    millipct_t apr;
    int32_t n;
    cents_t payment;
  } cases[] = {
      {dollars(1000), 12000, 1, dollars(1010)},      // one month: principal plus a month's interest
      {dollars(10000), 0, 36, dollars(277, 78)},     // 0%: P / n rounded
      {3, 0, 2, 2},                                  // 1.5 cents rounds up
      {dollars(6000), 1, 1, 600001},                 // 600,000.5 cents exactly: half up
      {dollars(10000), 29990, 12, dollars(974, 82)},
      {dollars(25000), 7500, 96, dollars(347, 10)},
  };
  // Both ways of working out the payment are held to the same figure, so an error they share would
  // show here, though not in the comparison of one with the other.
  for (const Case& c : cases) {
    EXPECT_EQ(loan_payment(c.principal, c.apr, c.n), c.payment) << c.principal << " " << c.apr << " " << c.n;
    EXPECT_EQ(loan_payment_exact(c.principal, c.apr, c.n), c.payment) << c.principal << " " << c.apr << " " << c.n;
  }
}

// One month has a closed form in integers: P (D + a) / D rounded half up.
TEST(LoanPayment, OneMonthMatchesTheClosedForm) {
  // D is 1,200,000: twelve months times the 100,000 thousandths of a percent in a whole. At
  // 6,000.00 and a rate of 3 the result is 600,001.5 cents, a tie that must go up to 600,002.
  for (cents_t p : {cents_t{1}, cents_t{7}, dollars(6000), dollars(12345, 67), kMaxDealCents})
    for (millipct_t a : {1, 3, 999, 6000, 29990, 99999, 100000}) {
      cents_t expected = div_round_half_up(static_cast<__int128>(p) * (1'200'000 + a), 1'200'000);
      EXPECT_EQ(loan_payment(p, a, 1), expected) << p << " " << a;
      EXPECT_EQ(loan_payment_exact(p, a, 1), expected) << p << " " << a;
    }
}

// The fixed-point path against exact rational arithmetic over a wide
// table: every rounded cent must be the same.
TEST(LoanPayment, FixedPointAgreesWithExactArithmetic) {
  const std::vector<cents_t> amounts = {1, 99, 100, 12345, 150, dollars(2000), dollars(20000),
                                        dollars(31415, 92), dollars(1234567, 89), kMaxDealCents};
  const std::vector<millipct_t> rates = {1, 125, 2999, 5999, 6000, 12345, 29990, 50000, 99999, 100000};
  const std::vector<int32_t> terms = {1, 2, 12, 24, 36, 59, 60, 72, 95, 96};
  for (cents_t p : amounts)
    for (millipct_t a : rates)
      for (int32_t n : terms)
        ASSERT_EQ(loan_payment(p, a, n), loan_payment_exact(p, a, n)) << p << " " << a << " " << n;
  // And a pseudo-random sweep of the whole range.
  uint64_t seed = 0x9E3779B97F4A7C15u;
  // The seed is fixed, so a failure comes back on every run. Unsigned overflow wraps by
  // definition, and the shift drops the low bits, which repeat after short periods in this kind of
  // generator.
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 17;
  };
  for (int i = 0; i < 3000; ++i) {
    cents_t p = static_cast<cents_t>(next() % static_cast<uint64_t>(kMaxDealCents)) + 1;
    // Every other round is brought below 100,000.00, since an even draw over the whole range would
    // hardly ever give an ordinary loan. The remainder can be 0, which the p + 1 below turns into
    // one cent.
    if (i % 2) p %= dollars(100000);
    millipct_t a = static_cast<millipct_t>(next() % 100001);
    int32_t n = static_cast<int32_t>(next() % 96) + 1;
    ASSERT_EQ(loan_payment(p + 1, a, n), loan_payment_exact(p + 1, a, n)) << p + 1 << " " << a << " " << n;
  }
}

// The accepted ranges end at 96 months and 100%, and the principal must be above zero. Anything
// outside gives a payment of 0, which callers can take as "no loan".
TEST(LoanPayment, NothingForWhatIsNotALoan) {
  EXPECT_EQ(loan_payment(0, 6000, 60), 0);
  EXPECT_EQ(loan_payment(-500, 6000, 60), 0);
  EXPECT_EQ(loan_payment(dollars(100), 6000, 0), 0);
  EXPECT_EQ(loan_payment(dollars(100), 6000, 97), 0);
  EXPECT_EQ(loan_payment(dollars(100), 100001, 12), 0);
}

// Every schedule ends at 0.00, its principal adds up to the loan, and the
// APR worked back from it agrees with the one typed within 1/8 point.
TEST(Schedule, EndsAtZeroAndGivesTheAprBack) {
  // Small amounts are included because a cent of rounding weighs most there; they are the ones
  // that can finish before the term.
  const std::vector<cents_t> amounts = {100, 150, dollars(999, 99), dollars(20000), dollars(87654, 32),
                                        dollars(2500000)};
  const std::vector<millipct_t> rates = {0, 1, 1900, 6000, 12500, 29990, 100000};
  const std::vector<int32_t> terms = {1, 12, 36, 60, 84, 96};
  for (cents_t p : amounts)
    for (millipct_t a : rates)
      for (int32_t n : terms) {
        Schedule s;
        amortise(p, a, n, loan_payment(p, a, n), s);
        // A count below n is allowed, as payments rounded up may clear the loan early, but a
        // schedule must never be empty or run past its term.
        ASSERT_GT(s.count, 0);
        ASSERT_LE(s.count, n);
        cents_t principal = 0;
        for (int k = 0; k < s.count; ++k) principal += s.rows[static_cast<size_t>(k)].principal;
        const ScheduleRow& last = s.rows[static_cast<size_t>(s.count - 1)];
        EXPECT_EQ(last.balance, 0) << p << " " << a << " " << n;
        EXPECT_EQ(principal, p) << p << " " << a << " " << n;
        // The last payment is set from what is left over, so it must be exactly the remaining
        // principal and its interest.
        EXPECT_EQ(last.principal + last.interest, last.payment);
        // On a loan of a dollar or two a rounded cent is worth points of APR.
        if (p < dollars(100)) continue;
        millipct_t back = apr_from_schedule(p, s);
        // The tolerance of 125 is an eighth of a point in thousandths of a percent.
        EXPECT_LE(std::abs(back - a), 125) << p << " " << a << " " << n << " back " << back;
      }
}

// A payment rounded up may clear a tiny loan before the term is out.
TEST(Schedule, ARoundedUpPaymentEndsItEarly) {
  // 150 cents over 96 months is 1.5625 a month, rounded up to 2. Two cents a month clear 150 in
  // exactly 75 payments, so row 74 is the last one.
  Schedule s;
  amortise(150, 0, 96, loan_payment(150, 0, 96), s);
  EXPECT_EQ(s.rows[0].payment, 2);
  EXPECT_EQ(s.count, 75);
  EXPECT_EQ(s.rows[74].balance, 0);
}

// The second half changes only the payment column and leaves interest and principal at their 6%
// values. That the result moves to 7.42% shows that the APR is worked out from the payments, not
// from the other columns.
TEST(Schedule, WorkedBackAprOfAWorkedFigure) {
  Schedule s;
  amortise(dollars(20000), 6000, 60, dollars(386, 66), s);
  EXPECT_NEAR(apr_from_schedule(dollars(20000), s), 6000, 2);
  // Sixty payments of 400.00 on 20,000.00 cost 7.42%.
  for (ScheduleRow& row : s.rows) row.payment = dollars(400);
  EXPECT_NEAR(apr_from_schedule(dollars(20000), s), 7420, 2);
}

// A sale at list price with everything else left at its default. Tests that change the price or
// list afterwards must set the other one too if it matters to them.
DealInputs sale(cents_t price) {
  DealInputs in;
  in.price = price;
  in.list_total = price;
  return in;
}

// Hand-worked sales: the tax with and without the trade-in and rebate
// credits, negative equity, no loan.
TEST(Deal, TaxesAndAmountFinanced) {
  // The figures expected from compute_deal: the amount taxed, the tax on it and what remains to be
  // financed, which may be negative.
  struct Case {
    const char* what;
    DealInputs in;
    cents_t taxable, tax, financed;
  };
  // Price, add-ons and document fee are taxed, the other fees are not: 26,000.00 less the trade-in
  // leaves 21,000.00, and 6.25% of that is 1,312.50. With the fees of 450.00 the total is
  // 27,762.50, and trade-in, rebate and cash down bring it to 19,762.50.
  DealInputs base = sale(dollars(25000));
  base.add_ons = dollars(700);
  base.doc_fee = dollars(300);
  base.fees = dollars(450);
  base.trade = dollars(5000);
  base.rebate = dollars(1000);
  base.down = dollars(2000);
  base.tax_rate = 6250;
  DealInputs no_trade_credit = base, rebate_credit = base, negative = sale(dollars(20000)),
             tie = sale(100), refund = base;
  no_trade_credit.trade_reduces_tax = false;
  rebate_credit.rebate_reduces_tax = true;
  // The tax credit is the full 3,000.00 of the trade-in, whatever is still owed on it. The unpaid
  // 2,500.00 is added to the loan instead: 20,000.00 + 850.00 + 2,500.00 = 23,350.00.
  negative.trade = dollars(3000);
  negative.payoff = dollars(5500);
  negative.tax_rate = 5000;
  tie.tax_rate = 2500;
  refund.down = dollars(25000);
  // The trade-in exceeds the price by 1,000.00. The taxable amount stops at zero, so there is no
  // negative tax, while the surplus stays in the amount financed as a negative figure.
  DealInputs trade_covers_it = sale(dollars(5000));
  trade_covers_it.trade = dollars(6000);
  Case cases[] = {
      {"trade-in credit", base, dollars(21000), dollars(1312, 50), dollars(19762, 50)},
      {"no trade-in credit", no_trade_credit, dollars(26000), dollars(1625), dollars(20075)},
      {"trade-in and rebate credit", rebate_credit, dollars(20000), dollars(1250), dollars(19700)},
      {"negative equity", negative, dollars(17000), dollars(850), dollars(23350)},
      {"half a cent of tax rounds up", tie, 100, 3, 103},
      {"more down than owed", refund, dollars(21000), dollars(1312, 50), -dollars(3237, 50)},
      {"trade-in worth more than the car", trade_covers_it, 0, 0, -dollars(1000)},
  };
  for (const Case& c : cases) {
    DealFigures f;
    compute_deal(c.in, f);
    EXPECT_EQ(f.taxable, c.taxable) << c.what;
    EXPECT_EQ(f.sales_tax, c.tax) << c.what;
    EXPECT_EQ(f.amount_financed, c.financed) << c.what;
  }
  // Without a loan: the cash still due, or what goes back to the buyer.
  DealFigures f;
  // Cash due is the cash down plus the negative amount financed: 25,000.00 - 3,237.50 = 21,762.50.
  // With no cash down the same sum is -1,000.00, and the note turns from cash due to money going
  // back.
  compute_deal(refund, f);
  EXPECT_EQ(f.cash_due, dollars(21762, 50));
  EXPECT_EQ(no_loan_note(f), "No loan: cash due 21,762.50");
  compute_deal(trade_covers_it, f);
  EXPECT_EQ(no_loan_note(f), "No loan: 1,000.00 due back to the buyer");
}

// The 2,500.00 still owed raises the lease's gross cost to 22,500.00, and the reduction stays at 0
// instead of becoming negative.
TEST(Deal, NegativeEquityIsCarriedAndSaid) {
  DealInputs in = sale(dollars(20000));
  in.trade = dollars(3000);
  in.payoff = dollars(5500);
  in.residual = dollars(10000);
  in.residual_as_percent = false;
  DealFigures f;
  compute_deal(in, f);
  EXPECT_EQ(f.net_trade, dollars(-2500));
  EXPECT_EQ(f.lease.negative_equity, dollars(2500));
  EXPECT_EQ(f.lease.gross_cap_cost, dollars(22500));
  EXPECT_EQ(f.lease.cap_cost_reduction, 0);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  write_worksheet(out, in, f);
  // The stream has to be closed before text is read, since only a flush or close brings the buffer
  // up to date. The buffer then belongs to the test, which frees it.
  std::fclose(out);
  EXPECT_NE(std::string(text).find("Negative trade-in equity of 2,500.00 is carried"), std::string::npos);
  std::free(text);
}

TEST(Deal, LoanFiguresAndNoLoan) {
  DealInputs in = sale(dollars(20000));
  in.apr = 6000;
  in.term = 60;
  DealFigures f;
  compute_deal(in, f);
  EXPECT_EQ(f.loan.payment, dollars(386, 66));
  EXPECT_EQ(f.loan.payments, 60);
  EXPECT_EQ(f.loan.final_payment, dollars(386, 41));
  EXPECT_EQ(f.loan.total_of_payments, dollars(23199, 35));
  EXPECT_EQ(f.loan.finance_charge, dollars(3199, 35));
  EXPECT_TRUE(f.loan.apr_agrees);

  in.apr = 0;
  in.term = 36;
  in.price = dollars(10000);
  // Without interest, 35 payments of 277.78 make 9,722.30, which leaves 277.70 for the last one.
  // The finance charge is exactly 0 because that payment takes up the rounding.
  compute_deal(in, f);
  EXPECT_EQ(f.loan.payment, dollars(277, 78));
  EXPECT_EQ(f.loan.final_payment, dollars(277, 70));
  EXPECT_EQ(f.loan.finance_charge, 0);
  EXPECT_EQ(f.loan.apr_from_schedule, 0);

  in.down = dollars(10000);
  // The same DealFigures is used again on purpose: the 36 rows and the loan figures of the
  // previous deal must not remain when nothing is financed.
  compute_deal(in, f);
  EXPECT_EQ(f.amount_financed, 0);
  EXPECT_EQ(f.loan.payment, 0);
  EXPECT_EQ(f.loan.payments, 0);
  EXPECT_EQ(f.schedule.count, 0);
}

// The grid: the typed cash down and two steps of 1,000.00 above it.
TEST(Deal, PaymentGrid) {
  // The first index of grid is the term, the second the cash down. Row 0 is 24 months and row 3 is
  // 60; column 2 is 3,000.00 down, which leaves 18,000.00 to finance.
  DealInputs in = sale(dollars(21000));
  in.apr = 6000;
  in.down = dollars(1000);
  DealFigures f;
  compute_deal(in, f);
  EXPECT_EQ(f.grid_down[0], dollars(1000));
  EXPECT_EQ(f.grid_down[2], dollars(3000));
  EXPECT_EQ(f.grid[3][0], dollars(386, 66));  // 60 months on 20,000.00
  EXPECT_EQ(f.grid[3][0], f.loan.payment);
  EXPECT_EQ(f.grid[0][2], loan_payment(dollars(18000), 6000, 24));
  in.down = dollars(20000);
  compute_deal(in, f);
  // 20,000.00 down leaves 1,000.00 to finance, so the first column still has a payment; the next
  // step covers the price.
  EXPECT_GT(f.grid[4][0], 0);
  EXPECT_EQ(f.grid[4][1], 0);  // 21,000 down: nothing financed
}

TEST(Lease, HandWorkedCases) {
  struct Case {
    const char* what;
    DealInputs in;
    cents_t gross, adjusted, residual, depreciation, rent, base, tax, monthly, due;
  };
  // Over the default 36 months, depreciation is (30,000.00 - 18,000.00) / 36 = 333.33. Rent is the
  // sum of cost and residual times the factor: 48,000.00 x 0.00125 = 60.00.
  DealInputs worked = sale(dollars(30000));
  worked.residual_as_percent = false;
  worked.residual = dollars(18000);
  worked.money_factor = 1250;
  // Tax up front is added to the cost: 30,000.00 + 595.00 + 1,800.00 = 32,395.00. The residual is
  // 55% of the list total, not of the price: 17,600.00. Due at signing is the first payment plus
  // the 2,000.00 down.
  DealInputs upfront = sale(dollars(30000));
  upfront.list_total = dollars(32000);
  upfront.acq_fee = dollars(595);
  upfront.down = dollars(2000);
  upfront.tax_rate = 6000;
  upfront.tax_upfront = true;
  upfront.residual_percent = 55000;
  upfront.money_factor = 1250;
  // The tax leaves the cost and is charged on each payment instead: 6% of 363.16 is 21.79.
  DealInputs monthly = upfront;
  monthly.tax_upfront = false;
  // An APR of 3% divided by 2400 is the factor 0.00125, so this case must match the one before it
  // to the cent.
  DealInputs by_apr = monthly;
  by_apr.rate_as_money_factor = false;
  by_apr.lease_apr = 3000;
  Case cases[] = {
      {"the worked figure", worked, dollars(30000), dollars(30000), dollars(18000), dollars(333, 33),
       dollars(60), dollars(393, 33), 0, dollars(393, 33), dollars(393, 33)},
      {"tax up front", upfront, dollars(32395), dollars(30395), dollars(17600), dollars(355, 42),
       dollars(59, 99), dollars(415, 41), 0, dollars(415, 41), dollars(2415, 41)},
      {"tax on each payment", monthly, dollars(30595), dollars(28595), dollars(17600), dollars(305, 42),
       dollars(57, 74), dollars(363, 16), dollars(21, 79), dollars(384, 95), dollars(2384, 95)},
      {"rate as an APR", by_apr, dollars(30595), dollars(28595), dollars(17600), dollars(305, 42),
       dollars(57, 74), dollars(363, 16), dollars(21, 79), dollars(384, 95), dollars(2384, 95)},
  };
  for (const Case& c : cases) {
    DealFigures f;
    compute_deal(c.in, f);
    const LeaseFigures& l = f.lease;
    EXPECT_EQ(l.gross_cap_cost, c.gross) << c.what;
    EXPECT_EQ(l.adjusted_cap_cost, c.adjusted) << c.what;
    EXPECT_EQ(l.residual, c.residual) << c.what;
    EXPECT_EQ(l.depreciation, c.depreciation) << c.what;
    EXPECT_EQ(l.rent_charge, c.rent) << c.what;
    EXPECT_EQ(l.base_payment, c.base) << c.what;
    EXPECT_EQ(l.monthly_tax, c.tax) << c.what;
    EXPECT_EQ(l.monthly_payment, c.monthly) << c.what;
    EXPECT_EQ(l.due_at_signing, c.due) << c.what;
    EXPECT_EQ(l.total_of_payments, c.monthly * 36) << c.what;
    // The totals must add up to 36 rounded payments, so that the worksheet agrees with what is
    // paid.
    EXPECT_EQ(l.total_depreciation + l.total_rent_charge, l.base_payment * 36) << c.what;
    // Whichever of the two rates was typed, the other is filled in from it.
    EXPECT_EQ(l.money_factor, 1250) << c.what;
    EXPECT_EQ(l.lease_apr, 3000) << c.what;
  }
}

// Amounts are held in cents, rates in thousandths of a percent and money factors in millionths, so
// 1250 prints as 0.001250.
TEST(DealText, Formats) {
  EXPECT_EQ(format_cents(0), "0.00");
  EXPECT_EQ(format_cents(5), "0.05");
  EXPECT_EQ(format_cents(123456789), "1,234,567.89");
  EXPECT_EQ(format_cents(-100000), "-1,000.00");
  EXPECT_EQ(format_rate(6250), "6.250");
  EXPECT_EQ(format_money_factor(1250), "0.001250");
}

// A value with more decimals than its field holds is refused, not rounded: "1.234" is no price and
// "6.2501" no tax rate. Dollar sign and commas are accepted, and answers such as "No" in either
// case.
TEST(DealText, ParsingTypedValues) {
  struct Case {
    const char* field;
    const char* text;
    bool ok;
    std::string shown;  // the field's text afterwards, when ok
  } cases[] = {
      {"price", "20000", true, "20000.00"},
      {"price", "$21,500.5", true, "21500.50"},
      {"price", "1.234", false, ""},
      {"price", "-5", false, ""},
      {"price", "abc", false, ""},
      {"price", "", false, ""},
      {"price", "100000000", false, ""},
      {"tax", "7.125", true, "7.125"},
      {"tax", "100.001", false, ""},
      {"tax", "6.2501", false, ""},
      {"term", "96", true, "96"},
      {"term", "0", false, ""},
      {"term", "97", false, ""},
      {"term", "12.5", false, ""},
      {"money-factor", "0.00125", true, "0.001250"},
      {"money-factor", "0.05", false, ""},
      {"trade-reduces-tax", "No", true, "no"},
      {"trade-reduces-tax", "maybe", false, ""},
  };
  for (const Case& c : cases) {
    DealInputs in;
    const DealField* field = find_deal_field(c.field);
    ASSERT_NE(field, nullptr) << c.field;
    // The parser returns the complaint as text, and an empty string means that the value was
    // taken.
    std::string bad = parse_deal_field(in, *field, c.text);
    EXPECT_EQ(bad.empty(), c.ok) << c.field << " '" << c.text << "': " << bad;
    if (c.ok) {
      EXPECT_EQ(deal_field_text(in, *field), c.shown) << c.field;
    }
  }
}

// Only the residual in use is written, here the amount, so the percentage must not appear.
// Comparing the two texts would miss a field that is never written, so the lease and loan payments
// worked out from both sets are compared as well.
TEST(DealText, StableFormReadsBackWhole) {
  DealInputs in = sale(dollars(31000, 45));
  in.list_total = dollars(32000);
  in.trade = dollars(4000);
  in.tax_rate = 7125;
  in.rebate_reduces_tax = true;
  in.apr = 29990;
  in.term = 96;
  in.residual_as_percent = false;
  in.residual = dollars(15000);
  in.rate_as_money_factor = false;
  in.lease_apr = 4500;
  in.tax_upfront = true;
  std::string text = deal_inputs_text(in);
  EXPECT_NE(text.find("residual=15000.00\n"), std::string::npos);
  EXPECT_EQ(text.find("residual-percent="), std::string::npos);
  DealInputs back;
  ASSERT_EQ(deal_inputs_from_text(text, back), "");
  EXPECT_EQ(deal_inputs_text(back), text);
  DealFigures a, b;
  compute_deal(in, a);
  compute_deal(back, b);
  EXPECT_EQ(a.lease.monthly_payment, b.lease.monthly_payment);
  EXPECT_EQ(a.loan.payment, b.loan.payment);
  // An unknown name and a value out of range must each give a complaint, not be passed over.
  EXPECT_NE(deal_inputs_from_text("colour=red\n", back), "");
  EXPECT_NE(deal_inputs_from_text("term=0\n", back), "");
}

}  // namespace
}  // namespace pricedesk
