// Reasons and repairs on every bundled model: the reasons of every record
// of a build, and three repairs for each record a build cannot take, beside
// one full recomputation of the same build (redoopt) in the same run.
// Goals: all reasons of a build under 50 us; three repairs under 1 ms for
// every record of every bundled model.  The worst case is named.
//   bench_explain DATA_DIR
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "timing.h"
#include "lib/quote_engine.h"
#include "lib/session.h"
#include "pricebook/pricebook.h"
#include "selection/explain.h"
#include "selection/optionrules.h"
#include "selection/repairs.h"

using namespace pricedesk;
using namespace pricedesk::bench;

namespace {

constexpr double kReasonsGoal = 50;   // us, every record of a build
constexpr double kRepairsGoal = 1000; // us, three repairs for one record

struct Worst {
  double micros = 0;
  std::string what;
};

// A build of style s: as chosen, or with the first few options that take.
std::vector<BuildAction> build_steps(const PricingEngine& engine, int16_t s, int wanted) {
  const bigbuf& loaded = engine.as_loaded();
  std::vector<BuildAction> steps;
  for (int16_t i = loaded.stylecnt; i < records_in_use(loaded) && static_cast<int>(steps.size()) < wanted; i += 7) {
    WhatIfBuilds room(engine, s, steps);
    if (!is_selectable(room.build().options[i].stat)) continue;
    BuildAction a;
    a.kind = 'A';
    std::snprintf(a.code, sizeof a.code, "%.7s", loaded.options[i].id);
    a.ref = loaded.options[i].ref;
    std::vector<BuildAction> trial = steps;
    trial.push_back(a);
    WhatIfBuilds after(engine, s, trial);
    if (after.build().options[i].stat == status::kSelected) steps = trial;
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_explain DATA_DIR\n");
    return 2;
  }
  if (tools::enter_data_dir(argv[1])) return 2;
  tools::start_headless();
  tools::QuoteEngine engine;
  if (engine.open()) return 2;
  const int rounds = rounds_wanted();
  Worst reasons_worst, repairs_worst;
  std::unique_ptr<PricingEngine> hardest_book;
  int16_t hardest_style = 0, hardest_record = -1;
  std::vector<BuildAction> hardest_steps;
  std::string hardest_name;
  long records = 0;
  engine.each_model([&](const tools::ListedModel& m) {
    if (!m.loaded) return;
    const PricingEngine& model = engine.engine();
    const bigbuf* loaded = &model.as_loaded();
    for (int16_t s = 0; s < loaded->stylecnt; ++s)
      for (int wanted : {0, 4}) {
        const std::vector<BuildAction> steps = build_steps(model, s, wanted);
        WhatIfBuilds room(model, s, steps);
        const std::string where = m.model + " " + record_code(loaded->options[s]) +
                                  (steps.empty() ? " as chosen" : " with " + std::to_string(steps.size()) + " options");
        double t = spread_of(micros_per_call_each(
                                 [&] {
                                   for (const Reason& r : build_reasons(room.build(), *loaded, steps))
                                     (void)reason_words(r, room.build(), false);
                                 },
                                 1, 5))
                       .min;
        if (t > reasons_worst.micros) reasons_worst = {t, where};
        for (int16_t i = loaded->stylecnt; i < records_in_use(*loaded); ++i) {
          char stat = room.build().options[i].stat;
          if (is_present(stat) || stat == status::kDestination) continue;
          ++records;
          // The least of three, so that a moment the machine was busy does
          // not name the wrong record.
          double r = spread_of(micros_per_call_each(
                                   [&] {
                                     WhatIfBuilds search(model, s, steps);
                                     (void)find_repairs(search, i, 3);
                                   },
                                   1, 3))
                         .min;
          if (r > repairs_worst.micros) {
            repairs_worst = {r, where + ", " + record_code(loaded->options[i])};
            hardest_book = std::make_unique<PricingEngine>(model);
            hardest_style = s;
            hardest_record = i;
            hardest_steps = steps;
          }
        }
      }
  });
  if (!hardest_book) return 2;
  // The hardest case again over rounds, beside the same build's redoopt.
  const PricingEngine& hardest = *hardest_book;
  const bigbuf& loaded = hardest.as_loaded();
  auto room_owner = std::make_unique<WhatIfBuilds>(hardest, hardest_style, hardest_steps);
  WhatIfBuilds& room = *room_owner;
  std::vector<double> reasons = micros_per_call_each(
      [&] {
        for (const Reason& r : build_reasons(room.build(), loaded, hardest_steps)) (void)reason_words(r, room.build(), false);
      },
      20, rounds);
  std::vector<double> repairs = micros_per_call_each(
      [&] {
        WhatIfBuilds search(hardest, hardest_style, hardest_steps);
        (void)find_repairs(search, hardest_record, 3);
      },
      5, rounds);
  // The recomputation on a copy holding the same build.
  PricingEngine recomputed(hardest);
  recomputed.try_build(hardest_style, hardest_steps);
  std::vector<double> recompute =
      micros_per_call_each([&] { redoopt(*recomputed.book().base); }, 200, rounds);
  long builds = 0;
  {
    WhatIfBuilds search(hardest, hardest_style, hardest_steps);
    RepairAnswer a = find_repairs(search, hardest_record, 3);
    builds = search.builds();
    std::printf("hardest search: %zu repairs, %ld what-if builds priced\n", a.repairs.size(), builds);
  }
  Report report;
  report.figure("reasons of every record of the hardest build (" + repairs_worst.what + ")", "us", reasons,
                "one redoopt of the build, from a copy of its book", recompute);
  report.figure("three repairs for its hardest record", "us", repairs, "one redoopt of the build, from a copy of its book", recompute);
  Spread rs = spread_of(reasons), ps = spread_of(repairs);
  int status = report.finish();
  std::printf("records searched: %ld over every style of every bundled model, as chosen and with options\n",
              records);
  std::printf("worst reasons of a build (least of 5): %.1f us (%s)   goal < %.0f us  %s\n", reasons_worst.micros,
              reasons_worst.what.c_str(), kReasonsGoal, reasons_worst.micros < kReasonsGoal ? "met" : "MISSED");
  std::printf("worst three repairs (least of 3): %.1f us (%s); over rounds min %.1f median %.1f us   goal < %.0f us  %s\n",
              repairs_worst.micros, repairs_worst.what.c_str(), ps.min, ps.median, kRepairsGoal,
              ps.min < kRepairsGoal ? "met" : "MISSED");
  std::printf("reasons of that build over rounds: min %.1f median %.1f us\n", rs.min, rs.median);
  if (ps.min >= kRepairsGoal || reasons_worst.micros >= kReasonsGoal) status = 1;
  room_owner.reset();
  engine.close();
  tools::stop_headless();
  return status;
}
