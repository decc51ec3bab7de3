// The benchmarks' clock: the time of one call in each of several batches,
// their least and median, or the median alone, in microseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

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
struct Spread {
  double min;
  double median;
};

template <class F>
Spread micros_spread(F&& f, int calls, int batches = 7) {
  std::vector<double> t = micros_per_call_each(f, calls, batches);
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

template <class F>
double micros_per_call(F&& f, int calls, int batches = 7) {
  std::vector<double> t = micros_per_call_each(f, calls, batches);
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace pricedesk::bench
