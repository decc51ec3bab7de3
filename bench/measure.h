// What every benchmark reports: a figure of ours and its reference, each
// taken over the same rounds of one run, as min and median, their ratios,
// and whether the goal is met.  A goal is judged on the ratio of the
// minimums (the least noise a shared machine adds); the medians are shown
// beside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pricedesk::bench {

struct Spread {
  double min = 0, median = 0;
};

inline Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median};
}

// Rounds from PRICEDESK_BENCH_ROUNDS, at least five.
inline int rounds_wanted(int fallback = 7) {
  const char* env = std::getenv("PRICEDESK_BENCH_ROUNDS");
  int n = env ? std::atoi(env) : fallback;
  return std::max(n, 5);
}

class Report {
 public:
  // goal <= 0: shown without a goal.
  void figure(const std::string& what, const char* unit, const std::vector<double>& ours,
              const std::string& reference, const std::vector<double>& ref, double goal = 0) {
    Spread o = spread_of(ours), r = spread_of(ref);
    double by_min = ratio(o.min, r.min), by_median = ratio(o.median, r.median);
    bool met = by_min <= goal;
    std::printf("%s\n  %-10s min %10.1f  median %10.1f %s\n  %-10.10s min %10.1f  median %10.1f %s"
                "  (%s)\n  ratio      min %9.2fx  median %9.2fx",
                what.c_str(), "ours", o.min, o.median, unit, "reference", r.min, r.median, unit,
                reference.c_str(), by_min, by_median);
    if (goal > 0) {
      std::printf("   goal <= %gx  %s", goal, met ? "met" : "MISSED");
      if (!met) missed_.push_back(what);
    }
    std::printf("\n");
  }
  int finish() const {
    for (const auto& m : missed_) std::printf("MISSED: %s\n", m.c_str());
    return missed_.empty() ? 0 : 1;
  }

 private:
  // Nothing against nothing is even; something against nothing is not.
  static double ratio(double ours, double ref) {
    if (ref > 0) return ours / ref;
    return ours > 0 ? HUGE_VAL : 1;
  }
  std::vector<std::string> missed_;
};

}  // namespace pricedesk::bench
