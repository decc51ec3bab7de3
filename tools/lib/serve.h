// serve: the quote engine over HTTP.  The program's price book is one
// program-wide state, so every request that touches it is handed to one
// engine thread and answered in turn; the HTTP threads only read bodies
// and write answers.
#pragma once

#include <memory>
#include <string>

#include "lib/commands.h"

namespace pricedesk::tools {

struct ServeOptions {
  std::string dir = ".";
  std::string host = "127.0.0.1";
  int port = 8093;  // 0: any free port
  size_t max_body = 64 * 1024;
  int read_timeout_seconds = 5;  // a client that sends nothing for this long is dropped
  int http_threads = 72;         // enough for 64 clients on kept-alive connections
};

// Splits "ADDR:PORT" ("[::1]:8093" for IPv6); false with why when it is not one.
bool parse_listen(const std::string& text, ServeOptions& options, std::string& why);

// The server program's command: options, then answers until SIGINT or SIGTERM.
int run_serve(const Args& args, FILE* out, FILE* err);

class DataServer {
 public:
  DataServer();
  ~DataServer();
  // Reads the catalogue and binds; false with why when either fails.
  bool start(const ServeOptions& options, std::string& why);
  int port() const;
  // Answers until stop (from another thread or a signal handler's thread).
  void run();
  // True once run listens (after up to two seconds of waiting); stop
  // before that point would be lost.
  bool wait_until_running() const;
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pricedesk::tools
