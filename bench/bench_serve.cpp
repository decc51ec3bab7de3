// serve under load on loopback, beside its references in the same run: a
// minimal Boost.Beast server with as many worker processes that answers
// every request with a fixed body of the same size (the floor), and one
// `quote --batch` process on the same requests (one engine on one thread).
// At 1, 8 and 64 clients, each on one kept-alive connection (a connection
// the server closes is opened again and counted), every request a quote
// of the next bundled style, over PRICEDESK_BENCH_ROUNDS rounds (at least
// five).  Exits 1 when a goal is missed.
//   bench_serve BUILD_DIR DATA_DIR [REQUESTS_PER_LEVEL] [SECONDS_PER_LEVEL]
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "measure.h"
#include "serve_spawn.h"
#include "tools/wire_client.h"

using pricedesk::bench::SpawnedServer;
using pricedesk::test::WireClient;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::string> request_bodies(int port) {
  WireClient client(port);
  client.send(pricedesk::test::request("GET", "/v1/catalogue"));
  nlohmann::json doc = nlohmann::json::parse(client.read().body, nullptr, false);
  std::vector<std::string> bodies;
  if (doc.is_discarded()) return bodies;
  for (const auto& file : doc["make_files"])
    for (const auto& make : file["makes"])
      for (const auto& model : make["models"])
        for (const auto& style : model["styles"])
          bodies.push_back(nlohmann::json{{"make_file", file["number"]}, {"make", make["make"]},
                                          {"model", model["model"]}, {"style", style}}
                               .dump());
  return bodies;
}

size_t mean_answer_size(int port, const std::vector<std::string>& bodies) {
  WireClient client(port);
  size_t total = 0;
  for (const std::string& body : bodies) {
    client.send(pricedesk::test::post("/v1/quote", body));
    total += client.read().body.size();
  }
  return bodies.empty() ? 0 : total / bodies.size();
}

struct Level {
  double per_second = 0, p50_ms = 0, p99_ms = 0;
  long requests = 0, failures = 0, reconnects = 0;
};

Level run_level(int port, int clients, long requests, double max_seconds, const std::vector<std::string>& bodies) {
  std::atomic<long> next{0}, failures{0}, reconnects{0};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(max_seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      WireClient client(port);
      for (long i; (i = next++) < requests && Clock::now() < deadline;) {
        const std::string request = pricedesk::test::post("/v1/quote", bodies[static_cast<size_t>(i) % bodies.size()]);
        auto t0 = Clock::now();
        if (!client.open_now() || !client.send(request)) {
          ++reconnects;
          client = WireClient(port);
          client.send(request);
        }
        if (client.read(5000).status != 200) ++failures;
        latencies[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    });
  for (std::thread& t : threads) t.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Level level;
  if (all.empty()) return level;
  level.requests = static_cast<long>(all.size());
  level.per_second = static_cast<double>(all.size()) / std::chrono::duration<double>(Clock::now() - start).count();
  level.p50_ms = all[all.size() / 2];
  level.p99_ms = all[all.size() * 99 / 100];
  level.failures = failures;
  level.reconnects = reconnects;
  return level;
}

// One `quote --batch` over `count` of the requests: requests a second.
double batch_per_second(const std::string& tool, const std::string& data, const std::vector<std::string>& bodies,
                        long count) {
  char input[] = "/tmp/bench_serve_batch_XXXXXX";
  int fd = mkstemp(input);
  if (fd < 0) return 0;
  {
    std::ofstream lines(input);
    for (long i = 0; i < count; ++i) lines << bodies[static_cast<size_t>(i) % bodies.size()] << '\n';
  }
  close(fd);
  const std::vector<std::string> args{tool, "quote", "--batch", data};
  std::vector<char*> argv = pricedesk::bench::argv_of(args);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  const auto start = Clock::now();
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&files);
  unlink(input);
  return status == 0 ? static_cast<double>(count) / seconds : 0;
}

bool judged(const char* what, double figure, double goal, bool at_least) {
  bool met = at_least ? figure >= goal : figure < goal;
  std::printf("  %-52s %8.2f  goal %s %.2f  %s\n", what, figure, at_least ? ">=" : "<", goal, met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_serve BUILD_DIR DATA_DIR [REQUESTS_PER_LEVEL] [SECONDS_PER_LEVEL]\n");
    return 2;
  }
  const std::string build = argv[1], data = argv[2];
  const long requests = argc > 3 ? std::atol(argv[3]) : 20000;
  const double seconds = argc > 4 ? std::atof(argv[4]) : 20.0;
  const std::string workers = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  SpawnedServer server({build + "/pricedesk-data-serve", data, "--listen", "127.0.0.1:0", "--workers", workers});
  std::vector<std::string> bodies = server.port() ? request_bodies(server.port()) : std::vector<std::string>{};
  if (bodies.empty()) {
    std::fprintf(stderr, "bench_serve: the server did not start or listed no style\n");
    return 2;
  }
  const size_t size = mean_answer_size(server.port(), bodies);
  SpawnedServer floor({build + "/bench/bench_serve_floor", std::to_string(size), workers});
  if (!floor.port()) {
    std::fprintf(stderr, "bench_serve: the floor server did not start\n");
    return 2;
  }
  // Each round runs the batch and every level of both servers in turn, so
  // that the load other programs put on the machine falls on all alike;
  // a throughput is judged on its best round, p99 on its median round.
  const int rounds = pricedesk::bench::rounds_wanted(5);
  const int levels[3] = {1, 8, 64};
  std::vector<double> batch_rounds, ours_rounds[3], floor_rounds[3], p99_rounds;
  long failures = 0;
  std::printf("%s workers; answers of %zu bytes on average; %d rounds\n", workers.c_str(), size, rounds);
  std::printf("round  server  clients  requests  requests/s  p50 ms  p99 ms  failures  reconnects\n");
  for (int round = 1; round <= rounds; ++round) {
    batch_rounds.push_back(batch_per_second(build + "/pricedesk-data", data, bodies, requests));
    std::printf("%5d  batch         1  %8ld  %10.0f\n", round, requests, batch_rounds.back());
    for (int i = 0; i < 3; ++i) {
      Level f = run_level(floor.port(), levels[i], requests, seconds, bodies);
      Level o = run_level(server.port(), levels[i], requests, seconds, bodies);
      for (auto [name, l] : {std::pair{"floor", &f}, std::pair{"serve", &o}})
        std::printf("%5d  %-6s  %7d  %8ld  %10.0f  %6.2f  %6.2f  %8ld  %10ld\n", round, name, levels[i], l->requests,
                    l->per_second, l->p50_ms, l->p99_ms, l->failures, l->reconnects);
      floor_rounds[i].push_back(f.per_second);
      ours_rounds[i].push_back(o.per_second);
      if (i == 2) {
        p99_rounds.push_back(o.p99_ms);
        failures += o.failures;
      }
    }
  }
  const auto best = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  const double batch = best(batch_rounds);
  bool met = judged("1 client: serve / floor", ratio(best(ours_rounds[0]), best(floor_rounds[0])), 0.6, true);
  met &= judged("8 clients: serve / floor", ratio(best(ours_rounds[1]), best(floor_rounds[1])), 0.4, true);
  met &= judged("8 clients: serve / one batch thread", ratio(best(ours_rounds[1]), batch), 4.0, true);
  // What bounds that one: a kept-alive client waits a loopback round trip
  // for each answer, so even the floor cannot pass this many times a batch.
  std::printf("  %-52s %8.2f\n", "(8 clients: floor / one batch thread)", ratio(best(floor_rounds[1]), batch));
  met &= judged("64 clients: failed requests, all rounds", static_cast<double>(failures), 1, false);
  met &= judged("64 clients: p99 ms, median round", pricedesk::bench::spread_of(p99_rounds).median, 20.0, false);
  return met ? 0 : 1;
}
