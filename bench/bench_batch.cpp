// The batch against separate processes: 10,000 quote requests over the
// bundled catalogue, answered by one `quote --batch` and by one `quote`
// process each; and the batch's cost a request on a catalogue 16 times the
// bundled one (the scaled catalogue generator's) against the bundled one,
// judged with 16 times the requests, so that each style is asked for as
// often as on the bundled catalogue and a model's first reading weighs on
// a request alike on both; the same 10,000 requests at 16x are shown too.
//   bench_batch TOOL DATA_DIR [COUNT]      (rounds: PRICEDESK_BENCH_ROUNDS)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "measure.h"
#include "scaled_catalogue.h"
#include "lib/quote_engine.h"
#include "lib/session.h"
#include "lib/vehicle_json.h"

extern char** environ;

using namespace pricedesk::tools;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs argv with stdin and stdout redirected; returns its exit status.
int run(const std::vector<std::string>& args, const char* in, const char* out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, in, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&files);
  return status;
}

// Every style of every model of the catalogue in dir in turn, as a website
// pricing the catalogue would, count requests in all, written one a line
// to file; false when the catalogue cannot be read.
bool write_requests(const std::string& dir, size_t count, const std::string& file, size_t& models,
                    std::vector<QuoteRequest>& requests) {
  if (pricedesk::Problem why = enter_data_dir(dir)) {
    std::fprintf(stderr, "%s\n", why->c_str());
    return false;
  }
  start_headless();
  std::vector<ListedModel> listed;
  {
    QuoteEngine engine;
    listed = engine.listing();
  }
  stop_headless();
  models = listed.size();
  requests.clear();
  while (requests.size() < count) {
    for (const ListedModel& m : listed)
      for (const std::string& style : m.styles) {
        if (requests.size() == count) break;
        QuoteRequest q;
        q.make_file = m.make_file;
        q.make = m.make;
        q.model = m.model;
        q.style = style;
        q.json = true;
        requests.push_back(q);
      }
  }
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  for (const QuoteRequest& q : requests) {
    Json r = request_json(q);
    r.erase("format");
    write_json_line(r, f);
  }
  std::fclose(f);
  return true;
}

// Runs the batch once over the requests in `in`, its answers kept in
// `answers`, and counts the answers that priced their request; the timed
// runs throw their answers away, so this is what shows that they priced.
size_t priced_answers(const std::string& tool, const std::string& folder, const std::string& in,
                      const std::string& answers) {
  std::remove(answers.c_str());
  run({tool, "quote", folder, "--batch"}, in.c_str(), answers.c_str());
  std::ifstream file(answers);
  size_t priced = 0;
  for (std::string line; std::getline(file, line);)
    if (line.find("},\"status\":0,") != std::string::npos) ++priced;
  std::remove(answers.c_str());
  return priced;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_batch TOOL DATA_DIR [COUNT]\n");
    return 2;
  }
  const std::string tool = argv[1], data = argv[2];
  const size_t count = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000;
  const int rounds = pricedesk::bench::rounds_wanted(5);
  // Everything in a folder of its own, so that two runs at once do not
  // share request files; PRICEDESK_BENCH_KEEP=1 keeps it for profiling.
  char work[] = "/tmp/pricedesk-bench-batch-XXXXXX";
  if (!mkdtemp(work)) return 2;
  const std::string dir = work;
  const std::string requests_file = dir + "/requests.jsonl";
  const std::string scaled_requests = dir + "/requests-16x.jsonl";
  const std::string scaled_few_requests = dir + "/requests-16x-few.jsonl";
  // The answers are thrown away: at 16 times the requests they come to
  // some 2.4 GB, and writing them to a file on disk timed the kernel's
  // write-back, which grew with the file, more than the batch.
  const std::string answers = "/dev/null";
  const std::string scaled_dir = dir + "/16x";
  constexpr int kScale = 16;
  const size_t scaled_count = count * kScale;
  size_t models = 0, scaled_models = 0;
  const auto give_up = [&dir] {
    std::filesystem::remove_all(dir);
    return 2;
  };
  std::filesystem::create_directory(scaled_dir);
  try {
    pricedesk::bench::write_scaled_catalogue(data, scaled_dir, kScale);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_batch: %s\n", e.what());
    return give_up();
  }
  std::vector<QuoteRequest> requests;
  if (!write_requests(scaled_dir, count, scaled_few_requests, scaled_models, requests) ||
      !write_requests(scaled_dir, scaled_count, scaled_requests, scaled_models, requests) ||
      !write_requests(data, count, requests_file, models, requests))
    return give_up();
  for (const auto& [folder, in] : {std::pair{data, requests_file}, std::pair{scaled_dir, scaled_few_requests}})
    if (size_t priced = priced_answers(tool, folder, in, dir + "/answers.jsonl"); priced != count) {
      std::fprintf(stderr, "bench_batch: %zu of %zu requests priced in %s\n", priced, count, folder.c_str());
      return give_up();
    }
  // Rounds of both, min and median: the machine is shared and one round
  // alone carries the noise of other builds.
  std::vector<double> batch, separate, scaled_batch, scaled_few_batch;
  const auto time_batch = [&](const std::string& folder, const std::string& in, std::vector<double>& seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    run({tool, "quote", folder, "--batch"}, in.c_str(), answers.c_str());
    seconds.push_back(seconds_since(t0));
  };
  for (int round = 0; round < rounds; ++round) {
    time_batch(data, requests_file, batch);
    time_batch(scaled_dir, scaled_requests, scaled_batch);
    time_batch(scaled_dir, scaled_few_requests, scaled_few_batch);
    const auto t0 = std::chrono::steady_clock::now();
    for (const QuoteRequest& q : requests)
      run({tool, "quote", data, "--make-file", std::to_string(q.make_file), "--make", q.make, "--model",
           q.model, "--style", q.style, "--json"},
          "/dev/null", answers.c_str());
    separate.push_back(seconds_since(t0));
  }
  if (!std::getenv("PRICEDESK_BENCH_KEEP")) std::filesystem::remove_all(dir);
  std::printf("requests           %zu (%zu models; %zu models and %zu requests at 16x), %d rounds\n",
              requests.size(), models, scaled_models, scaled_count, rounds);
  const auto per_request = [](std::vector<double> seconds, size_t requests_made) {
    for (double& s : seconds) s *= 1e6 / static_cast<double>(requests_made);
    return seconds;
  };
  // The goal of 50 times as fast, as a figure of ours against a reference.
  pricedesk::bench::Report report;
  report.figure("a request in one quote --batch", "us", per_request(batch, count), "one quote --json process a request",
                per_request(separate, count), 1.0 / 50);
  const pricedesk::bench::Spread ours = pricedesk::bench::spread_of(batch),
                                 ref = pricedesk::bench::spread_of(separate);
  std::printf("  the batch is min/min %.0fx, median/median %.0fx as fast (goal: 50x)\n", ref.min / ours.min,
              ref.median / ours.median);
  report.figure("a request in one quote --batch, catalogue 16x the bundled one and 16x the requests", "us",
                per_request(scaled_batch, scaled_count), "the same on the bundled catalogue",
                per_request(batch, count), 1.3);
  report.figure("a request in one quote --batch, catalogue 16x the bundled one, the same requests", "us",
                per_request(scaled_few_batch, count), "the same on the bundled catalogue",
                per_request(batch, count));
  return report.finish();
}
