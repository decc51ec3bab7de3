// The quotes file: what is stored comes back byte for byte, older files are
// brought forward, files that are not ours are never written, and faults
// (a lock held too long, a read-only file, a full disk, a kill in the
// middle of a save)
// leave every quote that was there.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include "quotes/replay.h"
#include "quotes/sqlite_store.h"
#include "quotes/store.h"
#include "support/harness.h"
#include "support/pg_server.h"
#include "support/quotes_fixture.h"
#include "support/sample_quote.h"
#include "support/store_reads.h"

namespace pricedesk::test {
namespace {

SavedQuote sample(const std::string& customer, const std::string& note = "") {
  return sample_quote(customer, note);
}

// count quotes for "Before 0", "Before 1", ... in the store at where.
void save_quotes_before(const std::string& where, int count) {
  auto store = open_store(where);
  ASSERT_TRUE(store);
  for (int k = 0; k < count; ++k) {
    SavedQuote q = sample("Before " + std::to_string(k));
    ASSERT_EQ(store->save(q), std::nullopt);
  }
}

// The store at where opens and lists count quotes.
void expect_listed(const std::string& where, size_t count) {
  auto store = open_store(where);
  ASSERT_TRUE(store);
  EXPECT_EQ(list_of(*store).size(), count);
}

// The file is read in binary, so two results are equal only if the bytes are. A file that cannot
// be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs SQL of the test's own on a file, outside the store.
void raw_sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // SQLite allocates the error text, so it goes back through sqlite3_free, which accepts null when
  // there was no error. This has to follow the message above that prints it.
  sqlite3_free(err);
  sqlite3_close(db);
}

// fn in a child process, without root's power to write read-only files;
// its result is the child's exit status.
int in_child(const std::function<int()>& fn, bool unprivileged) {
  pid_t pid = fork();
  if (pid == 0) {
    // The group is given up before the user, because a process that is no longer root may not
    // change its group. Status 99 marks a child that could not step down.
    if (unprivileged && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    // _exit ends the child without running the exit handlers and destructors it inherited from the
    // test program. A gtest failure inside fn would be lost to the parent, so fn tells its result
    // by number.
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The SQLite connection under a store opened on a file.
Database& sqlite_of(QuoteStore& store) { return static_cast<SqliteSession&>(store.session()).database(); }

using QuoteStoreTest = ProgramTest;

enum class Engine { sqlite, postgresql };
const char* engine_name(Engine e) { return e == Engine::sqlite ? "SQLite" : "PostgreSQL"; }
void PrintTo(Engine e, std::ostream* os) { *os << engine_name(e); }

// The cases every store must pass, run on the SQLite file and on a
// PostgreSQL database of a server the test starts itself.
class EachEngineTest : public ProgramTest, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (GetParam() == Engine::sqlite) {
      where_ = "quotes.db";
      return;
    }
    PD_REQUIRE_POSTGRES();
    where_ = PostgresServer::shared().fresh_database();
    ASSERT_FALSE(where_.empty()) << "no new database on the test server";
  }
  // An empty place again: no quotes file, or a new database.
  void start_afresh() {
    if (GetParam() == Engine::postgresql) {
      where_ = PostgresServer::shared().fresh_database();
      ASSERT_FALSE(where_.empty());
      return;
    }
    for (const char* f : {"quotes.db", "quotes.db-wal", "quotes.db-shm"}) std::remove(f);
  }
  std::string where_;
};

TEST_P(EachEngineTest, WhatIsSavedComesBackByteForByte) {
  auto store = open_store(where_);
  ASSERT_TRUE(store);
  const std::string odd[] = {
      "O'Brien; \"Bud\"",
      "'); DROP TABLE quotes; --",
      std::string("tab\there\x01\x1b[2J\x7f", 14),
      "M\xc3\xbcller \x81\xfe (not UTF-8)",
      std::string("nul\0inside", 10),
  };
  std::vector<int64_t> ids;
  for (const std::string& name : odd) {
    SavedQuote q = sample(name, name + " note");
    ASSERT_EQ(store->save(q), std::nullopt);
    ids.push_back(q.id);
  }
  for (size_t k = 0; k < ids.size(); ++k) {
    auto q = read_quote(*store, ids[k]);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->customer, odd[k]);
    EXPECT_EQ(q->note, odd[k] + " note");
    SavedQuote want = sample(odd[k]);
    EXPECT_EQ(q->figures, want.figures);
    EXPECT_EQ(q->data, want.data);
    EXPECT_EQ(q->printout, want.printout);
    EXPECT_EQ(q->style_code, want.style_code);
    ASSERT_EQ(q->actions.size(), 2u);
    EXPECT_EQ(q->actions[0].kind, 'P');
    EXPECT_STREQ(q->actions[0].typed, "700");
    EXPECT_TRUE(q->actions[1].refused);
    EXPECT_EQ(shown_safely(q->customer).find_first_of(std::string("\t\x01\x1b\x7f\0", 5)),
              std::string::npos);
  }
  EXPECT_EQ(list_of(*store).size(), ids.size());
}

TEST_P(EachEngineTest, UpdatesReplaceOneQuoteAndTheUnsavedBuildIsOnlyEverOne) {
  auto store = open_store(where_);
  ASSERT_TRUE(store);
  SavedQuote a = sample("Ann"), b = sample("Bob");
  ASSERT_EQ(store->save(a), std::nullopt);
  ASSERT_EQ(store->save(b), std::nullopt);
  a.note = "called back";
  a.actions.pop_back();
  ASSERT_EQ(store->save(a), std::nullopt);
  for (int k = 0; k < 3; ++k) {
    SavedQuote u = sample("");
    u.figures.total_list = 100 + k;
    ASSERT_EQ(store->keep_unsaved_build(u), std::nullopt);
  }
  auto all = list_of(*store);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0].unsaved_build);
  EXPECT_EQ(all[0].figures.total_list, 102);
  auto back = read_quote(*store, a.id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->note, "called back");
  EXPECT_EQ(back->actions.size(), 1u);
  EXPECT_EQ(back->created, a.created);
  ASSERT_EQ(store->remove(b.id), std::nullopt);
  EXPECT_EQ(store->remove(b.id), "no quote " + std::to_string(b.id));
}

// A file as the version-2 program left it: quote 7 with one step and a
// deal, quote 8 deleted after it was saved (so the largest number left is
// 7).
const char kVersion2File[] =
    "CREATE TABLE quotes (id INTEGER PRIMARY KEY, unsaved_build INTEGER NOT NULL DEFAULT 0,"
    " created TEXT NOT NULL, changed TEXT NOT NULL, owner TEXT NOT NULL, customer TEXT NOT NULL,"
    " note TEXT NOT NULL, model_year TEXT NOT NULL, makefile_title TEXT NOT NULL,"
    " makefile_name TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL,"
    " style_code TEXT NOT NULL, style_desc TEXT NOT NULL, style_cost INTEGER NOT NULL,"
    " style_list INTEGER NOT NULL, ship_cost INTEGER NOT NULL, ship_list INTEGER NOT NULL,"
    " opt_cost INTEGER NOT NULL, opt_list INTEGER NOT NULL, total_cost INTEGER NOT NULL,"
    " total_list INTEGER NOT NULL, printout TEXT NOT NULL, data_size INTEGER NOT NULL,"
    " data_hash TEXT NOT NULL);"
    "CREATE TABLE quote_actions (quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL, kind TEXT NOT NULL, code TEXT NOT NULL, ref INTEGER NOT NULL,"
    " typed TEXT NOT NULL, refused INTEGER NOT NULL, PRIMARY KEY (quote_id, seq));"
    "CREATE TABLE quote_deal (quote_id INTEGER PRIMARY KEY REFERENCES quotes(id) ON DELETE CASCADE,"
    " inputs TEXT NOT NULL);"
    "INSERT INTO quotes VALUES (7, 0, '2026-01-02T03:04:05Z', '2026-01-02T03:04:05Z', 'Acme',"
    " 'Kept Through', 'n', '.93', 'Import Makes', 'import', 'KASTOR', 'Arden', 'AR4    ',"
    " 'Arden 4-door sedan', 1, 2, 3, 4, 5, 6, 7, 8, 'PRICE SUMMARY', 10, 'abc');"
    "INSERT INTO quote_actions VALUES (7, 0, 'A', 'PKG1   ', 5, '', 0);"
    "INSERT INTO quote_deal VALUES (7, '{\"price_typed\":true,\"inputs\":{\"price\":\"12345.67\"}}');"
    "PRAGMA application_id = 1346653009; PRAGMA user_version = 2;";

TEST_F(QuoteStoreTest, AnOlderFileIsBroughtForwardWithItsQuotes) {
  raw_sql("quotes.db", kVersion2File);
  auto store = open_store("quotes.db");
  ASSERT_TRUE(store);
  EXPECT_EQ(sqlite_of(*store).query_int("PRAGMA user_version", -1), kQuotesSchema);
  EXPECT_EQ(sqlite_of(*store).query_text("PRAGMA foreign_key_check"), "");
  std::optional<SavedQuote> kept = read_quote(*store, 7);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->customer, "Kept Through");
  EXPECT_EQ(kept->figures.total_list, 8);
  ASSERT_EQ(kept->actions.size(), 1u);
  EXPECT_STREQ(kept->actions[0].code, "PKG1   ");
  ASSERT_TRUE(kept->deal);
  EXPECT_EQ(kept->deal->inputs.price, 1'234'567);
  // It takes updates as a quote of this version does.
  kept->note = "called back";
  ASSERT_EQ(store->save(*kept), std::nullopt);
  EXPECT_EQ(read_quote(*store, 7)->note, "called back");
}

// A number given once is never given again, also after the newest quote
// (or the last unsaved build) is deleted: an outside system holding the
// number would otherwise point at another customer.
TEST_P(EachEngineTest, ANumberIsNeverGivenTwice) {
  std::vector<bool> older_file = {false};
  if (GetParam() == Engine::sqlite) older_file.push_back(true);
  for (bool older : older_file) {
    SCOPED_TRACE(older ? "a file brought forward" : "a new store");
    ASSERT_NO_FATAL_FAILURE(start_afresh());
    if (older) raw_sql(where_, kVersion2File);
    auto store = open_store(where_);
    ASSERT_TRUE(store);
    std::vector<int64_t> given;
    for (int k = 0; k < 3; ++k) {
      SavedQuote q = sample("Customer " + std::to_string(k));
      ASSERT_EQ(k == 1 ? store->keep_unsaved_build(q) : store->save(q), std::nullopt);
      given.push_back(q.id);
      ASSERT_EQ(store->remove(q.id), std::nullopt);
    }
    SavedQuote next = sample("Next");
    ASSERT_EQ(store->save(next), std::nullopt);
    for (int64_t id : given) EXPECT_NE(next.id, id);
    EXPECT_GT(next.id, older ? 7 : 0);
    EXPECT_GT(next.id, given.back());
  }
}

// The list a page at a time gives the whole list in its order, and the
// filter finds a name, a note or a vehicle whatever the letters' case.
TEST_P(EachEngineTest, TheListPagesByKeyAndFilters) {
  auto store = open_store(where_);
  ASSERT_TRUE(store);
  const char* const people[][2] = {{"Ann Archer", ""}, {"Bob", "annex lot"}, {"Cy", "call"},
                                   {"M\xc3\xbcller", "\x81\xfe"}, {"Dee", ""}, {"Eve", "ANNual"},
                                   {"Flo", ""}};
  for (const auto& p : people) {
    SavedQuote q = sample(p[0], p[1]);
    ASSERT_EQ(store->save(q), std::nullopt);
  }
  SavedQuote unsaved = sample("");
  ASSERT_EQ(store->keep_unsaved_build(unsaved), std::nullopt);
  const std::vector<SavedQuote> all = list_of(*store);
  ASSERT_EQ(all.size(), 8u);
  std::vector<int64_t> paged;
  const SavedQuote* after = nullptr;
  std::vector<SavedQuote> page;
  do {
    page = page_of(*store, after, 3, "");
    for (const SavedQuote& q : page) paged.push_back(q.id);
    after = page.empty() ? nullptr : &page.back();
  } while (page.size() == 3);
  std::vector<int64_t> listed;
  for (const SavedQuote& q : all) listed.push_back(q.id);
  EXPECT_EQ(paged, listed);
  EXPECT_TRUE(all[0].unsaved_build);
  struct Filter {
    const char* typed;
    std::vector<std::string> found;  // customers, in the list's order
  } filters[] = {
      {"ANN", {"Eve", "Bob", "Ann Archer"}},
      {"kastor arden ar4", {"", "Flo", "Eve", "Dee", "M\xc3\xbcller", "Cy", "Bob", "Ann Archer"}},
      {"\xc3\xbc", {"M\xc3\xbcller"}},
      {"\x81\xfe", {"M\xc3\xbcller"}},
      {"nobody", {}},
  };
  for (const Filter& f : filters) {
    std::vector<std::string> found;
    for (const SavedQuote& q : page_of(*store, nullptr, 100, f.typed)) found.push_back(q.customer);
    EXPECT_EQ(found, f.found) << f.typed;
  }
}

// Two copies (or a copy and the data tool) on one store: an update lands
// only on the quote it read, as it read it; the loser is told and nothing
// of the other's work is overwritten.
TEST_P(EachEngineTest, AnUpdateNeverOverwritesAnothersChange) {
  struct Case {
    const char* what;
    std::function<void(QuoteStore& other, SavedQuote& theirs)> meddle;
    Staleness now;
    const char* said;
  } cases[] = {
      {"changed by the other copy",
       [](QuoteStore& other, SavedQuote& theirs) {
         theirs.note = "their change";
         ASSERT_EQ(other.save(theirs), std::nullopt);
       },
       Staleness::changed, "was changed by someone else since you opened it; reopen it"},
      {"deleted by the other copy, its number not given again",
       [](QuoteStore& other, SavedQuote& theirs) {
         ASSERT_EQ(other.remove(theirs.id), std::nullopt);
         SavedQuote bob = sample("Bob Brown", "bob note");
         ASSERT_EQ(other.save(bob), std::nullopt);
         ASSERT_NE(bob.id, theirs.id);
       },
       Staleness::gone, "was deleted since you opened it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(start_afresh());
    auto mine = open_store(where_);
    auto other = open_store(where_);
    ASSERT_TRUE(mine && other);
    SavedQuote alice = sample("Alice Adams", "alice note");
    ASSERT_EQ(mine->save(alice), std::nullopt);
    EXPECT_EQ(staleness_of(*mine, alice), Staleness::current);
    std::optional<SavedQuote> theirs = read_quote(*other, alice.id);
    ASSERT_TRUE(theirs);
    ASSERT_NO_FATAL_FAILURE(c.meddle(*other, *theirs));
    const std::vector<SavedQuote> before = list_of(*other);
    EXPECT_EQ(staleness_of(*mine, alice), c.now);
    alice.note = "my change";
    Problem refused = mine->save(alice);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find(c.said), std::string::npos) << *refused;
    const std::vector<SavedQuote> after = list_of(*other);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) {
      EXPECT_EQ(after[k].note, before[k].note);
      EXPECT_EQ(after[k].version, before[k].version);
    }
  }
}

// A deal row the program cannot read is reported with its quote: read
// as no deal, the next save would drop it for good.
TEST_F(QuoteStoreTest, ADealRowThatCannotBeReadIsReported) {
  const char* const rows[] = {
      "UPDATE quote_deal SET inputs = 'not json'",
      "UPDATE quote_deal SET inputs = '{\"price_typed\":false,\"inputs\":{\"colour\":\"red\"}}'",
      "UPDATE quote_deal SET inputs = '{\"price_typed\":false,\"inputs\":{\"term\":\"0\"}}'",
      "UPDATE quote_deal SET inputs = '{\"price_typed\":1,\"inputs\":{}}'",
      "UPDATE quote_deal SET inputs = '{\"price_typed\":true,\"inputs\":{\"price\":\"1\\nterm=7\"}}'",
  };
  for (const char* sql : rows) {
    int64_t id = 0;
    {
      auto store = open_store("quotes.db");
      ASSERT_TRUE(store);
      SavedQuote q = sample("Dee");
      q.deal = DealVisit{true, false, {}};
      ASSERT_EQ(store->save(q), std::nullopt);
      id = q.id;
    }
    raw_sql("quotes.db", sql);
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    SavedQuote q;
    Problem why = store->get(id, q);
    ASSERT_TRUE(why) << sql;
    EXPECT_EQ(why->rfind("quote " + std::to_string(id) + ": ", 0), 0u) << sql << ": " << *why;
  }
}

struct NotOurs {
  const char* what;
  std::function<void(const std::string&)> make;
  const char* said;
};
void PrintTo(const NotOurs& c, std::ostream* os) { *os << c.what; }

class RefusedFileTest : public QuoteStoreTest, public ::testing::WithParamInterface<NotOurs> {};

TEST_P(RefusedFileTest, IsReportedNamingTheFileAndLeftAsItWas) {
  const NotOurs& c = GetParam();
  c.make("quotes.db");
  const std::string before = slurp("quotes.db");
  std::unique_ptr<QuoteStore> store;
  Problem why = QuoteStore::open("quotes.db", store);
  ASSERT_TRUE(why) << c.what;
  EXPECT_FALSE(store) << c.what;
  EXPECT_NE(why->find("quotes.db"), std::string::npos) << *why;
  EXPECT_NE(why->find(c.said), std::string::npos) << c.what << ": " << *why;
  EXPECT_EQ(slurp("quotes.db"), before) << c.what;
  EXPECT_FALSE(file_exists("quotes.db-wal")) << c.what;
}

// One quote saved, the file closed as the program leaves it (in WAL mode).
void saved_by_the_program(const std::string& path) {
  auto store = open_store(path);
  SavedQuote q = sample("Somebody");
  ASSERT_TRUE(store);
  ASSERT_EQ(store->save(q), std::nullopt);
  sqlite_of(*store).exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The same, in the rollback journal mode that lets raw SQL edit it alone.
void ours(const std::string& path) {
  saved_by_the_program(path);
  // The journal mode is kept in the database file, so it outlasts this connection. Later edits
  // then leave no -wal file to upset the check made after the refusal.
  raw_sql(path, "PRAGMA journal_mode = DELETE");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileTest,
    ::testing::Values(
        NotOurs{"text file", [](const std::string& p) { std::ofstream(p) << "customer;price\nAnn;100\n"; },
                "is not a database"},
        NotOurs{"another program's database",
                [](const std::string& p) { raw_sql(p, "CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('x');"); },
                "belongs to another program"},
        NotOurs{"newer version",
                [](const std::string& p) { ours(p); raw_sql(p, "PRAGMA user_version = 7"); },
                "newer version"}),
    [](const ::testing::TestParamInfo<NotOurs>& info) { return test_name(info.param.what); });

// Garbage over the second page of a file of ours, where the tables' rows are.
void damage(const std::string& path) {
  ours(path);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096 + 8);
  for (int i = 0; i < 2000; ++i) f.put(static_cast<char>(0xA5 ^ i));
}

// The whole file is checked on demand, and on opening only when the last
// copy to use it left its journal behind (it did not close the file):
// either way a damaged file is reported and never written.
TEST_F(QuoteStoreTest, ADamagedFileIsFoundByTheCheckAndAfterAnUncleanClose) {
  damage("quotes.db");
  {
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store) << "a clean close, so no check on opening";
    Problem found = store->check();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rfind("is damaged (", 0), 0u) << *found;
  }
  const std::string before = slurp("quotes.db");
  write_file("quotes.db-wal", std::string(64, 'x'));  // as a killed copy leaves it
  std::unique_ptr<QuoteStore> reopened;
  Problem why = QuoteStore::open("quotes.db", reopened);
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("quotes.db: is damaged"), std::string::npos) << *why;
  EXPECT_TRUE(slurp("quotes.db") == before) << "the damaged file was written";
}

// The journal beside a file another copy has open is that copy's, not the
// trace of an unclean close: the file is checked on opening only once that
// copy is gone without closing it.
TEST_F(QuoteStoreTest, OnlyAJournalNobodyHoldsOpenMeansAnUncleanClose) {
  ASSERT_NO_FATAL_FAILURE(save_quotes_before("quotes.db", 2));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    auto store = open_store("quotes.db");
    SavedQuote q = sample("Kept Open");
    if (!store || store->save(q)) _exit(1);
    if (::write(ready[1], "r", 1) != 1) _exit(2);
    pause();
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_TRUE(file_exists("quotes.db-wal"));
  auto opened_checked = [] {
    auto store = open_store("quotes.db");
    EXPECT_TRUE(store);
    return store && static_cast<SqliteSession&>(store->session()).checked_on_opening();
  };
  EXPECT_FALSE(opened_checked()) << "another copy has it open";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(opened_checked()) << "that copy was killed with the file open";
  EXPECT_FALSE(opened_checked()) << "the last open closed it cleanly";
}

TEST_F(QuoteStoreTest, PRICEDESK_QUOTES_NamesAnotherFile) {
  ::setenv("PRICEDESK_QUOTES", "/elsewhere/q.db", 1);
  // The variable gives the whole path and the directory passed in is ignored. Only names are
  // compared, so no such file needs to exist.
  EXPECT_EQ(quotes_path("data"), "/elsewhere/q.db");
  ::unsetenv("PRICEDESK_QUOTES");
  EXPECT_EQ(quotes_path("data"), "data/quotes.db");
  // The current directory adds no prefix, so the result is not "./quotes.db".
  EXPECT_EQ(quotes_path("."), "quotes.db");
}

TEST_P(EachEngineTest, TwoCopiesOfTheProgramBothSave) {
  auto one = open_store(where_);
  auto two = open_store(where_);
  ASSERT_TRUE(one && two);
  for (int k = 0; k < 5; ++k) {
    SavedQuote a = sample("one " + std::to_string(k)), b = sample("two " + std::to_string(k));
    ASSERT_EQ(one->save(a), std::nullopt);
    ASSERT_EQ(two->save(b), std::nullopt);
  }
  EXPECT_EQ(list_of(*one).size(), 10u);
}

// Copies of the program started together on a folder with no quotes file
// yet: each sets it up or finds it set up by another, and each saves.
TEST_P(EachEngineTest, CopiesOpeningANewFileAtOnceAllSave) {
  constexpr int kRounds = 8, kCopies = 6;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_NO_FATAL_FAILURE(start_afresh());
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> copies;
    for (int k = 0; k < kCopies; ++k) {
      pid_t pid = fork();
      if (pid == 0) {
        ::close(gate[1]);
        char c;
        (void)!::read(gate[0], &c, 1);  // until the gate opens for all at once
        std::unique_ptr<QuoteStore> store;
        if (Problem cannot = QuoteStore::open(where_, store)) {
          std::fprintf(stderr, "copy %d: %s\n", k, cannot->c_str());
          _exit(1);
        }
        SavedQuote q = sample("Copy " + std::to_string(k));
        _exit(store->save(q) ? 2 : 0);
      }
      copies.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : copies) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    auto store = open_store(where_);
    ASSERT_TRUE(store);
    EXPECT_EQ(list_of(*store).size(), static_cast<size_t>(kCopies)) << "round " << round;
  }
}

TEST_F(QuoteStoreTest, ALockHeldPastTheTimeoutFailsTheSaveAndNothingElse) {
  auto store = open_store("quotes.db");
  SavedQuote first = sample("First");
  ASSERT_TRUE(store);
    ASSERT_EQ(store->save(first), std::nullopt);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open("quotes.db", &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  SavedQuote q = sample("Waiting");
  Problem refused = store->save(q);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("locked"), std::string::npos) << *refused;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->save(q), std::nullopt);
  EXPECT_EQ(list_of(*store).size(), 2u);
}

TEST_F(QuoteStoreTest, AReadOnlyFileSaysSoAndKeepsItsQuotes) {
  saved_by_the_program("quotes.db");
  ASSERT_EQ(::chmod("quotes.db", 0444), 0);
  ASSERT_EQ(::chmod(dir().c_str(), 0555), 0);
  int rc = in_child(
      [] {
        std::unique_ptr<QuoteStore> store;
        if (Problem cannot = QuoteStore::open("quotes.db", store))
          return cannot->find("quotes.db") != std::string::npos ? 10 : 1;
        std::vector<SavedQuote> listed;
        if (store->list(listed) || listed.size() != 1) return 2;
        SavedQuote q = sample("Not Kept");
        Problem refused = store->save(q);
        if (!refused) return 3;
        return refused->find("readonly") != std::string::npos ? 0 : 4;
      },
      true);
  ::chmod(dir().c_str(), 0755);
  ::chmod("quotes.db", 0644);
  // The quotes are listed as they stand and the save is refused; never is
  // a quote lost or added.
  EXPECT_EQ(rc, 0);
  expect_listed("quotes.db", 1);
}

// A disk that fills in the middle of a save (the file size limit stands in
// for it): the save says why, and every quote saved before is there.
TEST_F(QuoteStoreTest, AFullDiskFailsTheSaveAndLosesNoOtherQuote) {
  ASSERT_NO_FATAL_FAILURE(save_quotes_before("quotes.db", 3));
  int rc = in_child(
      [] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
        auto store = open_store("quotes.db");
        if (!store) return 1;
        SavedQuote q = sample("Too Big");
        q.printout.assign(300000, 'x');
        Problem refused = store->save(q);
        return refused && !refused->empty() ? 0 : 2;
      },
      false);
  EXPECT_EQ(rc, 0);
  auto store = open_store("quotes.db");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->check(), std::nullopt);
  std::vector<SavedQuote> kept = list_of(*store);
  ASSERT_EQ(kept.size(), 3u);
  for (const SavedQuote& listed : kept) EXPECT_EQ(listed.customer.rfind("Before ", 0), 0u);
}

// On a disk with no room left (no file may grow: the size limit stands
// in), SQLite cannot make the shared-memory file a WAL database is read
// through; the quotes are listed all the same, and a save says why not.
TEST_F(QuoteStoreTest, AFullDiskStillListsTheQuotes) {
  ASSERT_NO_FATAL_FAILURE(save_quotes_before("quotes.db", 3));
  ASSERT_FALSE(file_exists("quotes.db-shm"));
  int rc = in_child(
      [] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{0, 0};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
        std::unique_ptr<QuoteStore> store;
        if (Problem cannot = QuoteStore::open("quotes.db", store)) {
          std::fprintf(stderr, "%s\n", cannot->c_str());
          return 1;
        }
        std::vector<SavedQuote> listed;
        if (store->list(listed) || listed.size() != 3) return 2;
        SavedQuote q = sample("No Room");
        return store->save(q) ? 0 : 3;
      },
      false);
  EXPECT_EQ(rc, 0);
  expect_listed("quotes.db", 3);
}

TEST_P(EachEngineTest, AKillInTheMiddleOfSavingLosesNoOtherQuote) {
  ASSERT_NO_FATAL_FAILURE(save_quotes_before(where_, 20));
  size_t saving = 0;
  for (int round = 0; round < 5; ++round) {
    pid_t pid = fork();
    if (pid == 0) {
      auto store = open_store(where_);
      SavedQuote q = sample("Saving");
      q.printout.assign(200000, 'x');
      q.actions.resize(300, q.actions[0]);
      for (;;) {
        q.id = 0;
        store->save(q);
      }
    }
    usleep(static_cast<useconds_t>(20000 + round * 15000));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto store = open_store(where_);
    ASSERT_TRUE(store) << "round " << round << "";
    EXPECT_EQ(store->check(), std::nullopt);
    int before = 0;
    for (const SavedQuote& listed : list_of(*store)) {
      auto q = read_quote(*store, listed.id);
      ASSERT_TRUE(q);
      // A quote is there whole, with all its steps, or not at all.
      EXPECT_EQ(q->actions.size(), listed.customer == "Saving" ? 300u : 2u);
      before += listed.customer.rfind("Before ", 0) == 0;
      saving += listed.customer == "Saving";
    }
    EXPECT_EQ(before, 20) << "round " << round;
  }
  EXPECT_GT(saving, 0u) << "the killed copy never got a save through";
}

// The server drops the connection of a copy that is saving, again and
// again (an administrator, the network), or is stopped at once and started
// again under it (a crash): every save the copy was told had worked is
// there whole, the ones that failed said why, and the copy goes on saving
// on a new connection.
struct ServerFault {
  const char* what;
  bool (*strike)(const std::string& where);
  int times;
};

// A database that holds another program's tables, or our schema of a
// newer version, is refused naming it and left exactly as it was; a URL
// that carries a password is refused before anything connects.
TEST_F(QuoteStoreTest, ADatabaseNotOursIsRefusedAndLeftAsItWas) {
  PD_REQUIRE_POSTGRES();
  PostgresServer& pg = PostgresServer::shared();
  struct Case {
    const char* what;
    const char* sql;  // what the database holds first
    const char* said;
  } cases[] = {
      {"another program's tables", "CREATE TABLE songs (title text); INSERT INTO songs VALUES ('x')",
       "belongs to another program"},
      {"our schema, newer", nullptr, "was written by a newer version of the program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string where = pg.fresh_database();
    ASSERT_FALSE(where.empty());
    if (c.sql) {
      ASSERT_TRUE(pg.run_sql(where, c.sql));
    } else {
      ASSERT_TRUE(open_store(where));
      ASSERT_TRUE(pg.run_sql(where, "UPDATE pricedesk_schema SET version = 9"));
    }
    std::unique_ptr<QuoteStore> store;
    Problem why = QuoteStore::open(where, store);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(where + ": " + c.said), std::string::npos) << *why;
    if (c.sql) {
      EXPECT_FALSE(pg.run_sql(where, "SELECT 1 FROM quotes")) << "nothing was made";
    } else {
      // 1/0, an error, unless the newer version is there as it was.
      EXPECT_TRUE(pg.run_sql(where, "SELECT 1 / count(*) FROM pricedesk_schema WHERE version = 9"));
    }
  }
  std::unique_ptr<QuoteStore> store;
  Problem why = QuoteStore::open("postgresql://dealer:s3cret@localhost/quotes", store);
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("a password in the address is refused"), std::string::npos) << *why;
  EXPECT_EQ(why->find("s3cret"), std::string::npos) << *why;
}

void PrintTo(const ServerFault& f, std::ostream* os) { *os << f.what; }

class ServerFaultTest : public QuoteStoreTest, public ::testing::WithParamInterface<ServerFault> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerFaultTest,
    ::testing::Values(ServerFault{"connections dropped",
                                  [](const std::string& where) {
                                    return PostgresServer::shared().drop_connections(where);
                                  },
                                  6},
                      ServerFault{"server restarted",
                                  [](const std::string&) { return PostgresServer::shared().restart(); },
                                  2}),
    [](const ::testing::TestParamInfo<ServerFault>& info) { return test_name(info.param.what); });

TEST_P(ServerFaultTest, LosesNoSavedQuote) {
  const ServerFault& fault = GetParam();
  PD_REQUIRE_POSTGRES();
  const std::string where = PostgresServer::shared().fresh_database();
  ASSERT_FALSE(where.empty());
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  pid_t pid = fork();
  if (pid == 0) {
    ::close(told[0]);
    auto store = open_store(where);
    if (!store) _exit(1);
    // As a dealer would: a save that fails is said, and tried again a
    // moment later, until 300 are through.
    for (int k = 0, through = 0; through < 300 && k < 20000; ++k) {
      SavedQuote q = sample("Saving " + std::to_string(k));
      q.actions.resize(50, q.actions[0]);
      Problem failed = store->save(q);
      int64_t said = failed ? -1 : q.id;
      if (failed && failed->empty()) _exit(2);  // a failure must say why
      if (::write(told[1], &said, sizeof said) != sizeof said) _exit(3);
      if (failed) usleep(5000);
      through += !failed;
    }
    _exit(0);
  }
  ::close(told[1]);
  for (int round = 0; round < fault.times; ++round) {
    usleep(30000);
    EXPECT_TRUE(fault.strike(where)) << fault.what;
  }
  std::vector<int64_t> saved;
  int failed = 0;
  int64_t said;
  while (::read(told[0], &said, sizeof said) == sizeof said) {
    if (said < 0)
      ++failed;
    else
      saved.push_back(said);
  }
  ::close(told[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto store = open_store(where);
  ASSERT_TRUE(store);
  for (int64_t id : saved) {
    std::optional<SavedQuote> q = read_quote(*store, id);
    ASSERT_TRUE(q) << "quote " << id << " was reported saved";
    EXPECT_EQ(q->actions.size(), 50u);
  }
  // A commit whose answer the fault cut off may still have gone through:
  // such a quote is there whole, never half of one.
  const std::vector<SavedQuote> listed = list_of(*store);
  EXPECT_LE(listed.size(), saved.size() + static_cast<size_t>(failed));
  for (const SavedQuote& l : listed) {
    std::optional<SavedQuote> q = read_quote(*store, l.id);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->actions.size(), 50u) << "quote " << l.id << " is half-written";
  }
  EXPECT_EQ(saved.size(), 300u) << failed << " saves failed";
  EXPECT_GT(failed, 0) << "the fault never met a save";
  EXPECT_EQ(store->check(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Engines, EachEngineTest,
                         ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const ::testing::TestParamInfo<Engine>& info) { return engine_name(info.param); });

}  // namespace
}  // namespace pricedesk::test
