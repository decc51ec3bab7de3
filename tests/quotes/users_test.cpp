// Users, their sessions and the sign-in slow-down, on the SQLite file and
// on a PostgreSQL database of the test's own server.
#include <gtest/gtest.h>

#include <string>

#include "quotes/sqlite_store.h"
#include "quotes/store.h"
#include "quotes/users.h"
#include "support/harness.h"
#include "support/pg_server.h"
#include "support/store_reads.h"

namespace pricedesk::test {
namespace {

// Runs the same checks of users, sessions and failed sign-ins once per engine, then checks the
// name and password rules with no store at all. Engine is the test parameter: the fixture's SetUp
// turns it into a location, opens the store there, and the tests reach it through db(). Times are
// passed in as kNoon plus an offset, so expiry and waits are tested without sleeping. Calls that
// return a problem give nullopt when they succeed, so most checks compare with that.
enum class Engine { sqlite, postgresql };
// GoogleTest finds this by its name and the argument's namespace, and prints the engine in failure
// messages instead of raw bytes.
void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::sqlite ? "SQLite" : "PostgreSQL"); }

const std::string kPassword = "correct horse battery";
constexpr int64_t kNoon = 1'800'000'000;

// Whether the password signs name in; the test fails when the store cannot say.
bool signs_in(SqlSession& db, const std::string& name, const std::string& password) {
  bool matches = false;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
  // bool. On a store error the false above stands, so the caller sees no match.
  EXPECT_EQ(password_matches(db, name, password, matches), std::nullopt);
  return matches;
}

// A new session of name's: its token, empty (and the test failed) when refused.
std::string new_session(SqlSession& db, const std::string& name, const SessionLimits& limits = {}) {
  std::string token;
  EXPECT_EQ(open_session(db, name, kNoon, limits, token), std::nullopt);
  return token;
}

// Each TEST_P gets its own fixture, and so its own store_, for each engine. where_ outlives
// store_, which lets a test close the store and open the same one again.
class UsersTest : public ProgramTest, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (GetParam() == Engine::postgresql) {
      PD_REQUIRE_POSTGRES();
      where_ = PostgresServer::shared().fresh_database();
    }
    store_ = open_store(where_);
    // A fatal failure in SetUp keeps the test body from running, so db() is not reached with a
    // null store_.
    ASSERT_TRUE(store_);
  }
  // Looked up on each call and not kept, since a test may replace store_ and a held reference
  // would then dangle.
  SqlSession& db() { return store_->session(); }
  std::string where_ = "quotes.db";
  std::unique_ptr<QuoteStore> store_;
};

TEST_P(UsersTest, AreAddedCheckedListedAndRemoved) {
  ASSERT_EQ(add_user(db(), "alice", kPassword), std::nullopt);
  ASSERT_EQ(add_user(db(), "bob", "another long one"), std::nullopt);
  EXPECT_EQ(add_user(db(), "alice", "a different password"), "there is a user alice already");
  std::vector<UserRecord> users;
  ASSERT_EQ(list_users(db(), users), std::nullopt);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].name, "alice");
  EXPECT_EQ(users[1].name, "bob");

  // What is kept is libsodium's Argon2id string, which names its salt and costs.
  auto st = db().prepare("SELECT password_hash FROM users WHERE name = ?1");
  st->bind(1, std::string_view("alice"));
  ASSERT_EQ(st->step(), SqlStatement::kRow);
  const std::string hash = st->text_at(0);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find(kPassword), std::string::npos);
  // The statement still stands on its row; it is released before the session is used for other
  // work.
  st.reset();

  // The near misses are a trailing blank, an empty password, another user's password, an unknown
  // user and a name in other case. signs_in also expects no problem, so an unknown user must come
  // back as a plain mismatch, not as an error.
  struct Case {
    const char* name;
    std::string password;
    bool matches;
  } cases[] = {{"alice", kPassword, true},         {"alice", kPassword + " ", false},
               {"alice", "", false},               {"bob", kPassword, false},
               {"nobody", kPassword, false},       {"ALICE", kPassword, false}};
  for (const Case& c : cases)
    EXPECT_EQ(signs_in(db(), c.name, c.password), c.matches) << c.name << " / " << c.password;

  // Opened before the removal, so that the last check can show that removing the user ends a
  // session already under way.
  const std::string token = new_session(db(), "alice");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(remove_user(db(), "alice"), std::nullopt);
  EXPECT_EQ(remove_user(db(), "alice"), "no user alice");
  EXPECT_FALSE(signs_in(db(), "alice", kPassword));
  EXPECT_EQ(session_user(db(), token, kNoon, {}), std::nullopt) << "a removed user's session still signs in";
}

TEST_P(UsersTest, SessionsLastUntilTheirLimits) {
  ASSERT_EQ(add_user(db(), "alice", kPassword), std::nullopt);
  // The lifetime comes first, 43200 seconds, then the idle limit, 7200 seconds.
  const SessionLimits limits{12 * 3600, 2 * 3600};
  // The long rows step by 3600 seconds, well inside the idle limit, so only the lifetime can
  // decide them: 43199 passes and 43201 does not. In the last row the second request comes one
  // second after a refused one; it would pass if the refusal had counted as a use.
  struct Case {
    const char* what;
    std::vector<int64_t> uses;  // seconds after signing in, each a request
    bool last_signs_in;
  } cases[] = {
      {"at once", {0}, true},
      {"idle just under the limit", {2 * 3600 - 1}, true},
      {"idle past the limit", {2 * 3600 + 1}, false},
      {"used often, within its lifetime", {3600, 7200, 10800, 14400, 18000, 21600, 25200, 28800, 32400, 36000, 39600, 43199}, true},
      {"used often, past its lifetime", {3600, 7200, 10800, 14400, 18000, 21600, 25200, 28800, 32400, 36000, 39600, 43201}, false},
      {"refused once, refused after", {2 * 3600 + 1, 2 * 3600 + 2}, false},
  };
  for (const Case& c : cases) {
    const std::string token = new_session(db(), "alice", limits);
    ASSERT_FALSE(token.empty());
    std::optional<std::string> user;
    // Earlier requests matter only for the use they record; the answer kept is that of the last
    // one.
    for (int64_t after : c.uses) user = session_user(db(), token, kNoon + after, limits);
    EXPECT_EQ(user.has_value(), c.last_signs_in) << c.what;
    if (user) {
      EXPECT_EQ(*user, "alice");
    }
  }

  const std::string token = new_session(db(), "alice", limits);
  ASSERT_EQ(token.size(), 64u);
  const std::string other = new_session(db(), "alice", limits);
  ASSERT_FALSE(other.empty());
  EXPECT_NE(token, other);
  EXPECT_NE(csrf_of_token(token), csrf_of_token(other));
  EXPECT_NE(csrf_of_token(token), token);
  // The store keeps neither the token nor its CSRF token.
  auto st = db().prepare("SELECT token_hash FROM web_sessions");
  // Reads the rows of all sessions, those left by the cases above included, so neither value may
  // turn up in any of them.
  while (st->step() == SqlStatement::kRow) {
    EXPECT_NE(st->text_at(0), token);
    EXPECT_NE(st->text_at(0), csrf_of_token(token));
  }
  st.reset();

  std::string forged = token;
  // Picks a letter that differs from the one there, so the forged token is never the real one by
  // chance.
  forged[10] = forged[10] == 'a' ? 'b' : 'a';
  for (const std::string& not_a_session : {forged, token.substr(1), token + "0", std::string(64, 'g'),
                                           std::string(), csrf_of_token(token)})
    EXPECT_EQ(session_user(db(), not_a_session, kNoon, limits), std::nullopt) << not_a_session;

  EXPECT_EQ(close_session(db(), token), std::nullopt);
  EXPECT_EQ(session_user(db(), token, kNoon, limits), std::nullopt);
  EXPECT_EQ(session_user(db(), other, kNoon, limits), "alice") << "signing out ended another session";
}

TEST_P(UsersTest, FailedSignInsMakeEachFurtherTryWaitLonger) {
  const std::vector<std::string> name{"user:alice"}, address{"address:10.0.0.9"};
  // From the fifth failure the wait doubles: 5 give 2 seconds, 6 give 4, 10 give 64, 12 give 256.
  // By 40 it has reached the cap, kMaxLoginWait.
  struct Step {
    int failures;  // in a row, all at kNoon
    int64_t wait;  // then, at kNoon
  } steps[] = {{1, 0}, {4, 0}, {5, 2}, {6, 4}, {7, 8}, {10, 64}, {12, 256},
               {40, kMaxLoginWait}};
  int done = 0;
  for (const Step& s : steps) {
    // done carries over between steps, so failures is a running total: the second step adds three
    // to the first one's single failure. Each failure is noted under both keys in one call.
    for (; done < s.failures; ++done) ASSERT_EQ(note_login_failure(db(), {name[0], address[0]}, kNoon), std::nullopt);
    EXPECT_EQ(login_wait(db(), name, kNoon), s.wait) << s.failures << " failures";
    EXPECT_EQ(login_wait(db(), address, kNoon), s.wait) << s.failures << " failures";
  }
  // The wait runs from the last failure.
  EXPECT_EQ(login_wait(db(), name, kNoon + kMaxLoginWait - 10), 10);
  // At most 0, because a wait that is over may also come back as a negative number.
  EXPECT_LE(login_wait(db(), name, kNoon + kMaxLoginWait), 0);
  // Keys are counted apart: a success under the name leaves the address slowed.
  EXPECT_EQ(clear_login_failures(db(), name), std::nullopt);
  EXPECT_EQ(login_wait(db(), name, kNoon), 0);
  // With several keys the longest wait counts: the name alone now gives 0, the address still the
  // cap.
  EXPECT_EQ(login_wait(db(), {name[0], address[0]}, kNoon), kMaxLoginWait);
  EXPECT_EQ(login_wait(db(), {"user:bob"}, kNoon), 0);
  // A day later the count is gone: the next failure is the first again.
  ASSERT_EQ(note_login_failure(db(), {"user:bob"}, kNoon + kLoginFailuresKept + 1), std::nullopt);
  // Asked as of kNoon, when the address's 40 failures would still give the cap. The 0 therefore
  // shows that noting bob's later failure removed the outdated count, not merely that the wait ran
  // out.
  EXPECT_EQ(login_wait(db(), address, kNoon), 0);
  // Four failures carry no wait on a fresh count; added to the old 40 they would give the cap.
  for (int k = 0; k < 4; ++k) ASSERT_EQ(note_login_failure(db(), address, kNoon + kLoginFailuresKept + 1), std::nullopt);
  EXPECT_EQ(login_wait(db(), address, kNoon + kLoginFailuresKept + 1), 0);
}

// A store that cannot count failures lets nobody try, rather than every guess.
TEST_P(UsersTest, FailuresThatCannotBeReadOrCountedStopEveryTry) {
  const char* drop = "DROP TABLE login_failures";
  if (GetParam() == Engine::sqlite) {
    // The cast holds only because the parameter says which engine open_store was given.
    auto& sqlite = static_cast<SqliteSession&>(db());
    ASSERT_EQ(sqlite.database().exec(drop), SQLITE_OK) << sqlite.error();
  } else {
    ASSERT_TRUE(PostgresServer::shared().run_sql(where_, drop));
  }
  // nullopt means opposite things in these two calls: from login_wait that the wait is unknown,
  // which differs from 0, and from note_login_failure that the failure was counted.
  EXPECT_EQ(login_wait(db(), {"user:alice"}, kNoon), std::nullopt);
  EXPECT_NE(note_login_failure(db(), {"user:alice"}, kNoon), std::nullopt);
}

// A store set up before users existed gains their tables and keeps the rest.
TEST_P(UsersTest, AStoreOfTheVersionBeforeGainsUsers) {
  // Takes the store back to version 3 by dropping the three tables and resetting the version
  // number, which SQLite keeps in user_version and PostgreSQL in a table of its own.
  const char* back_to_3 =
      GetParam() == Engine::sqlite
          ? "DROP TABLE web_sessions; DROP TABLE login_failures; DROP TABLE users; PRAGMA user_version = 3"
          : "DROP TABLE web_sessions; DROP TABLE login_failures; DROP TABLE users;"
            " UPDATE pricedesk_schema SET version = 3";
  if (GetParam() == Engine::sqlite) {
    auto& sqlite = static_cast<SqliteSession&>(db());
    ASSERT_EQ(sqlite.database().exec(back_to_3), SQLITE_OK) << sqlite.error();
  } else {
    ASSERT_TRUE(PostgresServer::shared().run_sql(where_, back_to_3));
  }
  // Closed first, because a plain assignment would open the new store while the old one was still
  // open.
  store_.reset();
  store_ = open_store(where_);
  ASSERT_TRUE(store_);
  EXPECT_EQ(add_user(db(), "alice", kPassword), std::nullopt);
  EXPECT_TRUE(signs_in(db(), "alice", kPassword));
}

// The names returned here become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, UsersTest, ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
                         });

TEST(UserNamesAndPasswords, AreRefusedWhereTheyCannotServe) {
  // The limits are tried from both sides: passwords of 10 and 9 characters, and of
  // kMaxPasswordLength and one more. Each refused row has only one fault, so the reason can come
  // from only one rule.
  struct Case {
    std::string name, password;
    const char* refused;  // the start of the reason; nullptr: taken
  } cases[] = {
      {"alice", "ten chars!", nullptr},
      {"Ana María", std::string(kMaxPasswordLength, 'x'), nullptr},
      {"", "long enough password", "a user needs a name"},
      {std::string(kMaxUserName + 1, 'n'), "long enough password", "a user name has at most"},
      {"tab\there", "long enough password", "a user name cannot hold control"},
      {" alice", "long enough password", "a user name cannot begin or end"},
      {"alice", "nine char", "a password needs at least 10"},
      {"alice", std::string(kMaxPasswordLength + 1, 'x'), "a password has at most"},
  };
  for (const Case& c : cases) {
    Problem problem = bad_user_name(c.name);
    // The password is judged only once the name has passed, so a bad name's reason is not
    // overwritten.
    if (!problem) problem = weak_password(c.password);
    if (!c.refused) {
      EXPECT_EQ(problem, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(problem) << c.name;
      EXPECT_EQ(problem->rfind(c.refused, 0), 0u) << *problem;
    }
  }
}

}  // namespace
}  // namespace pricedesk::test
