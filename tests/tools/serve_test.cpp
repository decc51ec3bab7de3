// serve: the batch's answers over HTTP with their status codes, and what
// malformed, oversized and slow requests get.  Every server here listens on
// a free loopback port and is stopped when its test ends.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "lib/serve.h"
#include "support/harness.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;

// The valid request: it selects only AC, which gives the options list total of 700 checked below.
const char kGood[] = R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC"]})";

// A server on its own thread for the length of a test.
class RunningServer {
 public:
  // Overrides the caller's host and port: port 0 lets the system pick a free one, so tests do not
  // collide. run() occupies its own thread, and the constructor returns only after the wait for it
  // to be running, so a client can connect at once.
  explicit RunningServer(tools::ServeOptions options) {
    options.port = 0;
    options.host = "127.0.0.1";
    std::string why;
    started_ = server_.start(options, why);
    EXPECT_TRUE(started_) << why;
    if (started_) {
      thread_ = std::thread([this] { server_.run(); });
      EXPECT_TRUE(server_.wait_until_running());
    }
  }
  // A server that failed to start has no thread to stop. Otherwise the thread must be joined here,
  // since destroying a joinable std::thread ends the process, and the server must outlive the
  // thread that uses it.
  ~RunningServer() {
    if (!started_) return;
    EXPECT_TRUE(server_.wait_until_running());
    server_.stop();
    thread_.join();
  }
  // The port really bound, known only after the start because 0 was asked for.
  int port() const { return server_.port(); }

 private:
  tools::DataServer server_;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace

class ServeTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("tools/quote", ".");
  }
  // Limits small enough to reach in a test: 4096 bytes is under the 5000 spaces of the oversized
  // body, one second bounds the stalled request, and four threads leave others free while one
  // waits.
  tools::ServeOptions options() {
    tools::ServeOptions o;
    o.max_body = 4096;
    o.read_timeout_seconds = 1;
    o.http_threads = 4;
    return o;
  }
};

TEST_F(ServeTest, AnswersWithStatusCodes) {
  RunningServer server(options());
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(5, 0);
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    int status;
    json field;  // the error's field; "-" for an answer without error
  };
  // A null field expects an error that no single request field is blamed for. The second row
  // selects SPKR without what it requires and still expects 200, so a refused selection is part of
  // an answer and not an HTTP error.
  const Case cases[] = {
      {"POST", "/v1/quote", kGood, 200, "-"},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC","SPKR"]})", 200, "-"},
      {"POST", "/v1/quote", "{\"make_file\":1,", 400, nullptr},
      {"POST", "/v1/quote", "", 400, nullptr},
      {"POST", "/v1/quote", "\"just a string\"", 400, nullptr},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":7})", 400, "style"},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":[null]})", 400, "select"},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","form":"2"})", 400, "form"},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","extra":1})", 400, "extra"},
      {"POST", "/v1/quote", R"({"make_file":9,"make":"Acme","model":"Sedan","style":"S4"})", 404, "make_file"},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Zenith","model":"Sedan","style":"S4"})", 404, "make"},
      {"POST", "/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"ZZ"})", 404, "style"},
      {"POST", "/v1/quote", std::string(5000, ' ') + kGood, 413, nullptr},
      {"GET", "/v1/quote", "", 405, nullptr},
      {"POST", "/v1/health", "{}", 405, nullptr},
      {"GET", "/v2/quote", "", 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 80));
    httplib::Result r = std::string(c.method) == "GET" ? client.Get(c.path)
                                                       : client.Post(c.path, c.body, "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status);
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
    // check below can print it.
    json doc = json::parse(r->body, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r->body;
    if (c.field == "-") {
      EXPECT_FALSE(doc.contains("error")) << r->body;
      // Both successful rows expect 700: the refused SPKR adds nothing to the price of AC.
      EXPECT_EQ(doc["summary"]["options"]["list"], 700);
    } else {
      EXPECT_EQ(doc["error"]["field"], c.field) << r->body;
    }
  }
  httplib::Result health = client.Get("/v1/health");
  ASSERT_TRUE(health);
  // Two requests have priced the Sedan by now, yet the count expected is 1.
  EXPECT_EQ(json::parse(health->body), (json{{"status", "ok"}, {"models_read", 1}}));
  httplib::Result listing = client.Get("/v1/catalogue");
  ASSERT_TRUE(listing);
  // In these initializers a list of pairs that start with strings becomes an object, while the two
  // plain style codes stay an array.
  EXPECT_EQ(json::parse(listing->body)["make_files"][0]["makes"][0]["models"][0],
            (json{{"model", "Sedan"}, {"styles", {"S4", "S4-GL"}}}));
}

TEST_F(ServeTest, ASlowClientIsDroppedAndOthersAreAnswered) {
  RunningServer server(options());
  // A raw socket is used because the test has to stop in the middle of a body, which the HTTP
  // client would send whole.
  int slow = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(slow, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(server.port()));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(slow, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  // The header promises 500 bytes but only the first six of the body follow, so the server keeps
  // waiting. The write leaves out the literal's closing NUL.
  const char part[] = "POST /v1/quote HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{\"make";
  ASSERT_GT(write(slow, part, sizeof part - 1), 0);
  httplib::Client client("127.0.0.1", server.port());
  auto started = std::chrono::steady_clock::now();
  httplib::Result r = client.Post("/v1/quote", kGood, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // 900 ms is less than the one-second read timeout, so a good request that had to wait for the
  // stalled one to time out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  // The server gives up on the rest of the body after its read timeout,
  // answers and closes the connection.
  timeval wait{3, 0};
  // Bounds the read loop: if the server never closes the connection, read fails after three
  // seconds and the loop ends instead of hanging the test.
  setsockopt(slow, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  char buf[512];
  for (ssize_t n; (n = read(slow, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
  // Leaves room after the one-second timeout but stays under the three-second socket wait, so an
  // answer without a close fails too.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
  close(slow);
}

TEST_F(ServeTest, WhatCannotStart) {
  struct Case {
    const char* dir;
    const char* message;
  };
  // One folder exists but has no configuration and the other is never created, so the two rows
  // fail at different steps of the start.
  std::filesystem::create_directory("empty");
  const Case cases[] = {{"missing", "cannot enter missing"}, {"empty", "cannot open config.93"}};
  for (const Case& c : cases) {
    tools::DataServer server;
    tools::ServeOptions o = options();
    o.dir = c.dir;
    o.port = 0;
    std::string why;
    EXPECT_FALSE(server.start(o, why));
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
    // A start may have changed the working directory of the whole process. Going back lets the
    // next relative folder name resolve from the test folder.
    std::filesystem::current_path(dir());
  }
  // Only the text is parsed and nothing listens. An IPv6 host stands in brackets, host and port
  // are both required, and 70000 is over the highest port, 65535.
  const std::pair<const char*, bool> listens[] = {
      {"127.0.0.1:8093", true}, {"[::1]:0", true},    {"localhost", false},
      {":8093", false},         {"127.0.0.1:x", false}, {"127.0.0.1:70000", false}};
  for (const auto& [text, ok] : listens) {
    tools::ServeOptions o;
    std::string why;
    EXPECT_EQ(tools::parse_listen(text, o, why), ok) << text;
  }
}

}  // namespace pricedesk::test
