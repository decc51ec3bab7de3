// serve against hostile clients, the long form of the test's: the server
// program with four workers (caps of 4 x 512 connections a client), floods
// of slow-header, slow-body and idle connections above those caps for
// twenty seconds while eight healthy clients keep asking, then a chunked
// body and a header flood far over the limits sent to each worker in
// turn.  Goals: every healthy request answered, p99 under 100 ms, and no
// worker's peak memory 64 MiB above its idle size.  Exits 1 on a miss.
//   bench_serve_hostile BUILD_DIR DATA_DIR [SECONDS]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serve_spawn.h"
#include "tools/hostile_clients.h"

using namespace pricedesk::test;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_serve_hostile BUILD_DIR DATA_DIR [SECONDS]\n");
    return 2;
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  const std::string build = argv[1], data = argv[2];
  pricedesk::bench::SpawnedServer server(
      {build + "/pricedesk-data-serve", data, "--listen", "127.0.0.1:0", "--workers", "4"});
  if (!server.port()) {
    std::fprintf(stderr, "bench_serve_hostile: the server did not start\n");
    return 2;
  }
  HostileLoad load;
  load.slow_header = 400;
  load.slow_body = 400;
  load.idle = 2400;
  load.healthy_clients = 8;
  load.duration = std::chrono::seconds(argc > 3 ? std::atoi(argv[3]) : 20);
  load.healthy_request = post("/v1/quote", R"({"make_file":1,"make":"TOLLAND","model":"Corsa","style":"C4D"})");
  if (files.rlim_cur < 4000) std::printf("descriptors limited to %ld: the floods are smaller than asked\n",
                                         static_cast<long>(files.rlim_cur));
  HostileResult r = run_hostile(server.port(), load);
  std::printf("floods: %d slow-header, %d slow-body, %d idle connections for %ld s, %ld closed by the server and opened again\n",
              load.slow_header, load.slow_body, load.idle, static_cast<long>(load.duration.count() / 1000), r.reopened);
  std::printf("healthy: %ld requests on new connections, %ld failed, p99 %.2f ms\n", r.healthy, r.failed, r.p99_ms);
  bool met = r.failed == 0 && r.p99_ms < 100.0 && r.reopened > 0;
  std::vector<std::string> workers = server.children();
  std::vector<long> idle;
  for (const std::string& pid : workers) {
    reset_peak(pid);
    idle.push_back(status_kib("VmRSS:", pid));
  }
  // Each worker takes some of these connections; enough of them for all.
  int refused = 0, tries = static_cast<int>(workers.size()) * 3;
  for (int i = 0; i < tries; ++i) {
    auto [body, header] = oversized_statuses(server.port());
    refused += body == 413 && header == 431;
  }
  std::printf("oversized: %d of %d chunked bodies of 100 MB and header floods refused 413 / 431\n", refused, tries);
  met &= refused == tries;
  for (size_t i = 0; i < workers.size(); ++i) {
    long above = status_kib("VmHWM:", workers[i]) - idle[i];
    std::printf("worker %s: idle %ld KiB, peak %ld KiB above it\n", workers[i].c_str(), idle[i], above);
    met &= above < 64 * 1024;
  }
  std::printf("%s\n", met ? "goals met" : "a goal MISSED");
  return met ? 0 : 1;
}
