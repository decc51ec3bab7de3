// A server of the data tool on its own thread for the length of a test,
// on a free loopback port.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "lib/serve.h"

namespace pricedesk::test {

// A server on its own thread for the length of a test.
class RunningServer {
 public:
  explicit RunningServer(tools::ServeOptions options) {
    options.port = 0;
    options.host = "127.0.0.1";
    Problem cannot = server_.start(options);
    started_ = !cannot;
    EXPECT_EQ(cannot, std::nullopt);
    if (started_) {
      thread_ = std::thread([this] { server_.run(); });
      EXPECT_TRUE(server_.wait_until_running());
    }
  }
  ~RunningServer() {
    if (!started_) return;
    server_.stop();
    thread_.join();
  }
  int port() const { return server_.port(); }

 private:
  tools::DataServer server_;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace pricedesk::test
