// The saved-quotes store at a dealer group's size: 100,096 quotes on each
// engine (the SQLite file; PostgreSQL when a server of our own can start)
// against the same store holding one quote.  What a dealer waits for: the
// F7 list's first page, one filter letter, reopening a quote, a save, and
// `quotes list | head`; and the memory the first page costs.
//   bench_quote_store PRICEDESK_DATA_TOOL
// Goals: each figure at 100,096 quotes within 3 times the one-quote store
// and, as absolute budgets, the first page and `quotes list | head` under
// 20 ms, and `quotes list | head` (which reads the list a page at a time,
// as the F7 list does) under 10 MB more peak memory than on the one-quote
// store.  Exit 1 on a miss.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "measure.h"
#include "quotes/store.h"
#include "support/pg_server.h"
#include "support/sample_quote.h"

using namespace pricedesk;
using namespace pricedesk::bench;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSaved = 782, kDoublings = 7;  // 782 x 2^7 = 100,096

// A quote of a realistic size: a printout of 1 KB and ten steps.
SavedQuote sample(int k) {
  SavedQuote q = pricedesk::test::sample_quote("Customer " + std::to_string(k),
                                               "stock " + std::to_string(1000 + k));
  q.printout.assign(1000, 'p');
  q.actions.resize(10, q.actions[0]);
  return q;
}

// Every quote and its steps again under new numbers and identities, in
// one transaction: the SQL both engines speak.
bool double_quotes(QuoteStore& store) {
  SqlSession& db = store.session();
  SqlTransaction tx(db);
  auto top = db.prepare("SELECT max(id) FROM quotes");
  if (!tx.begun() || top->step() != SqlStatement::kRow) return false;
  const int64_t offset = top->int_at(0);
  auto quotes = db.prepare(
      "INSERT INTO quotes (id, unsaved_build, created, changed, owner, customer, note, model_year,"
      " makefile_title, makefile_name, make, model, style_code, style_desc, style_cost, style_list,"
      " ship_cost, ship_list, opt_cost, opt_list, total_cost, total_list, printout, data_size,"
      " data_hash, uid, version) SELECT id + ?1, unsaved_build, created, changed, owner, customer,"
      " note, model_year, makefile_title, makefile_name, make, model, style_code, style_desc,"
      " style_cost, style_list, ship_cost, ship_list, opt_cost, opt_list, total_cost, total_list,"
      " printout, data_size, data_hash, uid || ?2, version FROM quotes");
  quotes->bind(1, offset).bind(2, std::to_string(offset));
  auto steps = db.prepare(
      "INSERT INTO quote_actions (quote_id, seq, kind, code, ref, typed, refused)"
      " SELECT quote_id + ?1, seq, kind, code, ref, typed, refused FROM quote_actions");
  steps->bind(1, offset);
  return quotes->step() == SqlStatement::kDone && steps->step() == SqlStatement::kDone &&
         !db.numbers_follow_copied() && tx.commit();
}

std::unique_ptr<QuoteStore> filled(const std::string& where, bool large) {
  std::unique_ptr<QuoteStore> store;
  if (Problem cannot = QuoteStore::open(where, store)) {
    std::fprintf(stderr, "%s\n", cannot->c_str());
    return nullptr;
  }
  for (int k = 0; k < (large ? kSaved : 1); ++k) {
    SavedQuote q = sample(k);
    if (Problem cannot = store->save(q)) {
      std::fprintf(stderr, "%s\n", cannot->c_str());
      return nullptr;
    }
  }
  for (int d = 0; large && d < kDoublings; ++d)
    if (!double_quotes(*store)) {
      std::fprintf(stderr, "doubling: %s\n", store->session().error().c_str());
      return nullptr;
    }
  return store;
}

template <class F>
std::vector<double> micros_each(F&& f, int rounds) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return t;
}

// Peak memory (kB) of `quotes list` read as far as a screenful, as
// `| head` reads it: a process of its own, so that its peak is its own.
long list_head_peak_kb(const std::string& tool, const std::string& where) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    execl(tool.c_str(), tool.c_str(), "quotes", "--store", where.c_str(), "list", (char*)nullptr);
    _exit(127);
  }
  ::close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[512];
  for (int k = 0; k < 21 && in && std::fgets(line, sizeof line, in); ++k) {
  }
  if (in) std::fclose(in);
  int status = 0;
  struct rusage usage{};
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

struct Figures {
  std::vector<double> first_page, letter, rare, reopen, save, list_head;
};

Figures measure(QuoteStore& store, const std::string& where, const std::string& tool, int rounds) {
  Figures f;
  std::vector<SavedQuote> top;
  store.list_page(nullptr, 1, "", top);
  const int64_t some = top.empty() ? 1 : top[0].id / 2 + 1;
  auto page = [&store](const char* filter) {
    std::vector<SavedQuote> listed;
    store.list_page(nullptr, 21, filter, listed);
  };
  f.first_page = micros_each([&] { page(""); }, rounds);
  f.letter = micros_each([&] { page("c"); }, rounds);
  // A filter no quote passes reads every row: no index serves a part of a name.
  f.rare = micros_each([&] { page("qz"); }, rounds);
  f.reopen = micros_each([&] {
    SavedQuote q;
    store.get(some, q);
  }, rounds);
  int k = 0;
  f.save = micros_each([&] {
    SavedQuote q = sample(k++);
    store.save(q);
  }, rounds);
  const std::string cmd = tool + " quotes --store '" + where + "' list | head -20 > /dev/null";
  f.list_head = micros_each([&] { (void)!std::system(cmd.c_str()); }, rounds);
  return f;
}

int missed_budgets = 0;

void budget(const char* what, double value, double limit, const char* unit) {
  bool met = value <= limit;
  std::printf("%s: %.1f %s, budget %.0f %s  %s\n", what, value, unit, limit, unit, met ? "met" : "MISSED");
  if (!met) ++missed_budgets;
}

void run_engine(const char* name, const std::string& large_at, const std::string& small_at,
                const std::string& tool, Report& report) {
  auto start = Clock::now();
  auto large = filled(large_at, true);
  auto small = filled(small_at, false);
  if (!large || !small) {
    std::printf("%s: the stores could not be filled\n", name);
    ++missed_budgets;
    return;
  }
  std::printf("== %s: 100,096 quotes filled in %.1f s\n", name,
              std::chrono::duration<double>(Clock::now() - start).count());
  const int rounds = rounds_wanted(9);
  Figures big = measure(*large, large_at, tool, rounds), one = measure(*small, small_at, tool, rounds);
  const std::string ref = "one quote";
  report.figure(std::string(name) + ": F7 list, first page", "us", big.first_page, ref, one.first_page, 3);
  report.figure(std::string(name) + ": one filter letter", "us", big.letter, ref, one.letter, 3);
  report.figure(std::string(name) + ": a filter no quote passes (every row read)", "us", big.rare, ref,
                one.rare);
  report.figure(std::string(name) + ": reopen a quote", "us", big.reopen, ref, one.reopen, 3);
  report.figure(std::string(name) + ": save a quote", "us", big.save, ref, one.save, 3);
  report.figure(std::string(name) + ": quotes list | head", "us", big.list_head, ref, one.list_head, 3);
  budget("  first page (min)", spread_of(big.first_page).min, 20000, "us");
  budget("  quotes list | head (min)", spread_of(big.list_head).min, 20000, "us");
  const long peak_one = list_head_peak_kb(tool, small_at), peak_big = list_head_peak_kb(tool, large_at);
  std::printf("  quotes list | head, peak memory: %ld kB (one quote: %ld kB)\n", peak_big, peak_one);
  budget("  quotes list | head, peak memory above the one-quote store", static_cast<double>(peak_big - peak_one) / 1024.0,
         10, "MB");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_quote_store PRICEDESK_DATA_TOOL\n");
    return 2;
  }
  const std::string tool = argv[1];
  char folder[] = "/tmp/pdqs.XXXXXX";
  if (!mkdtemp(folder)) return 2;
  Report report;
  run_engine("SQLite", std::string(folder) + "/large.db", std::string(folder) + "/one.db", tool, report);
  pricedesk::test::PostgresServer& pg = pricedesk::test::PostgresServer::shared();
  if (pg.running()) {
    run_engine("PostgreSQL", pg.fresh_database(), pg.fresh_database(), tool, report);
  } else {
    std::printf("PostgreSQL: not measured, the server cannot start: %s\n", pg.why_not().c_str());
    ++missed_budgets;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  int status = report.finish();
  return status != 0 || missed_budgets != 0 ? 1 : 0;
}
