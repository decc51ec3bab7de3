// The deal worksheet's arithmetic: payments to the cent, schedules that
// end at zero, the APR worked back from them, taxes, negative equity and
// the lease.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "loan/deal.h"

namespace pricedesk {
namespace {

// Turns whole dollars and cents into cents. The two parts are simply added, so a negative amount
// with cents must negate the result: -dollars(3237, 50) is -323,750 cents, while dollars(-3237,
// 50) would be -323,650.
constexpr cents_t dollars(int64_t d, int64_t c = 0) { return d * 100 + c; }

// Rates are in thousandths of a percent, so 6000 is 6% a year, or 0.5% a month. The first month's
// interest on 20,000.00 is therefore 100.00, which leaves 286.66 of the 386.66 payment for
// principal. The last payment takes up the rounding: 59 x 386.66 + 386.41 = 23,199.35, that is
// 3,199.35 of interest.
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
  // Both the fixed-point path and the exact one are held to the hand-worked figure, so a mistake
  // that the two share still shows.
  for (const Case& c : cases) {
    EXPECT_EQ(loan_payment(c.principal, c.apr, c.n), c.payment) << c.principal << " " << c.apr << " " << c.n;
    EXPECT_EQ(loan_payment_exact(c.principal, c.apr, c.n), c.payment) << c.principal << " " << c.apr << " " << c.n;
  }
}

// One month has a closed form in integers: P (D + a) / D rounded half up.
TEST(LoanPayment, OneMonthMatchesTheClosedForm) {
  for (cents_t p : {cents_t{1}, cents_t{7}, dollars(6000), dollars(12345, 67), kMaxDealCents})
    for (millipct_t a : {1, 3, 999, 6000, 29990, 99999, 100000}) {
      // 1,200,000 is twelve months times the 100,000 units that make 100%, so a / 1,200,000 is one
      // month's interest rate. With p = 600,000 cents and a = 1 this is 600,000.5, rounded up to
      // 600,001.
      cents_t expected = div_round_half_up(static_cast<__int128>(p) * (1'200'000 + a), 1'200'000);
      EXPECT_EQ(loan_payment(p, a, 1), expected) << p << " " << a;
      EXPECT_EQ(loan_payment_exact(p, a, 1), expected) << p << " " << a;
    }
}

// The fixed-point path against exact rational arithmetic over a wide
// table: every rounded cent must be the same.
TEST(LoanPayment, FixedPointAgreesWithExactArithmetic) {
  // The three lists give 1,000 combinations and include the ends of each range: one cent and the
  // largest field, the smallest nonzero rate and 100%, one month and 96. The zero rate is left to
  // the sweep and the other tests.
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
  // A linear congruential generator that relies on unsigned arithmetic wrapping at 64 bits. Its
  // low bits repeat after short periods, so the shift drops 17 of them. The fixed seed makes each
  // run test the same loans, and a failure can be repeated.
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 17;
  };
  for (int i = 0; i < 3000; ++i) {
    cents_t p = static_cast<cents_t>(next() % static_cast<uint64_t>(kMaxDealCents)) + 1;
    // Amounts drawn evenly from the whole range are nearly all huge, so every second round is
    // folded to below 100,000.00. The remainder may be 0, which is no loan, hence the p + 1 in the
    // calls below.
    if (i % 2) p %= dollars(100000);
    millipct_t a = static_cast<millipct_t>(next() % 100001);
    int32_t n = static_cast<int32_t>(next() % 96) + 1;
    ASSERT_EQ(loan_payment(p + 1, a, n), loan_payment_exact(p + 1, a, n)) << p + 1 << " " << a << " " << n;
  }
}

// The fields add up to more than one of them holds: a loan past
// 99,999,999.99 is worked out as any other.
TEST(LoanPayment, SumsPastTheLargestField) {
  for (cents_t p : {kMaxDealCents + 1, dollars(123456789, 1), kMaxLoanCents})
    for (millipct_t a : {0, 6000, 100000})
      for (int32_t n : {1, 3, 96}) {
        // The payment is checked against the exact one first, since the schedule built from it
        // below means little if it is already wrong.
        cents_t payment = loan_payment(p, a, n);
        ASSERT_EQ(payment, loan_payment_exact(p, a, n)) << p << " " << a << " " << n;
        Schedule s;
        amortise(p, a, n, payment, s);
        // An assertion rather than an expectation, because the check of the last balance indexes
        // row n - 1 and needs the schedule to have run its full term.
        ASSERT_EQ(s.count, n);
        // Each payment before the last must cover more than the month's interest, or the balance
        // would never fall. This is tightest at 100% over 96 months, where the payment is barely
        // above the first month's interest. The last row is judged by its balance instead.
        for (int k = 0; k + 1 < s.count; ++k) EXPECT_GT(s.rows[static_cast<size_t>(k)].principal, 0);
        EXPECT_EQ(s.rows[static_cast<size_t>(n - 1)].balance, 0);
      }
  // The same through the whole worksheet: a price of 99,999,999.99 plus a fee of 0.01 finances
  // exactly 100,000,000.00, one cent more than a single field can hold.
  DealInputs in;
  in.price = kMaxDealCents;
  in.fees = 1;
  in.apr = 6000;
  in.term = 3;
  DealFigures f;
  compute_deal(in, f);
  EXPECT_EQ(f.amount_financed, dollars(100000000));
  EXPECT_EQ(f.loan.payment, dollars(33667220, 84));
  EXPECT_EQ(f.loan.final_payment, dollars(33667220, 83));
  // The grid has its own terms, whatever term was typed: row 0 is 24 months although this loan
  // runs for 3.
  EXPECT_EQ(f.grid[0][0], loan_payment(dollars(100000000), 6000, 24));
}

// An amount of zero or less, a term outside 1 to 96 months or a rate above 100,000 (100%) yields a
// payment of 0 rather than an error. Callers must therefore read 0 as no loan.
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
  const std::vector<cents_t> amounts = {100, 150, dollars(999, 99), dollars(20000), dollars(87654, 32),
                                        dollars(2500000)};
  const std::vector<millipct_t> rates = {0, 1, 1900, 6000, 12500, 29990, 100000};
  const std::vector<int32_t> terms = {1, 12, 36, 60, 84, 96};
  for (cents_t p : amounts)
    for (millipct_t a : rates)
      for (int32_t n : terms) {
        // The schedule is built from the rounded payment, as a buyer would pay it, so the rounding
        // error of every month has to be absorbed by the last row.
        Schedule s;
        amortise(p, a, n, loan_payment(p, a, n), s);
        // There must be at least one row before the last one is read below. The count may be less
        // than n, since a payment rounded up can clear a small loan early.
        ASSERT_GT(s.count, 0);
        ASSERT_LE(s.count, n);
        cents_t principal = 0;
        for (int k = 0; k < s.count; ++k) principal += s.rows[static_cast<size_t>(k)].principal;
        const ScheduleRow& last = s.rows[static_cast<size_t>(s.count - 1)];
        EXPECT_EQ(last.balance, 0) << p << " " << a << " " << n;
        EXPECT_EQ(principal, p) << p << " " << a << " " << n;
        EXPECT_EQ(last.principal + last.interest, last.payment);
        // On a loan of a dollar or two a rounded cent is worth points of APR.
        if (p < dollars(100)) continue;
        millipct_t back = apr_from_schedule(p, s);
        // 125 thousandths of a percent is the 1/8 point. The two rates differ at all only because
        // payments and interest are rounded to the cent.
        EXPECT_LE(std::abs(back - a), 125) << p << " " << a << " " << n << " back " << back;
      }
}

// A payment rounded up may clear a tiny loan before the term is out.
TEST(Schedule, ARoundedUpPaymentEndsItEarly) {
  // 1.50 over 96 months is 1.5625 cents a month, rounded up to 2. At 0% each payment is all
  // principal, so 150 / 2 = 75 payments clear it, 21 before the term is out.
  Schedule s;
  amortise(150, 0, 96, loan_payment(150, 0, 96), s);
  EXPECT_EQ(s.rows[0].payment, 2);
  EXPECT_EQ(s.count, 75);
  EXPECT_EQ(s.rows[74].balance, 0);
}

// The APR is the exact one rounded half up, and "within 1/8 point" is
// judged on the exact rate: one payment of 37.32 on 36.46 is 28.304992%,
// 0.125008 from 28.430.
TEST(Schedule, TheExactAprJudgedAndRounded) {
  // The first case shows why the verdict can't use the rounded APR: 28,430 - 28,305 is exactly 125
  // and would pass, while the exact gap is just over it. In the last, 6 cents at 100% owe 6.5,
  // rounded to 7; one cent on 6 in a month is 1/6 x 12, or 200% a year.
  struct Case {
    cents_t principal;
    millipct_t apr;
    millipct_t shown;
    bool within;
  } cases[] = {
      {3646, 28430, 28305, false},
      {8790, 28542, 28532, true},         // 28.5324
      {dollars(20000), 6000, 6000, true},
      {6, 100000, 200000, false},         // 7 cents back on 6: a rounded cent is 100 points
  };
  for (const Case& c : cases) {
    DealInputs in;
    in.price = c.principal;
    in.apr = c.apr;
    // The small loans run for a single month, so the APR can be worked by hand as interest /
    // principal x 12.
    in.term = c.principal < dollars(100) ? 1 : 60;
    DealFigures f;
    compute_deal(in, f);
    EXPECT_EQ(f.loan.apr_from_schedule, c.shown) << c.principal;
    EXPECT_EQ(f.loan.apr_agrees, c.within) << c.principal;
  }
  // Both ends of the 1/8 point: a payment of 1,010.00 on 1,000.00 is 12% exactly.
  Schedule s;
  // The limit is inclusive on both sides: 125 away from the exact 12,000 agrees and 126 does not.
  amortise(dollars(1000), 12000, 1, dollars(1010), s);
  EXPECT_EQ(apr_from_schedule(dollars(1000), s), 12000);
  EXPECT_TRUE(apr_within(dollars(1000), s, 12125, 125));
  EXPECT_TRUE(apr_within(dollars(1000), s, 11875, 125));
  EXPECT_FALSE(apr_within(dollars(1000), s, 12126, 125));
  EXPECT_FALSE(apr_within(dollars(1000), s, 11874, 125));
  // 121,200.05 back on 120,000.00 is 12.0005% exactly, a tie: shown as 12.001.
  s.count = 1;
  // Only the payment is changed and the row's other figures stay as they were, so the APR has to
  // come from the count and the payments alone. 120,005 cents on 12,000,000 is 12,000.5
  // thousandths, a tie that rounds up; one cent less gives 12,000.4 and rounds down.
  s.rows[0].payment = dollars(120000) + 120005;
  EXPECT_EQ(apr_from_schedule(dollars(120000), s), 12001);
  s.rows[0].payment -= 1;
  EXPECT_EQ(apr_from_schedule(dollars(120000), s), 12000);
}

// The fixed-point comparisons against big integers alone: the same APR and
// the same verdict over a table of loans (tiny, huge, exact ties) and a
// pseudo-random sweep, each also judged against rates at and around it.
TEST(Schedule, FixedPointAprAgreesWithExactArithmetic) {
  // Compares both paths on one loan. A failed assertion in here returns from the lambda only, so
  // the loops that call it go on to the next loan.
  auto check = [](cents_t p, millipct_t a, int32_t n) {
    Schedule s;
    amortise(p, a, n, loan_payment(p, a, n), s);
    const millipct_t apr = apr_from_schedule_exact(p, s);
    ASSERT_EQ(apr_from_schedule(p, s), apr) << p << " " << a << " " << n;
    // The typed rates lie on the worked-back APR, at the 1/8 point limit on either side and one
    // step beyond it. Those are the places where an error in the fixed-point comparison would turn
    // the verdict.
    for (millipct_t typed : {a, apr, apr - 125, apr + 125, apr - 126, apr + 126, a + 1})
      ASSERT_EQ(apr_within(p, s, typed, 125), apr_within_exact(p, s, typed, 125))
          << p << " " << a << " " << n << " typed " << typed;
  };
  for (cents_t p : {cents_t{1}, cents_t{6}, cents_t{150}, dollars(36, 46), dollars(20000), kMaxDealCents,
                    kMaxLoanCents})
    for (millipct_t a : {0, 1, 6000, 28430, 99999, 100000})
      for (int32_t n : {1, 2, 60, 96}) check(p, a, n);
  uint64_t seed = 0x2545F4914F6CDD1Du;
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 17;
  };
  for (int i = 0; i < 400; ++i) {
    // Unlike the payment sweep, this one draws from the full range of sums a loan may reach, not
    // just what one field holds.
    cents_t p = static_cast<cents_t>(next() % static_cast<uint64_t>(kMaxLoanCents)) + 1;
    if (i % 2) p %= dollars(100000);
    check(p + 1, static_cast<millipct_t>(next() % 100001), static_cast<int32_t>(next() % 96) + 1);
  }
}

TEST(Schedule, WorkedBackAprOfAWorkedFigure) {
  Schedule s;
  amortise(dollars(20000), 6000, 60, dollars(386, 66), s);
  EXPECT_NEAR(apr_from_schedule(dollars(20000), s), 6000, 2);
  // Sixty payments of 400.00 on 20,000.00 cost 7.42%.
  for (ScheduleRow& row : s.rows) row.payment = dollars(400);
  // The row count is still 60 and only the payments were overwritten, so 24,000.00 is paid back on
  // 20,000.00. The balances in the rows no longer fit and must play no part.
  EXPECT_NEAR(apr_from_schedule(dollars(20000), s), 7420, 2);
}

// What write puts on a stream.
std::string written(const std::function<void(FILE*)>& write) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  write(out);
  // open_memstream sets the text pointer and size only when the stream is flushed or closed, so
  // the close has to come before they are read. The buffer then belongs to the caller and is freed
  // once copied.
  std::fclose(out);
  std::string all(text, size);
  std::free(text);
  return all;
}

// The printed worksheet of a deal.
std::string worksheet_of(const DealInputs& in) {
  DealFigures f;
  compute_deal(in, f);
  return written([&](FILE* out) { write_worksheet(out, in, f); });
}

// The list total is set along with the price because a lease takes its residual percentage from it
// and refuses a residual above it. A test that changes the price later must see to the list total
// itself if the lease matters.
DealInputs sale(cents_t price) {
  DealInputs in;
  in.price = price;
  in.list_total = price;
  return in;
}

// Hand-worked sales: the tax with and without the trade-in and rebate
// credits, negative equity, no loan.
TEST(Deal, TaxesAndAmountFinanced) {
  struct Case {
    const char* what;
    DealInputs in;
    cents_t taxable, tax, financed;
  };
  // The taxable sum is 25,000 + 700 + 300 - 5,000 = 21,000; the other fees are not taxed. At
  // 6.250% the tax is 1,312.50. Financed are 26,000 + 450 + 1,312.50, less 5,000 trade-in, 1,000
  // rebate and 2,000 down, which is 19,762.50.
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
  // The payoff leaves the tax alone: 20,000 - 3,000 = 17,000 is taxed at 5%, for 850. The 5,500
  // still owed on the trade-in is then added to the loan: 20,000 + 850 - 3,000 + 5,500 = 23,350.
  negative.trade = dollars(3000);
  negative.payoff = dollars(5500);
  negative.tax_rate = 5000;
  tie.tax_rate = 2500;
  refund.down = dollars(25000);
  // With a trade-in above the price the taxable sum stops at 0 instead of going negative, while
  // the amount financed does go to -1,000.00.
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
  compute_deal(refund, f);
  // The cash due is what the deal costs before any cash down: 25,000.00 less the 3,237.50 that was
  // too much.
  EXPECT_EQ(f.cash_due, dollars(21762, 50));
  EXPECT_EQ(no_loan_note(f), "No loan: cash due 21,762.50");
  compute_deal(trade_covers_it, f);
  EXPECT_EQ(no_loan_note(f), "No loan: 1,000.00 due back to the buyer");
}

// Without a loan nothing is negative, and the worksheet says what becomes
// of a cash down that is not all needed.
TEST(Deal, NoLoanSaysWhatTheCashDownDoes) {
  // The cases step through what is owed before the cash down: less than nothing, nothing, less
  // than the cash down, exactly that, and 1.00 more. Only the last leaves a loan, so both notes
  // are empty there.
  struct Case {
    cents_t price, trade, down;
    const char* no_loan;
    const char* down_note;
  } cases[] = {
      {dollars(20000), dollars(25000), 0, "No loan: 5,000.00 due back to the buyer", ""},
      {dollars(1000), dollars(3000), dollars(500), "No loan: 2,000.00 due back to the buyer",
       "The 500.00 cash down is not needed"},
      {dollars(1000), dollars(1000), dollars(500), "No loan: cash due 0.00", "The 500.00 cash down is not needed"},
      {dollars(1000), 0, dollars(1500), "No loan: cash due 1,000.00", "The 1,500.00 cash down is more than needed"},
      {dollars(1000), 0, dollars(1000), "No loan: cash due 1,000.00", ""},
      {dollars(1000), 0, dollars(999), "", ""},
  };
  for (const Case& c : cases) {
    DealInputs in = sale(c.price);
    in.trade = c.trade;
    in.down = c.down;
    DealFigures f;
    compute_deal(in, f);
    EXPECT_EQ(no_loan_note(f), c.no_loan) << c.price << " " << c.trade << " " << c.down;
    EXPECT_EQ(cash_down_note(in, f), c.down_note) << c.price << " " << c.trade << " " << c.down;
    EXPECT_GE(f.loan.payment, 0);
    // A grid cell with nothing to finance holds the marker kNothingFinanced in place of a payment,
    // so it is let through separately here.
    for (const auto& term : f.grid)
      for (cents_t payment : term) EXPECT_TRUE(payment >= 0 || payment == kNothingFinanced);
  }
}

TEST(Deal, NegativeEquityIsCarriedAndSaid) {
  DealInputs in = sale(dollars(20000));
  in.trade = dollars(3000);
  in.payoff = dollars(5500);
  in.residual = dollars(10000);
  in.residual_as_percent = false;
  DealFigures f;
  compute_deal(in, f);
  // 3,000 - 5,500 leaves -2,500. The lease adds this to the gross capitalised cost, and the
  // reduction stays 0 instead of turning negative, so the shortfall is counted once.
  EXPECT_EQ(f.net_trade, dollars(-2500));
  EXPECT_EQ(f.lease.negative_equity, dollars(2500));
  EXPECT_EQ(f.lease.gross_cap_cost, dollars(22500));
  EXPECT_EQ(f.lease.cap_cost_reduction, 0);
  EXPECT_NE(worksheet_of(in).find("Negative trade-in equity of 2,500.00 is carried"), std::string::npos);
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

  // The same inputs and figures are used again, so compute_deal must overwrite what the earlier
  // deal left. At 0%, 35 x 277.78 = 9,722.30, which leaves 277.70 for the last payment.
  in.apr = 0;
  in.term = 36;
  in.price = dollars(10000);
  compute_deal(in, f);
  EXPECT_EQ(f.loan.payment, dollars(277, 78));
  EXPECT_EQ(f.loan.final_payment, dollars(277, 70));
  EXPECT_EQ(f.loan.finance_charge, 0);
  EXPECT_EQ(f.loan.apr_from_schedule, 0);

  // With the whole price paid down, the 36 rows of the schedule before must be gone as well.
  in.down = dollars(10000);
  compute_deal(in, f);
  EXPECT_EQ(f.amount_financed, 0);
  EXPECT_EQ(f.loan.payment, 0);
  EXPECT_EQ(f.loan.payments, 0);
  EXPECT_EQ(f.schedule.count, 0);
}

// The grid: the typed cash down and two steps of 1,000.00 above it.
TEST(Deal, PaymentGrid) {
  DealInputs in = sale(dollars(21000));
  in.apr = 6000;
  in.down = dollars(1000);
  DealFigures f;
  compute_deal(in, f);
  // The grid is indexed by term first and cash down second. The typed cash down is column 0, so
  // the column for the loan's own term, 60 months in row 3, repeats the loan's payment.
  EXPECT_EQ(f.grid_down[0], dollars(1000));
  EXPECT_EQ(f.grid_down[2], dollars(3000));
  EXPECT_EQ(f.grid[3][0], dollars(386, 66));  // 60 months on 20,000.00
  EXPECT_EQ(f.grid[3][0], f.loan.payment);
  EXPECT_EQ(f.grid[0][2], loan_payment(dollars(18000), 6000, 24));
  // 20,000 down still finances 1,000.00, and the next step of 1,000.00 brings it to exactly zero,
  // which already counts as nothing financed.
  in.down = dollars(20000);
  compute_deal(in, f);
  EXPECT_GT(f.grid[4][0], 0);
  EXPECT_EQ(f.grid[4][1], kNothingFinanced);  // 21,000 down: nothing financed
}

TEST(Lease, HandWorkedCases) {
  struct Case {
    const char* what;
    DealInputs in;
    cents_t gross, adjusted, residual, depreciation, rent, base, tax, monthly, due;
  };
  // Over the default 36 months, depreciation is (30,000 - 18,000) / 36 = 333.33. The rent is the
  // sum of both values, not their difference, times the money factor: 48,000 x 0.001250 = 60.00.
  DealInputs worked = sale(dollars(30000));
  worked.residual_as_percent = false;
  worked.residual = dollars(18000);
  worked.money_factor = 1250;
  // The residual is 55% of the 32,000 list total, not of the price: 17,600. Tax up front joins the
  // gross cost, 30,000 + 595 + 1,800 = 32,395, and the 2,000 down brings it to 30,395.
  DealInputs upfront = sale(dollars(30000));
  upfront.list_total = dollars(32000);
  upfront.acq_fee = dollars(595);
  upfront.down = dollars(2000);
  upfront.tax_rate = 6000;
  upfront.tax_upfront = true;
  upfront.residual_percent = 55000;
  upfront.money_factor = 1250;
  // Without tax in the gross cost, the base payment is 305.42 + 57.74 = 363.16, and 6% of that
  // adds 21.79 to each month. Due at signing are the first payment and the 2,000.00 down.
  DealInputs monthly = upfront;
  monthly.tax_upfront = false;
  DealInputs by_apr = monthly;
  // A money factor is the yearly percentage divided by 2,400: 3.000 / 2,400 = 0.001250. This lease
  // must therefore match the one before it in every figure, and both forms of the rate are filled
  // in whichever was typed.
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
    EXPECT_EQ(l.total_depreciation + l.total_rent_charge, l.base_payment * 36) << c.what;
    EXPECT_EQ(l.money_factor, 1250) << c.what;
    EXPECT_EQ(l.lease_apr, 3000) << c.what;
  }
}

// A lease that would need negative payments is named, not worked out.
TEST(Lease, ImpossibleLeasesAreNamed) {
  DealInputs rebate = sale(dollars(9965));
  rebate.rebate = dollars(30000);
  DealInputs down = sale(dollars(20000));
  down.down = dollars(5000);
  down.residual_percent = 80000;
  // This residual is also above the adjusted cost of 1,000.00, so the expected problem fixes the
  // order too: a residual over the list total is named first.
  DealInputs over_list = sale(dollars(1000));
  over_list.residual_as_percent = false;
  over_list.residual = dollars(30000000);
  // A residual equal to both the list total and the adjusted cost is still a lease, one with no
  // depreciation.
  DealInputs at_list = sale(dollars(1000));
  at_list.residual_as_percent = false;
  at_list.residual = dollars(1000);
  struct Case {
    DealInputs in;
    LeaseProblem problem;
    const char* note;
  } cases[] = {
      {rebate, LeaseProblem::AdjustedBelowZero,
       "No lease: the capitalised cost reduction 30,000.00 (cash down, trade-in equity and rebate) is more "
       "than the gross capitalised cost 9,965.00"},
      {down, LeaseProblem::AdjustedBelowResidual,
       "No lease: the adjusted capitalised cost 15,000.00 is below the residual value 16,000.00 (lower the "
       "cash down, trade-in equity or rebate, or the residual)"},
      {over_list, LeaseProblem::ResidualOverList,
       "No lease: the residual value 30,000,000.00 is more than the list total 1,000.00"},
      {at_list, LeaseProblem::None, ""},
  };
  for (const Case& c : cases) {
    DealFigures f;
    compute_deal(c.in, f);
    EXPECT_EQ(f.lease.problem, c.problem) << c.note;
    EXPECT_EQ(lease_problem_note(c.in, f.lease), c.note);
    EXPECT_GE(f.lease.monthly_payment, 0) << c.note;
    EXPECT_GE(f.lease.depreciation, 0) << c.note;
  }
  // The residual's percentage of the list total does not wrap past 21,474,836.48.
  DealFigures f;
  compute_deal(over_list, f);
  // 30,000,000 is 30,000 times the list total of 1,000, which makes 3,000,000,000 thousandths of a
  // percent and is beyond a signed 32-bit integer.
  EXPECT_EQ(f.lease.residual_percent, 3000000000);  // 3,000,000.000%
  EXPECT_EQ(deal_inputs_problem(over_list),
            "30,000,000.00 is more than the list total 1,000.00");
  EXPECT_EQ(deal_inputs_problem(at_list), std::nullopt);
}

// At a money factor of 0 there is no rent, and the disclosed totals add up
// to the base payments however the monthly depreciation was rounded.
TEST(Lease, TotalsAddUp) {
  for (cents_t price : {dollars(20000), dollars(30000), dollars(12345, 67)})
    for (int32_t mf : {0, 1, 1250, kMaxMoneyFactor}) {
      DealInputs in = sale(price);
      in.money_factor = mf;
      DealFigures f;
      compute_deal(in, f);
      const LeaseFigures& l = f.lease;
      if (mf == 0) {
        EXPECT_EQ(l.rent_charge, 0) << price;
        EXPECT_EQ(l.total_rent_charge, 0) << price;
      }
      // The total is the rounded monthly depreciation times 36, not the unrounded difference of
      // cost and residual. The disclosed totals thus match what is really paid.
      EXPECT_EQ(l.total_depreciation, l.depreciation * 36);
      EXPECT_EQ(l.total_depreciation + l.total_rent_charge, l.total_base_payments) << price << " " << mf;
    }
  // An APR of 100% shows as the largest money factor, which is taken back.
  DealInputs in = sale(dollars(1000));
  in.rate_as_money_factor = false;
  in.lease_apr = kMaxRate;
  DealFigures f;
  compute_deal(in, f);
  // 100 / 2,400 does not come out even in six decimals, so the limit must equal what the
  // conversion gives. Otherwise the program would show a factor that it refuses when typed back,
  // which the next checks rule out.
  EXPECT_EQ(f.lease.money_factor, kMaxMoneyFactor);
  int32_t typed = 0;
  EXPECT_EQ(parse_money_factor(format_money_factor(f.lease.money_factor), typed), std::nullopt);
  EXPECT_NE(parse_money_factor(format_money_factor(kMaxMoneyFactor + 1), typed), std::nullopt);
}

// One month is "1 month", in the loan's heading and the lease's.
TEST(DealText, OneMonth) {
  DealInputs in = sale(dollars(1000));
  in.term = 1;
  in.lease_term = 1;
  const std::string sheet = worksheet_of(in);
  EXPECT_NE(sheet.find("LOAN  0.000% APR, 1 month\n"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("LEASE  1 month, "), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("1 payment\n"), std::string::npos) << sheet;
  EXPECT_EQ(count_of(2, "month"), "2 months");
}

// Sums past a billion keep the printed worksheet's columns: figures end in
// column 53, the grid's and the schedule's columns widen together.
TEST(DealText, WideFiguresKeepTheColumns) {
  // Five fields at 99,999,999.99 and 100% tax on the three taxable ones add up to 799,999,999.92
  // financed, as there is no trade-in value to set against the payoff.
  DealInputs in = sale(kMaxDealCents);
  in.add_ons = in.doc_fee = in.fees = in.payoff = kMaxDealCents;
  in.tax_rate = kMaxRate;
  in.trade_reduces_tax = false;
  in.apr = kMaxRate;
  in.term = 96;
  const std::string sheet = worksheet_of(in);
  for (const char* label :
       {"    Amount financed ", "    Total of payments ", "    Finance charge (total interest) "}) {
    size_t at = sheet.find(label);
    ASSERT_NE(at, std::string::npos) << label;
    // Each label starts with its line's indent, so the distance from there to the line break is
    // the full width of the line.
    EXPECT_EQ(sheet.find('\n', at) - at, 53u) << sheet.substr(at, sheet.find('\n', at) - at);
  }
  EXPECT_NE(sheet.find("              0.00 78,105,788.04 70,625,099.18 "), std::string::npos) << sheet;
  DealFigures f;
  compute_deal(in, f);
  const std::string schedule = written([&](FILE* out) { write_schedule(out, f.schedule); });
  // The line breaks at both ends pin the whole row, its leading blanks included. It also adds up:
  // 5,130,571.70 interest and 61,566,860.35 principal make the last payment of 66,697,432.05.
  EXPECT_NE(schedule.find("\n     96  66,697,432.05   5,130,571.70  61,566,860.35           0.00\n"),
            std::string::npos)
      << schedule;
}

TEST(DealText, Formats) {
  EXPECT_EQ(format_cents(0), "0.00");
  EXPECT_EQ(format_cents(5), "0.05");
  EXPECT_EQ(format_cents(123456789), "1,234,567.89");
  EXPECT_EQ(format_cents(-100000), "-1,000.00");
  EXPECT_EQ(format_rate(6250), "6.250");
  EXPECT_EQ(format_money_factor(1250), "0.001250");
}

TEST(DealText, ParsingTypedValues) {
  // The refused texts have too many decimals for the field, lie outside its range, or aren't
  // numbers. 100000000 is a single cent above the largest amount, and a money factor of 0.05 is
  // above the one that 100% gives.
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
    // The parser returns a problem text or nothing, so an empty result means the value was taken.
    // Each case starts from fresh inputs, so no earlier value can pass for a parsed one.
    Problem bad = parse_deal_field(in, *field, c.text);
    EXPECT_EQ(!bad, c.ok) << c.field << " '" << c.text << "': " << bad.value_or("");
    if (c.ok) {
      EXPECT_EQ(deal_field_text(in, *field), c.shown) << c.field;
    }
  }
}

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
  // Only the form in use is written, the residual as an amount and not as a percentage. The name
  // of the line is then what tells the reader which of the two was chosen.
  EXPECT_NE(text.find("residual=15000.00\n"), std::string::npos);
  EXPECT_EQ(text.find("residual-percent="), std::string::npos);
  DealInputs back;
  ASSERT_EQ(deal_inputs_from_text(text, back), std::nullopt);
  EXPECT_EQ(deal_inputs_text(back), text);
  // Equal texts alone would not reveal a field that the text leaves out, since it would be absent
  // from both. Comparing worked-out payments catches one that affects them.
  DealFigures a, b;
  compute_deal(in, a);
  compute_deal(back, b);
  EXPECT_EQ(a.lease.monthly_payment, b.lease.monthly_payment);
  EXPECT_EQ(a.loan.payment, b.loan.payment);
  // An unknown name is reported as such, while a bad value is reported with the field's name in
  // front of the parser's own message.
  EXPECT_EQ(deal_inputs_from_text("colour=red\n", back), "not a worksheet field: colour");
  EXPECT_EQ(deal_inputs_from_text("term=0\n", back), "term: at least 1 month");
}

}  // namespace
}  // namespace pricedesk
