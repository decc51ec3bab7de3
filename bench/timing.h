// The benchmarks' clock: the time of one call in each of several batches,
// and their least and median, in microseconds.
#pragma once

#include <chrono>
#include <vector>

#include "measure.h"

namespace pricedesk::bench {

template <class F>
std::vector<double> micros_per_call_each(F&& f, int calls, int batches) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> t;
  for (int b = 0; b < batches; ++b) {
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i) f();
    std::chrono::duration<double, std::micro> d = Clock::now() - start;
    t.push_back(d.count() / calls);
  }
  return t;
}

// The least and the median time of one call over the batches.
template <class F>
Spread micros_spread(F&& f, int calls, int batches = 7) {
  return spread_of(micros_per_call_each(f, calls, batches));
}

}  // namespace pricedesk::bench
