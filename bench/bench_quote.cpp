// One `pricedesk-data quote` call, start to end, against a process that does
// nothing (/bin/true) and a C++ hello world linked the same way as ours:
//   bench_quote PRICEDESK-DATA HELLO DATA-FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "measure.h"
#include "child_run.h"

namespace {

struct Cost {
  double wall = 0, cpu = 0;  // microseconds; cpu: user + system of the child
};

// Runs the command with its output thrown away; false when it failed.
bool run_once(const std::vector<std::string>& argv, Cost& cost) {
  const pricedesk::bench::ChildRun run = pricedesk::bench::run_discarding_output(argv);
  const rusage& ru = run.usage;
  cost.wall += run.wall_us;
  cost.cpu += 1e6 * static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
  return run.ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_quote PRICEDESK-DATA HELLO DATA-FOLDER\n");
    return 2;
  }
  const std::vector<std::string> quote = {argv[1], "quote", argv[3], "--make-file", "1",
                                          "--make", "YARROW TRUCKS", "--model", "Fieldhand Pickup",
                                          "--style", "F1R", "--select", "PKG1", "--form", "2"};
  const std::vector<std::string> nothing = {"/bin/true"}, hello = {argv[2]};
  // The three take turns call by call, so that a busy machine weighs on
  // each alike.
  const std::vector<const std::vector<std::string>*> commands = {&quote, &nothing, &hello};
  const int rounds = pricedesk::bench::rounds_wanted(9), calls = 40;
  std::vector<double> wall[3], cpu[3];
  for (int r = 0; r < rounds; ++r) {
    Cost cost[3];
    for (int i = 0; i < calls; ++i)
      for (size_t c = 0; c < commands.size(); ++c)
        if (!run_once(*commands[c], cost[c])) {
          std::fprintf(stderr, "bench_quote: %s failed\n", (*commands[c])[0].c_str());
          return 2;
        }
    for (size_t c = 0; c < commands.size(); ++c) {
      wall[c].push_back(cost[c].wall / calls);
      cpu[c].push_back(cost[c].cpu / calls);
    }
  }
  pricedesk::bench::Report report;
  const std::string what = "quote of the largest bundled model (Yarrow Fieldhand, F8 summary), per call";
  report.figure(what + ", wall time", "us", wall[0], "/bin/true", wall[1], 1.5);
  report.figure(what + ", wall time", "us", wall[0], "C++ hello world linked like ours", wall[2]);
  report.figure(what + ", CPU time of the process", "us", cpu[0], "/bin/true", cpu[1]);
  report.figure(what + ", CPU time of the process", "us", cpu[0], "C++ hello world linked like ours", cpu[2]);
  return report.finish();
}
