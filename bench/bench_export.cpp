// export --json on catalogues 1, 4 and 16 times the bundled one (made by
// the scaled catalogue generator): its peak memory must stay flat as the
// catalogue grows, since it writes each model as it reads it.
//   bench_export PRICEDESK-DATA DATA-FOLDER      (rounds: PRICEDESK_BENCH_ROUNDS)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "measure.h"
#include "scaled_catalogue.h"
#include "child_run.h"

namespace {

// The peak resident memory (kB) of one run of the command, its output
// thrown away; negative when it failed.
double peak_kb(const std::vector<std::string>& argv) {
  const pricedesk::bench::ChildRun run = pricedesk::bench::run_discarding_output(argv);
  return run.ok ? static_cast<double>(run.usage.ru_maxrss) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_export PRICEDESK-DATA DATA-FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string tool = argv[1], data = fs::absolute(argv[2]).string();
  char tmpl[] = "/tmp/pricedesk-bench-export-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const int scales[] = {1, 4, 16};
  std::vector<std::string> folders;
  try {
    for (int copies : scales) {
      folders.push_back(std::string(tmpl) + "/x" + std::to_string(copies));
      fs::create_directory(folders.back());
      pricedesk::bench::write_scaled_catalogue(data, folders.back(), copies);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_export: %s\n", e.what());
    return 2;
  }
  // The scales take turns, so that a busy machine weighs on each alike.
  const int rounds = pricedesk::bench::rounds_wanted(5);
  std::vector<std::vector<double>> peaks(folders.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t s = 0; s < folders.size(); ++s) {
      double kb = peak_kb({tool, "export", folders[s], "--json"});
      if (kb < 0) {
        std::fprintf(stderr, "bench_export: export of %s failed\n", folders[s].c_str());
        return 2;
      }
      peaks[s].push_back(kb);
    }
  fs::remove_all(tmpl);
  pricedesk::bench::Report report;
  report.figure("export --json peak memory, 4x the bundled catalogue", "kB", peaks[1], "the same at 1x",
                peaks[0]);
  report.figure("export --json peak memory, 16x the bundled catalogue", "kB", peaks[2], "the same at 1x",
                peaks[0], 1.5);
  return report.finish();
}
