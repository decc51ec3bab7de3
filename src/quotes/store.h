// Saved quotes: the SQLite file that keeps priced vehicles for their
// customers, and the one "last unsaved build".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quotes/sqlsession.h"
#include "shell/problem.h"
#include "loan/dealvisit.h"
#include "selection/buildlog.h"

namespace pricedesk {

// Whole dollars, as the screens show them.
struct QuoteFigures {
  int64_t style_cost = 0, style_list = 0;
  int64_t ship_cost = 0, ship_list = 0;
  int64_t opt_cost = 0, opt_list = 0;
  int64_t total_cost = 0, total_list = 0;
  bool operator==(const QuoteFigures&) const = default;
};

// What the model's data was when the quote was priced.
struct DataFingerprint {
  int64_t size = -1;  // -1: the file could not be read
  std::string hash;   // FNV-1a, 64 bits, in hex
  // The file's modification date (UTC, YYYY-MM-DD) when it was read; not
  // kept with a quote, and no part of telling two data files apart.
  std::string date;
  bool operator==(const DataFingerprint& o) const { return size == o.size && hash == o.hash; }
};

struct SavedQuote {
  int64_t id = 0;  // 0 until stored; a number once given is never given again
  // Which stored quote this is: a random identity given when it is first
  // stored, and a version counted up by every save, so that an update
  // replaces only the very quote it read, as it read it.
  std::string uid;
  int64_t version = 0;
  bool unsaved_build = false;
  std::string created, changed;  // UTC, ISO 8601
  std::string owner, customer, note;
  std::string model_year;
  std::string makefile_title, makefile_name;
  std::string make, model, style_code, style_desc;
  std::vector<BuildAction> actions;
  QuoteFigures figures;
  std::string printout;  // form 1, as it was printed at saving
  DataFingerprint data;
  // The deal worksheet's inputs, when it was used for this build.
  std::optional<DealVisit> deal;
};

// The deal as the file keeps it: a JSON object, {"price_typed": false,
// "inputs": {"price": "25000.00", ...}}, each input by the worksheet's
// field name in the text form that field reads back; and its reader.
nlohmann::ordered_json deal_record(const DealVisit& deal);
Problem deal_from_record(const nlohmann::json& record, DealVisit& deal);
std::string deal_record_text(const DealVisit& deal);
Problem deal_record_from_text(const std::string& text, DealVisit& deal);

// The file the quotes are kept in: PRICEDESK_QUOTES when set, else
// quotes.db in dir.
std::string quotes_path(const std::string& dir);


// Whether a quote read earlier is still the one in the file, as it was read.
enum class Staleness {
  current,
  changed,  // someone saved it since
  gone,     // deleted since, or the file no longer holds that quote
};

// Where the quotes are kept: a path names a SQLite file, a postgresql://
// (or postgres://) URL a PostgreSQL database.
bool names_postgresql(const std::string& where);

class QuoteStore {
 public:
  // Opens the store at `where` (a SQLite file, created when there is none,
  // or a PostgreSQL database) into store and brings its schema up to date.
  // A store that is not ours, not a database, damaged, or of a newer
  // version is left exactly as it is: why not, naming it (store is then
  // left as it was).
  static Problem open(const std::string& where, std::unique_ptr<QuoteStore>& store);
  // The store over a session already open on a set-up schema.
  explicit QuoteStore(std::unique_ptr<SqlSession> session) : db_(std::move(session)) {}

  // Stores q (a new quote when q.id is 0, else replaces quote q.id), in
  // one transaction; sets q.id, its version and its times.  An update
  // replaces only the quote q was read as (its uid and version): when that
  // quote has been changed or deleted since, nothing is written and the
  // answer says which (quote_changed_elsewhere, quote_gone).  Why not, when
  // the store refused it; nothing of it is then stored.  replacing_unsaved:
  // the id of the last unsaved build q was reopened from, deleted in the
  // same transaction while it is still the last unsaved build (0: none).
  Problem save(SavedQuote& q, int64_t replacing_unsaved = 0);
  // What became of the quote q was read as, into now.
  Problem staleness(const SavedQuote& q, Staleness& now);
  // Keeps q as the one last unsaved build, replacing the one before.
  Problem keep_unsaved_build(SavedQuote& q);
  // Deletes quote id; "no quote ID" when there is none (no_such_quote).
  Problem remove(int64_t id);

  // Every quote, the last unsaved build first, then newest first, added to
  // into; without their action logs and printouts (get gives those).  On a
  // problem, the quotes read before it stay in into.
  Problem list(std::vector<SavedQuote>& into);
  // Quote id whole into q; no_such_quote when there is none.  On a
  // problem, q is left as it was.
  Problem get(int64_t id, SavedQuote& q);
  // The list a page at a time, added to into as list does: at most limit
  // quotes in the list's order that come after `after` (nullptr: from the
  // top) and whose customer, note or vehicle contains filter (letters
  // without case; empty: every quote).  Only the listed columns are read,
  // by the index the list is kept in, so a page costs the same however
  // many quotes there are.
  Problem list_page(const SavedQuote* after, size_t limit, const std::string& filter,
                    std::vector<SavedQuote>& into);

  // Stores q whole as it stands, its number, identity, version and times
  // kept (a copy from another store), replacing a quote of the same number
  // and identity; refused when another quote has that number.
  Problem put_copy(const SavedQuote& q);
  // The engine's full check of the store.
  Problem check() { return db_->check_integrity(); }

  // False once the file has been deleted or replaced since it was opened:
  // what is written then goes nowhere anyone will find it.
  bool still_there() const { return db_->still_there(); }

  const std::string& path() const { return db_->where(); }
  SqlSession& session() { return *db_; }

 private:
  Problem write_as(SavedQuote& q, bool unsaved_build, int64_t replacing_unsaved);
  Problem write(SavedQuote& q, int64_t replacing_unsaved);
  Problem store_row(SavedQuote& q);
  Problem write_steps_and_deal(const SavedQuote& q);
  Problem write_deal(const SavedQuote& q);
  Problem read_deal(SavedQuote& q);
  std::unique_ptr<SqlSession> db_;
};

// What remove and get say of an id no quote has.
std::string no_such_quote(int64_t id);
// What save says of an update that would overwrite another's work.
std::string quote_changed_elsewhere(int64_t id);
std::string quote_gone(int64_t id);
// Which of those two save said of quote id: changed or gone; current for
// any other problem.
Staleness staleness_said(const std::string& problem, int64_t id);

// FNV-1a of bytes, 64 bits, in hex: a data file's fingerprint, a quote's
// digest.
std::string fnv1a_hex(const std::string& bytes);
// Every stored field of q (steps and deal included), as a digest: two
// stores hold the same quote when their digests agree.
std::string quote_digest(const SavedQuote& q);

// The current time, UTC, as ISO 8601 ("2026-12-24T20:56:51Z").
std::string utc_now();

}  // namespace pricedesk
