// The deal worksheet's full recomputation, as every change on the worksheet
// screen runs it: taxes, the 60-month payment and its schedule, the APR
// worked back from the schedule, the 15 payments of the grid and the lease.
//   bench_deal                 prints the figures, min and median of nine batches
#include <cstdio>

#include "loan/deal.h"
#include "timing.h"

using namespace pricedesk;

namespace {

volatile int64_t sink;

// The time of one recomputation over nine batches.
bench::Spread recomputation_micros(const DealInputs& in, int calls) {
  DealFigures f;
  return bench::micros_spread(
      [&] {
        compute_deal(in, f);
        sink = f.loan.payment + f.lease.monthly_payment;
      },
      calls, 9);
}

DealInputs typical_deal(millipct_t apr, int32_t term) {
  DealInputs in;
  in.price = 2'895'000;
  in.list_total = 3'120'000;
  in.add_ons = 79'500;
  in.doc_fee = 19'900;
  in.fees = 42'500;
  in.trade = 650'000;
  in.payoff = 810'000;
  in.rebate = 150'000;
  in.down = 200'000;
  in.tax_rate = 6'250;
  in.apr = apr;
  in.term = term;
  in.residual_percent = 54'000;
  in.money_factor = 1'250;
  in.acq_fee = 59'500;
  return in;
}

}  // namespace

int main() {
  struct Case {
    const char* what;
    millipct_t apr;
    int32_t term;
  } cases[] = {{"60 months at 6.9%", 6'900, 60},
               {"60 months at 0%", 0, 60},
               {"96 months at 29.99%", 29'990, 96}};
  constexpr double kGoalMicros = 50;
  std::printf("full recomputation of the worksheet (schedule, APR check, grid of 15, lease):\n");
  int status = 0;
  for (const Case& c : cases) {
    bench::Spread t = recomputation_micros(typical_deal(c.apr, c.term), 2000);
    // Judged on the least time, the least a shared machine adds to it.
    bool met = t.min < kGoalMicros;
    std::printf("  %-22s %6.2f / %6.2f us min / median   (goal < %.0f us)  %s\n", c.what, t.min,
                t.median, kGoalMicros, met ? "met" : "MISSED");
    if (!met) status = 1;
  }
  return status;
}
