// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary folder and started with pg_ctl on a Unix socket there (no TCP
// port), run as an unprivileged user (postgres, else nobody) when the
// tests run as root, stopped and removed when the test program ends.
#pragma once

#include <string>

namespace pricedesk::test {

class PostgresServer {
 public:
  // The one server of this test program, started on first use.
  static PostgresServer& shared();
  ~PostgresServer();

  bool running() const { return running_; }
  // Why it is not running: the step that failed and what it said.
  const std::string& why_not() const { return why_not_; }
  // A new empty database on it, as the store is pointed at it.
  std::string fresh_database();
  // The superuser's connection to the server's maintenance database.
  std::string admin_url() const;
  // Ends every connection to the database of url but the caller's own, as
  // an administrator (or a failing network) would.
  bool drop_connections(const std::string& url);
  // Runs SQL of the test's own on the database of url, outside the store.
  bool run_sql(const std::string& url, const std::string& sql);
  // Stops the server at once (as a crash or a power cut would) and starts
  // it again.
  bool restart();

 private:
  PostgresServer();
  bool run(const std::string& command, const char* step);
  bool start();
  std::string folder_, bin_, as_user_;
  bool running_ = false;
  std::string why_not_;
  int databases_ = 0;
};

// In a test: skips it, saying why, when no server can be started here, and
// fails it instead in CI (the environment variable CI set), where a
// missing server must not pass unseen.
#define PD_REQUIRE_POSTGRES()                                                     \
  do {                                                                            \
    if (!::pricedesk::test::PostgresServer::shared().running()) {                 \
      if (std::getenv("CI"))                                                      \
        FAIL() << "PostgreSQL server cannot start: "                              \
               << ::pricedesk::test::PostgresServer::shared().why_not();          \
      GTEST_SKIP() << "PostgreSQL server cannot start: "                          \
                   << ::pricedesk::test::PostgresServer::shared().why_not();      \
    }                                                                             \
  } while (0)

}  // namespace pricedesk::test
