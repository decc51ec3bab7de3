// serve against hostile clients, the short form (bench_serve_hostile runs
// the long one against the server program): floods of slow and idle
// connections well over the connection caps while healthy clients are
// answered, and requests far over the limits refused in bounded memory.
#include <gtest/gtest.h>

#include <thread>

#include "lib/serve.h"
#include "support/harness.h"
#include "tools/hostile_clients.h"

namespace pricedesk::test {

namespace {

const char kGood[] = R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC"]})";

}  // namespace

class ServeHostileTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("tools/quote", ".");
    options_.port = 0;
    options_.max_connections = 200;
    options_.max_per_client = 100;
    ASSERT_EQ(server_.start(options_), std::nullopt);
    thread_ = std::thread([this] { server_.run(); });
    ASSERT_TRUE(server_.wait_until_running());
  }
  void TearDown() override {
    server_.stop();
    if (thread_.joinable()) thread_.join();
    ProgramTest::TearDown();
  }
  tools::ServeOptions options_;
  tools::DataServer server_;
  std::thread thread_;
};

TEST_F(ServeHostileTest, FloodsOverTheCapsLeaveHealthyClientsAnswered) {
  HostileLoad load;
  load.slow_header = 60;
  load.slow_body = 60;
  load.idle = 300;  // with the others, four times a client's cap
  load.duration = std::chrono::milliseconds(2500);
  load.healthy_request = post("/v1/quote", kGood);
  HostileResult r = run_hostile(server_.port(), load);
  EXPECT_GT(r.healthy, 100);
  EXPECT_EQ(r.failed, 0);
  EXPECT_LT(r.p99_ms, 100.0);
  EXPECT_GT(r.reopened, 0) << "the caps were never reached";
}

TEST_F(ServeHostileTest, OversizedRequestsAreRefusedInBoundedMemory) {
  if (!reset_peak()) GTEST_SKIP() << "this system cannot reset a process's peak memory";
  const long idle = status_kib("VmRSS:");
  auto [body, header] = oversized_statuses(server_.port());
  EXPECT_EQ(body, 413);
  EXPECT_EQ(header, 431);
  EXPECT_LT(status_kib("VmHWM:") - idle, 64 * 1024);
}

}  // namespace pricedesk::test
