// A bounded load test of serve on loopback: requests per second and the
// 99th-percentile latency at 1, 8 and 64 concurrent clients, each on one
// kept-alive connection, every request a quote of the next bundled style.
//   bench_serve DATA_DIR [REQUESTS_PER_LEVEL] [SECONDS_PER_LEVEL]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "lib/serve.h"

using namespace pricedesk::tools;
using Clock = std::chrono::steady_clock;

namespace {

// Builds the POST bodies from the server's own catalogue listing, so each names a make file, make,
// model and style the server has just offered. A failed GET gives an empty list, which main turns
// into exit status 2.
std::vector<std::string> request_bodies(int port) {
  httplib::Client client("127.0.0.1", port);
  httplib::Result listing = client.Get("/v1/catalogue");
  std::vector<std::string> bodies;
  if (!listing) return bodies;
  nlohmann::json doc = nlohmann::json::parse(listing->body);
  for (const auto& file : doc["make_files"])
    for (const auto& make : file["makes"])
      for (const auto& model : make["models"])
        for (const auto& style : model["styles"])
          bodies.push_back(nlohmann::json{{"make_file", file["number"]}, {"make", make["make"]},
                                          {"model", model["model"]}, {"style", style}}
                               .dump());
  return bodies;
}

// One concurrency level's result. The latencies are in ascending order once run_level returns, and
// failed requests are among them.
struct Level {
  double seconds = 0;
  std::vector<double> latencies_ms;
  long failures = 0;
};

// All clients draw request numbers from one shared counter, so the level's total stays at or below
// requests however many threads run. The counter starts at 0 for each level, so levels walk the
// styles in the same order. bodies must not be empty, since its size is the divisor below.
Level run_level(int port, int clients, long requests, double max_seconds, const std::vector<std::string>& bodies) {
  std::atomic<long> next{0};
  // One vector per client, sized before the threads start, so each thread appends to its own
  // without a lock.
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  std::atomic<long> failures{0};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(max_seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      // The deadline is checked only between requests: one already sent runs to its end, and the
      // level can last slightly longer than max_seconds.
      for (long i; (i = next++) < requests && Clock::now() < deadline;) {
        // Wraps round the styles: with 3 bodies, request 7 sends body 1.
        const std::string& body = bodies[static_cast<size_t>(i) % bodies.size()];
        auto t0 = Clock::now();
        httplib::Result r = client.Post("/v1/quote", body, "application/json");
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!r || r->status != 200) ++failures;
        latencies[static_cast<size_t>(c)].push_back(ms);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  Level level;
  level.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& l : latencies) level.latencies_ms.insert(level.latencies_ms.end(), l.begin(), l.end());
  std::sort(level.latencies_ms.begin(), level.latencies_ms.end());
  level.failures = failures;
  return level;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_serve DATA_DIR [REQUESTS_PER_LEVEL] [SECONDS_PER_LEVEL]\n");
    return 2;
  }
  ServeOptions options;
  options.dir = argv[1];
  // Port 0 lets the system pick a free port, read back through server.port().
  options.port = 0;
  const long requests = argc > 2 ? std::atol(argv[2]) : 20000;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 20.0;
  DataServer server;
  std::string why;
  if (!server.start(options, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
  }
  std::thread serving([&] { server.run(); });
  // The listing request below needs a server that is already answering.
  server.wait_until_running();
  std::vector<std::string> bodies = request_bodies(server.port());
  int status = bodies.empty() ? 2 : 0;
  std::printf("clients  requests  seconds  requests/s  p50 ms  p99 ms  failures\n");
  for (int clients : {1, 8, 64}) {
    if (status != 0) break;
    Level l = run_level(server.port(), clients, requests, seconds, bodies);
    size_t n = l.latencies_ms.size();
    // With no samples the percentile indexes below would read an empty vector.
    if (n == 0) break;
    // With 20000 samples p50 is element 10000 and p99 element 19800; with one sample both are
    // element 0.
    std::printf("%7d  %8zu  %7.2f  %10.0f  %6.2f  %6.2f  %8ld\n", clients, n, l.seconds,
                static_cast<double>(n) / l.seconds, l.latencies_ms[n / 2], l.latencies_ms[n * 99 / 100],
                l.failures);
    if (l.failures > 0) status = 1;  // a request the server did not answer as it should
  }
  // Reached on failures too: run has to be told to end before the join, and a joinable thread must
  // not be destroyed.
  server.stop();
  serving.join();
  return status;
}
