// serve: the batch's answers over HTTP with their status codes, and what
// malformed, oversized, pipelined, slow and too many requests get.  Every
// server here listens on a free loopback port, answers in a thread of the
// test and is stopped when its test ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "lib/serve.h"
#include "support/harness.h"
#include "tools/running_server.h"
#include "tools/wire_client.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The valid request: it selects only AC, which gives the options list total of 700 checked below.
const char kGood[] = R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC"]})";

std::string quote_of(const std::string& style) {
  return R"({"make_file":1,"make":"Acme","model":"Sedan","style":")" + style + R"("})";
}

}  // namespace

class ServeTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("tools/quote", ".");
  }
  tools::ServeOptions options() {
    tools::ServeOptions o;
    o.max_body = 4096;
    o.max_header = 2048;
    o.max_fields = 20;
    o.idle_ms = 1000;
    o.request_ms = 1000;
    return o;
  }
};

TEST_F(ServeTest, AnswersWithStatusCodes) {
  RunningServer server(options());
  struct Case {
    std::string bytes;
    int status;
    json field;  // the error's field; "-" for an answer without error
  };
  const std::string many_fields = [] {
    std::string fields;
    for (int i = 0; i < 21; ++i) fields += "X-" + std::to_string(i) + ": y\r\n";
    return "GET /v1/health HTTP/1.1\r\n" + fields + "\r\n";
  }();
  const Case cases[] = {
      {post("/v1/quote", kGood), 200, "-"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC","SPKR"]})"), 200, "-"},
      {chunked_post("/v1/quote", kGood, 7), 200, "-"},
      {post("/v1/quote", "{\"make_file\":1,"), 400, nullptr},
      {post("/v1/quote", ""), 400, nullptr},
      {post("/v1/quote", "\"just a string\""), 400, nullptr},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":7})"), 400, "style"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":[null]})"), 400, "select"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","form":"2"})"), 400, "form"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","extra":1})"), 400, "extra"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4\u0000XYZ"})"), 400, "style"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme\u0000X","model":"Sedan","style":"S4"})"), 400, "make"},
      {post("/v1/quote", R"({"make_file":9,"make":"Acme","model":"Sedan","style":"S4"})"), 404, "make_file"},
      {post("/v1/quote", R"({"make_file":1,"make":"Zenith","model":"Sedan","style":"S4"})"), 404, "make"},
      {post("/v1/quote", R"({"make_file":1,"make":"Acme","model":"Sedan","style":"ZZ"})"), 404, "style"},
      // Over a limit, whatever the framing.
      {post("/v1/quote", std::string(5000, ' ') + kGood), 413, nullptr},
      {chunked_post("/v1/quote", std::string(5000, ' ') + kGood, 1000), 413, nullptr},
      {"GET /v1/health HTTP/1.1\r\nX-Long: " + std::string(3000, 'x') + "\r\n\r\n", 431, nullptr},
      {"GET /v1/" + std::string(3000, 'x') + " HTTP/1.1\r\n\r\n", 431, nullptr},
      {many_fields, 431, nullptr},
      {"NOT HTTP AT ALL\r\n\r\n", 400, nullptr},
      {"POST /v1/quote HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, nullptr},
      // Every method a route does not take.
      {request("GET", "/v1/quote"), 405, nullptr},
      {request("PATCH", "/v1/quote"), 405, nullptr},
      {request("OPTIONS", "/v1/quote"), 405, nullptr},
      {request("PUT", "/v1/catalogue"), 405, nullptr},
      {request("DELETE", "/v1/health"), 405, nullptr},
      {post("/v1/health", "{}"), 405, nullptr},
      {request("GET", "/v2/quote"), 404, nullptr},
      {request("GET", "/v1/../../etc/passwd"), 404, nullptr},
      {request("GET", "/v1/%2e%2e/health"), 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 100));
    WireClient client(server.port());
    ASSERT_TRUE(client.send(c.bytes));
    WireAnswer a = client.read();
    ASSERT_EQ(a.status, c.status) << a.head << a.body;
    json doc = json::parse(a.body, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << a.body;
    if (c.field == "-") {
      EXPECT_FALSE(doc.contains("error")) << a.body;
      EXPECT_EQ(doc["summary"]["options"]["list"], 700);
    } else {
      EXPECT_EQ(doc["error"]["field"], c.field) << a.body;
    }
    if (c.status == 405) {
      EXPECT_NE(a.head.find("\r\nAllow: "), std::string::npos) << a.head;
    }
  }
  WireClient client(server.port());
  ASSERT_TRUE(client.send(request("GET", "/v1/health") + request("HEAD", "/v1/health") +
                          request("GET", "/v1/catalogue")));
  WireAnswer health = client.read(), head = client.read(5000, true), listing = client.read();
  EXPECT_EQ(json::parse(health.body), (json{{"status", "ok"}, {"models_read", 1}}));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(json::parse(listing.body)["make_files"][0]["makes"][0]["models"][0],
            (json{{"model", "Sedan"}, {"styles", {"S4", "S4-GL"}}}));
}

// The page's model and deal answers price on the server's own thread, not
// only on the thread that opened the engine; health still counts the one
// model the start read (and kept).
TEST_F(ServeTest, ModelAndDealAnswersPriceOnTheServersThread) {
  const std::string vehicle = R"("make_file":1,"make":"Acme","model":"Sedan")";
  for (const std::string& priced :
       {post("/v1/model", "{" + vehicle + "}"),
        post("/v1/deal", R"({"vehicle":{)" + vehicle + R"(,"style":"S4"},"fields":{}})")}) {
    SCOPED_TRACE(priced.substr(0, 20));
    RunningServer server(options());
    WireClient client(server.port());
    ASSERT_TRUE(client.send(priced + request("GET", "/v1/health")));
    WireAnswer answer = client.read(), health = client.read();
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(json::parse(health.body)["models_read"], 1) << health.body;
  }
}

// A client that asks for problem documents is told what the plain answer
// says: its message as the detail and the field it names, for every kind of
// error answer (a request not read, a vehicle not priced, the page's
// answers, a status alone).
TEST_F(ServeTest, AProblemDocumentSaysWhatThePlainErrorSays) {
  RunningServer server(options());
  const std::string vehicle = R"("make_file":1,"make":"Acme","model":"Sedan")";
  const std::vector<std::string> refused = {
      post("/v1/quote", "not json"),
      post("/v1/quote", "{" + vehicle + R"(,"style":"ZZ"})"),
      post("/v1/model", R"({"make_file":1,"make":"Acme","model":"Nothing"})"),
      post("/v1/deal", R"({"vehicle":{)" + vehicle + R"(,"style":"S4"},"fields":{"apr":"lots"}})"),
      request("GET", "/v1/quote"),
      request("GET", "/v1/nothing-here"),
  };
  for (const std::string& plain : refused) {
    SCOPED_TRACE(plain.substr(0, 60));
    std::string asking = plain;
    asking.replace(asking.find("Host: t\r\n"), 9, "Host: t\r\nAccept: application/problem+json\r\n");
    WireClient client(server.port());
    ASSERT_TRUE(client.send(plain + asking));
    WireAnswer a = client.read(), p = client.read();
    ASSERT_GE(a.status, 400) << a.body;
    ASSERT_EQ(p.status, a.status);
    const json error = json::parse(a.body)["error"], problem = json::parse(p.body);
    EXPECT_EQ(problem["status"], a.status);
    EXPECT_EQ(problem["detail"], error["message"]) << p.body;
    EXPECT_EQ(problem["field"], error["field"]) << p.body;
  }
}

TEST_F(ServeTest, PipelinedRequestsAreAnsweredInOrder) {
  RunningServer server(options());
  for (int count : {3, 50}) {
    SCOPED_TRACE(count);
    WireClient client(server.port());
    std::string burst;
    for (int i = 0; i < count; ++i) burst += post("/v1/quote", quote_of(i % 2 ? "S4-GL" : "S4"));
    ASSERT_TRUE(client.send(burst));
    for (int i = 0; i < count; ++i) {
      WireAnswer a = client.read(2000);
      ASSERT_EQ(a.status, 200) << i;
      EXPECT_EQ(json::parse(a.body)["request"]["style"], i % 2 ? "S4-GL" : "S4") << i;
    }
  }
}

TEST_F(ServeTest, ARequestTrickledInIsCutOffAtItsDeadline) {
  RunningServer server(options());
  struct Case {
    const char* what;
    std::string start;
  };
  const Case cases[] = {
      {"header", "POST /v1/quote HTTP/1.1\r\nHost: x\r\n"},
      {"body", "POST /v1/quote HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{\"make"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireClient slow(server.port());
    ASSERT_TRUE(slow.send(c.start));
    const auto started = Clock::now();
    WireAnswer a;
    // A byte every 100 ms: it never waits as long as the idle limit.
    while (a.status == 0 && Clock::now() - started < std::chrono::seconds(3)) {
      slow.send("X-Y: z\r\n");
      a = slow.read(100);
    }
    EXPECT_EQ(a.status, 408) << a.head;
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1800));
    EXPECT_TRUE(slow.closed_by_server(500));
  }
  WireClient idle(server.port());
  EXPECT_TRUE(idle.closed_by_server(2000)) << "an idle connection is closed after its limit";
}

TEST_F(ServeTest, AFullServerClosesTheOldestIdleConnectionFirst) {
  // The cap of one client's connections, and the cap of all: four either way.
  for (bool per_client : {true, false}) {
    SCOPED_TRACE(per_client ? "per client" : "in all");
    tools::ServeOptions o = options();
    (per_client ? o.max_per_client : o.max_connections) = 4;
    o.idle_ms = 10000;
    o.request_ms = 10000;
    RunningServer server(o);
    std::vector<WireClient> held;
    for (int i = 0; i < 3; ++i) held.emplace_back(server.port());
    WireClient busy(server.port());  // a request under way, which goes last
    ASSERT_TRUE(busy.send("POST /v1/quote HTTP/1.1\r\nContent-Length: 10\r\n\r\n{"));
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      // Past the moment a connection just taken is let be.
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      WireClient fresh(server.port());
      ASSERT_TRUE(fresh.send(post("/v1/quote", kGood)));
      EXPECT_EQ(fresh.read(2000).status, 200);
      if (round < 3) {
        EXPECT_TRUE(held[static_cast<size_t>(round)].closed_by_server(500));
      }
      held.push_back(std::move(fresh));
    }
    // With no idle one left, the oldest unfinished request gives way.
    EXPECT_FALSE(busy.closed_by_server(100));
    held.erase(held.begin(), held.begin() + 4);
    for (WireClient& c : held) ASSERT_TRUE(c.send(post("/v1/quote", kGood).substr(0, 20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    WireClient last(server.port());
    ASSERT_TRUE(last.send(post("/v1/quote", kGood)));
    EXPECT_EQ(last.read(2000).status, 200);
    EXPECT_TRUE(busy.closed_by_server(500));
  }
}

TEST_F(ServeTest, WhatCannotStart) {
  struct Case {
    const char* dir;
    const char* message;
  };
  std::filesystem::create_directory("empty");
  const Case cases[] = {{"missing", "cannot enter missing"}, {"empty", "cannot open config.93"}};
  for (const Case& c : cases) {
    tools::DataServer server;
    tools::ServeOptions o = options();
    o.dir = c.dir;
    o.port = 0;
    Problem why = server.start(o);
    ASSERT_TRUE(why) << c.dir;
    EXPECT_NE(why->find(c.message), std::string::npos) << *why;
    std::filesystem::current_path(dir());
  }
  RunningServer first(options());
  tools::DataServer second;
  tools::ServeOptions o = options();
  o.port = first.port();
  Problem why = second.start(o);
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("address already in use"), std::string::npos) << *why;
  const std::pair<const char*, bool> listens[] = {
      {"127.0.0.1:8093", true}, {"[::1]:0", true},    {"localhost", false},
      {":8093", false},         {"127.0.0.1:x", false}, {"127.0.0.1:70000", false}};
  for (const auto& [text, ok] : listens) {
    tools::ServeOptions parsed;
    EXPECT_EQ(!tools::parse_listen(text, parsed), ok) << text;
  }
}

}  // namespace pricedesk::test
