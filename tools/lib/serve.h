// serve: the quote engine over HTTP.  The program's price book is one
// program-wide state, so a worker is a process: the catalogue is read and
// the address bound once, then each worker, forked from that, runs one
// event loop that owns its engine and answers its connections without a
// lock.  Every connection is held to limits and deadlines, so slow, idle
// or oversized clients cost a bounded share and cannot lock others out.
#pragma once

#include <memory>
#include <string>

#include "lib/commands.h"

namespace pricedesk::tools {

struct ServeOptions {
  std::string dir = ".";
  std::string web_dir;  // the page's files; empty: found beside the executable
  std::string host = "127.0.0.1";
  int port = 8093;   // 0: any free port
  int workers = 0;   // processes; 0: one a core
  size_t max_body = 64 * 1024;      // decoded, whatever the framing
  size_t max_header = 16 * 1024;    // the request line and the header fields together
  size_t max_fields = 100;          // header fields of one request
  int idle_ms = 5000;               // a kept-alive connection sending nothing is closed after this
  int request_ms = 5000;            // from its first byte, a request must be whole within this
  size_t max_connections = 4096;    // a worker's connections in all
  size_t max_per_client = 512;      // a worker's connections from one client address
  std::string store;     // the quote store of users and sessions; empty: DIR's, as quotes finds it
  std::string tls_cert;  // PEM files; both given: HTTPS
  std::string tls_key;
  bool behind_tls_proxy = false;  // a proxy in front ends TLS: cookies are Secure all the same
  bool secure() const { return !tls_cert.empty() || behind_tls_proxy; }
};

// Splits "ADDR:PORT" ("[::1]:8093" for IPv6) into options; why not when
// it is not one (options are then left as they were).
Problem parse_listen(const std::string& text, ServeOptions& options);

// The server program's command: options, then answers until SIGINT or SIGTERM.
int run_serve(const Args& args, FILE* out, FILE* err);

class DataServer {
 public:
  DataServer();
  ~DataServer();
  // Binds, then reads the catalogue; why not when either fails.
  Problem start(const ServeOptions& options);
  int port() const;
  // True when the bound address can be reached from beyond this machine.
  bool beyond_loopback() const;
  // Answers in this thread until stop (from any thread).
  void run();
  // True once run is under way (after up to two seconds of waiting).
  bool wait_until_running() const;
  void stop();
  // Answers in `workers` processes forked from this one until SIGINT or
  // SIGTERM, starting another in place of one that ends; err gets a line
  // for each.  Signals must be blocked in the calling thread.
  void run_workers(int workers, FILE* err);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pricedesk::tools
