// Hostile clients against a server on loopback, bounded in count and in
// time: floods of slow-header, slow-body and idle connections that come
// back whenever the server closes them, while healthy clients keep asking
// and their latency is taken; and the oversized requests (a chunked body
// and a header flood far over the limits).  The test runs a short form,
// the benchmark a long one.  Header-only.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/wire_client.h"

namespace pricedesk::test {

struct HostileLoad {
  int slow_header = 0, slow_body = 0, idle = 0;  // connections of each kind
  int healthy_clients = 4;
  std::chrono::milliseconds duration{2000};
  std::chrono::milliseconds trickle{200};  // one byte on each slow connection this often
  std::string healthy_request;             // what a healthy client sends, on a new connection each time
};

struct HostileResult {
  long healthy = 0, failed = 0;  // healthy requests, and those not answered 200 within a second
  double p99_ms = 0;
  long reopened = 0;  // flood connections the server closed (and the flood opened again)
};

namespace hostile_detail {

enum class Kind { SlowHeader, SlowBody, Idle };

inline std::string opening(Kind kind) {
  switch (kind) {
    case Kind::SlowHeader: return "POST /v1/quote HTTP/1.1\r\nHost: t\r\n";
    case Kind::SlowBody: return "POST /v1/quote HTTP/1.1\r\nHost: t\r\nContent-Length: 60000\r\n\r\n{";
    case Kind::Idle: return "";
  }
  return "";
}

struct Flood {
  Kind kind;
  WireClient client;
};

inline void open_flood(Flood& f, int port) {
  f.client = WireClient(port);
  if (!opening(f.kind).empty()) f.client.send(opening(f.kind));
}

}  // namespace hostile_detail

inline HostileResult run_hostile(int port, const HostileLoad& load) {
  using namespace hostile_detail;
  using Clock = std::chrono::steady_clock;
  std::vector<Flood> floods;
  for (auto [kind, count] : {std::pair{Kind::SlowHeader, load.slow_header}, std::pair{Kind::SlowBody, load.slow_body},
                             std::pair{Kind::Idle, load.idle}})
    for (int i = 0; i < count; ++i) floods.push_back({kind, WireClient()});
  for (Flood& f : floods) open_flood(f, port);
  HostileResult result;
  std::atomic<bool> done{false};
  std::thread flood_thread([&] {
    while (!done) {
      std::this_thread::sleep_for(load.trickle);
      for (Flood& f : floods) {
        bool open = f.kind == Kind::Idle ? f.client.open_now() : f.client.send(f.kind == Kind::SlowBody ? "x" : "X");
        if (open) continue;
        ++result.reopened;
        open_flood(f, port);
      }
    }
  });
  std::vector<std::vector<double>> latencies(static_cast<size_t>(load.healthy_clients));
  std::atomic<long> failed{0};
  const auto end = Clock::now() + load.duration;
  std::vector<std::thread> healthy;
  for (size_t c = 0; c < latencies.size(); ++c)
    healthy.emplace_back([&, c] {
      while (Clock::now() < end) {
        const auto t0 = Clock::now();
        WireClient client(port);
        bool answered = client.send(load.healthy_request) && client.read(1000).status == 200;
        latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!answered) ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  for (std::thread& t : healthy) t.join();
  done = true;
  flood_thread.join();
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  result.healthy = static_cast<long>(all.size());
  result.failed = failed;
  result.p99_ms = all.empty() ? 0 : all[all.size() * 99 / 100];
  return result;
}

// What the server answers to a request of `total` bytes that it must
// refuse long before the end: the bytes go in pieces of `piece` until the
// server stops taking them.
inline int status_of_oversized(int port, const std::string& start, const std::string& piece, size_t total) {
  WireClient client(port);
  client.send(start);
  for (size_t sent = 0; sent < total && client.send(piece); sent += piece.size()) {
  }
  return client.read(2000).status;
}

// A chunked body of about 100 MB and a request of a million header fields.
inline std::pair<int, int> oversized_statuses(int port) {
  const std::string chunk = "10000\r\n" + std::string(65536, 'A') + "\r\n";
  int body = status_of_oversized(port, "POST /v1/quote HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n",
                                 chunk, 100u << 20);
  std::string fields;
  for (int i = 0; i < 1000; ++i) fields += "X-Field: value\r\n";
  int header = status_of_oversized(port, "GET /v1/health HTTP/1.1\r\n", fields, 1000 * fields.size());
  return {body, header};
}

// A process's figure in KiB from /proc/PID/status: "VmRSS:" resident now,
// "VmHWM:" its peak since the peak was last reset; 0 where /proc does not say.
inline long status_kib(const char* field, const std::string& pid = "self") {
  std::ifstream status("/proc/" + pid + "/status");
  const std::string name = field;
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
  return 0;
}
inline bool reset_peak(const std::string& pid = "self") {
  std::ofstream clear("/proc/" + pid + "/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

}  // namespace pricedesk::test
