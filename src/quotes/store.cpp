/*
 * Saves, lists, reads and deletes quotes in a SQL database, turning a quote into one quotes row,
 * its build steps into quote_actions rows and its deal inputs into one JSON text. The column list,
 * INSERT, UPDATE, binding, reading and digest all follow one column visitor, so they agree on
 * order. A save holds one write transaction around row, steps and deal; a failure returns before
 * the commit, and the transaction's destructor rolls back. An update carries the identity and
 * version the quote was read with, and when it matches no row, a second query tells a changed
 * quote from a deleted one.
 */
#include "quotes/store.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <limits>
#include <string_view>
#include <type_traits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "quotes/pgsession.h"
#include "quotes/sqlite_store.h"

namespace pricedesk {

namespace {

// A quote's own columns after its id, in the order they are listed, bound
// and read: f(column, field) for each.  The printout is the one that a
// list leaves out; the identity and version come last, as the update's
// condition.
template <class Quote, class Visit>
void each_column(Quote& q, Visit&& f) {
  // The place in this list is the parameter number: with the id as ?1, unsaved_build is ?2,
  // printout ?23 and version ?27. A column added here must also exist in the quotes table, so it
  // needs a schema step; moving one changes the digests.
  f("unsaved_build", q.unsaved_build);
  f("created", q.created);
  f("changed", q.changed);
  f("owner", q.owner);
  f("customer", q.customer);
  f("note", q.note);
  f("model_year", q.model_year);
  f("makefile_title", q.makefile_title);
  f("makefile_name", q.makefile_name);
  f("make", q.make);
  f("model", q.model);
  f("style_code", q.style_code);
  f("style_desc", q.style_desc);
  auto& fig = q.figures;
  f("style_cost", fig.style_cost);
  f("style_list", fig.style_list);
  f("ship_cost", fig.ship_cost);
  f("ship_list", fig.ship_list);
  f("opt_cost", fig.opt_cost);
  f("opt_list", fig.opt_list);
  f("total_cost", fig.total_cost);
  f("total_list", fig.total_list);
  f("printout", q.printout);
  f("data_size", q.data.size);
  f("data_hash", q.data.hash);
  f("uid", q.uid);
  f("version", q.version);
}

constexpr std::string_view kPrintout = "printout";

// The columns of each_column by name, the printout left out unless asked
// for.
std::vector<std::string_view> column_names(bool with_printout) {
  std::vector<std::string_view> names;
  // Visited for the column names alone; its values are not looked at.
  SavedQuote none;
  each_column(none, [&](std::string_view column, const auto&) {
    if (with_printout || column != kPrintout) names.push_back(column);
  });
  return names;
}

std::string columns_sql(bool with_printout) {
  std::string sql = "id";
  for (std::string_view c : column_names(with_printout)) (sql += ", ") += c;
  return sql;
}

// "id, unsaved_build, ...": what a query lists, in each_column's order.
const std::string& listed_columns(bool with_printout) {
  static const std::string with = columns_sql(true), without = columns_sql(false);
  return with_printout ? with : without;
}

// The new row: its number from new_id_sql (?1), the rest as bind_quote
// binds them.
std::string insert_quote_sql(const SqlSession& db) {
  // Static, since the 26 columns give the same ", ?2" to ", ?27" for any session. The id's
  // expression differs by engine and so is added on each call; SQLite's NULLIF(?1, 0) turns id 0
  // into NULL, which makes the table pick the next number.
  static const std::string values = [] {
    std::string v;
    const size_t count = column_names(true).size();
    for (size_t at = 2; at <= count + 1; ++at) v += ", ?" + std::to_string(at);
    return v;
  }();
  return "INSERT INTO quotes (" + listed_columns(true) + ") VALUES (" + db.new_id_sql() + values +
         ") RETURNING id";
}

// Every column but the id, the identity and the version set from ?2..; the
// identity and version as read are the condition, and the version counts up.
std::string update_quote_sql() {
  std::string sql = "UPDATE quotes SET ";
  // Starts at the id's ?1. The number counts up for the identity and version too, though they go
  // to the condition, so that the numbers stay those bind_quote uses.
  int at = 1;
  std::string condition;
  for (std::string_view c : column_names(true)) {
    const std::string param = "?" + std::to_string(++at);
    if (c == "uid" || c == "version") {
      condition += " AND " + std::string(c) + " = " + param;
      continue;
    }
    sql += std::string(c) + " = " + param + ", ";
  }
  // Follows the ", " left by the last column. The end reads WHERE id = ?1 AND uid = ?26 AND
  // version = ?27, and RETURNING lets run count one row for a hit and none for a miss.
  return sql + "version = version + 1 WHERE id = ?1" + condition + " RETURNING id";
}

const std::string& update_quote() {
  static const std::string sql = update_quote_sql();
  return sql;
}

// 128 random bits in hex: a quote's identity.
std::string random_uid() {
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  static const char hex[] = "0123456789abcdef";
  // High half of each byte first, 32 characters in all: the same form the schema step gives older
  // quotes with lower(hex(randomblob(16))).
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// A row of listed_columns(with_printout).
SavedQuote quote_from_row(const SqlStatement& st, bool with_printout) {
  SavedQuote q;
  int c = 0;
  q.id = st.int_at(c++);
  each_column(q, [&](std::string_view column, auto& field) {
    using Field = std::decay_t<decltype(field)>;
    // Returns without advancing c, because the row has no such column: data_size is then read from
    // column 22, where a row with the printout has it in 23.
    if (column == kPrintout && !with_printout) return;
    if constexpr (std::is_same_v<Field, std::string>)
      field = st.text_at(c++);
    else if constexpr (std::is_same_v<Field, bool>)
      field = st.int_at(c++) != 0;
    else
      field = st.int_at(c++);
  });
  return q;
}

// The quote's own row: its id as ?1, its columns as ?2.. in each_column's
// order.
void bind_quote(SqlStatement& st, const SavedQuote& q) {
  st.bind(1, q.id);
  int at = 1;
  each_column(q, [&](std::string_view, const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    // The braces refuse a narrowing conversion when compiled, so a field whose type does not fit
    // int64_t cannot be bound by mistake.
    if constexpr (std::is_same_v<Field, std::string>)
      st.bind(++at, field);
    else
      st.bind(++at, int64_t{field});
  });
}

// Runs a statement that gives no rows (or rows nobody reads); the number
// of rows it gave, or -1 with the session's error.
int64_t run(SqlStatement& st) {
  int64_t rows = 0;
  SqlStatement::Step step;
  while ((step = st.step()) == SqlStatement::kRow) ++rows;
  return step == SqlStatement::kDone ? rows : -1;
}

}  // namespace

// Only fields in use are written, in the order of the field table, so equal inputs give equal
// text, which quote_digest relies on. That the worksheet was opened is not stored: a record's
// presence says so, and reading one sets it.
nlohmann::ordered_json deal_record(const DealVisit& deal) {
  nlohmann::ordered_json inputs = nlohmann::ordered_json::object();
  int count = 0;
  const DealField* fields = deal_fields(count);
  for (int k = 0; k < count; ++k)
    if (deal_field_in_use(deal.inputs, fields[k]))
      inputs[fields[k].name] = deal_field_text(deal.inputs, fields[k]);
  return {{"price_typed", deal.price_typed}, {"inputs", inputs}};
}

Problem deal_from_record(const nlohmann::json& record, DealVisit& deal) {
  // The order of the tests matters: contains comes before the lookup, since a const JSON object
  // must not be indexed by a missing key. A missing price_typed comes back as null, which is not a
  // boolean, and is refused too.
  if (!record.is_object() || !record.contains("inputs") || !record["inputs"].is_object() ||
      !record.value("price_typed", nlohmann::json()).is_boolean())
    return "the deal inputs are not in the form this program writes";
  // Filled apart from deal, which is assigned only after the last field has parsed; a refused
  // record leaves the caller's deal as it was.
  DealVisit read;
  read.opened = true;
  read.price_typed = record["price_typed"].get<bool>();
  for (const auto& [name, value] : record["inputs"].items()) {
    if (!value.is_string()) return "the deal input " + name + " is not text";
    const DealField* field = find_deal_field(name);
    // An unknown name is refused, not skipped: the next save replaces the whole record and would
    // drop it silently.
    if (!field) return "the deal inputs: not a worksheet field: " + name;
    if (Problem bad = parse_deal_field(read.inputs, *field, value.get<std::string>()))
      return "the deal inputs: " + name + ": " + *bad;
  }
  deal = read;
  return std::nullopt;
}

std::string deal_record_text(const DealVisit& deal) { return deal_record(deal).dump(); }

Problem deal_record_from_text(const std::string& text, DealVisit& deal) {
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an
  // object, so deal_from_record reports it like any other wrong form.
  return deal_from_record(nlohmann::json::parse(text, nullptr, false), deal);
}

std::string quotes_path(const std::string& dir) {
  const char* env = std::getenv("PRICEDESK_QUOTES");
  // A variable set to nothing counts as not set.
  if (env && *env) return env;
  return dir.empty() || dir == "." ? "quotes.db" : dir + "/quotes.db";
}

// Fixed width, largest unit first and always UTC, so comparing the texts compares the times;
// list_page sorts on that. Two saves within one second get the same text, and the id then decides.
std::string utc_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string fnv1a_hex(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (char c : bytes) {
    // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed, and
    // would flip the upper 56 bits as well. The multiplication below wraps modulo 2^64, as
    // unsigned arithmetic does.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // 16 digits, padded with zeros, and the terminator.
  char out[17];
  std::snprintf(out, sizeof out, "%016" PRIx64, h);
  return out;
}

namespace {

// Each value with its length in front: no two quotes read the same.
void add_field(std::string& to, std::string_view value) {
  // "ab" then "c" gives 2:ab1:c, while "a" then "bc" gives 1:a2:bc; joined bare, both would be
  // abc.
  to += std::to_string(value.size());
  to += ':';
  to += value;
}

}  // namespace

// Takes in the id, the times and the version as well as the contents, so saving a quote again
// changes its digest. Steps count in their order, though their seq is not included.
std::string quote_digest(const SavedQuote& q) {
  std::string all;
  add_field(all, std::to_string(q.id));
  each_column(q, [&](std::string_view, const auto& field) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
      add_field(all, field);
    else
      add_field(all, std::to_string(int64_t{field}));
  });
  for (const BuildAction& a : q.actions) {
    add_field(all, std::string_view(&a.kind, 1));
    add_field(all, a.code);
    add_field(all, std::to_string(a.ref));
    add_field(all, a.typed);
    add_field(all, a.refused ? "1" : "0");
  }
  // No deal adds an empty field, while a deal without inputs still adds its JSON text, so the two
  // differ.
  add_field(all, q.deal ? deal_record_text(*q.deal) : "");
  return fnv1a_hex(all);
}

bool names_postgresql(const std::string& where) {
  // rfind from position 0 can match only at the start. The test minds case, and whatever fails it
  // is opened as a SQLite file's path.
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

Problem QuoteStore::open(const std::string& where, std::unique_ptr<QuoteStore>& store) {
  std::unique_ptr<SqlSession> session;
  if (Problem cannot = names_postgresql(where) ? PgSession::open(where, session)
                                               : SqliteSession::open(where, session))
    return cannot;
  store = std::make_unique<QuoteStore>(std::move(session));
  return std::nullopt;
}

// An update changes the row in place, so that what hangs off the quote
// (its deal inputs) stays, and only while the row is still the quote q was
// read as: a quote another copy changed or deleted since is not touched.
Problem QuoteStore::store_row(SavedQuote& q) {
  // Id 0 marks a quote not stored yet, which is inserted further down.
  if (q.id != 0) {
    auto up = db_->prepare(update_quote().c_str());
    bind_quote(*up, q);
    int64_t rows = run(*up);
    if (rows < 0) return db_->error();
    if (rows > 0) {
      // Keeps q in step with the SQL's version + 1: read at 3, the row is now 4 and so is q, which
      // can be saved again without being read anew.
      ++q.version;
      return std::nullopt;
    }
    // Asked inside the caller's write transaction, so the answer is about the same state the
    // update just missed in.
    Staleness now = Staleness::current;
    if (Problem cannot = staleness(q, now)) return cannot;
    return now == Staleness::changed ? quote_changed_elsewhere(q.id) : quote_gone(q.id);
  }
  q.uid = random_uid();
  q.version = 1;
  auto in = db_->prepare(insert_quote_sql(*db_).c_str());
  bind_quote(*in, q);
  if (in->step() != SqlStatement::kRow) return db_->error();
  q.id = in->int_at(0);
  // The first step gave the number; this runs the statement to its end, so that a late error is
  // seen before the steps are written.
  if (run(*in) < 0) return db_->error();
  return std::nullopt;
}

Problem QuoteStore::staleness(const SavedQuote& q, Staleness& now) {
  auto st = db_->prepare("SELECT uid, version FROM quotes WHERE id = ?1");
  st->bind(1, q.id);
  SqlStatement::Step step = st->step();
  if (step == SqlStatement::kError) return db_->error();
  // The end of the rows is tested first, as there is then no column to read. A row of that number
  // with another identity is a different quote, so the one that was read counts as gone.
  if (step == SqlStatement::kDone || st->text_at(0) != q.uid)
    now = Staleness::gone;
  else
    now = st->int_at(1) == q.version ? Staleness::current : Staleness::changed;
  return std::nullopt;
}

// Within write's transaction: the quote's deal row as q has it, or none.
Problem QuoteStore::write_deal(const SavedQuote& q) {
  // Replaces by deleting and inserting; for a q without a deal the delete alone is the whole job.
  auto clear = db_->prepare("DELETE FROM quote_deal WHERE quote_id = ?1");
  clear->bind(1, q.id);
  if (run(*clear) < 0) return db_->error();
  if (!q.deal) return std::nullopt;
  auto add = db_->prepare("INSERT INTO quote_deal (quote_id, inputs) VALUES (?1, ?2)");
  add->bind(1, q.id).bind(2, deal_record_text(*q.deal));
  if (run(*add) < 0) return db_->error();
  return std::nullopt;
}

// A deal row that cannot be read is reported, not dropped: saving the
// quote again would otherwise lose it for good.
Problem QuoteStore::read_deal(SavedQuote& q) {
  auto st = db_->prepare("SELECT inputs FROM quote_deal WHERE quote_id = ?1");
  st->bind(1, q.id);
  SqlStatement::Step step = st->step();
  // No row is no error: the quote simply has no deal.
  if (step == SqlStatement::kDone) return std::nullopt;
  if (step != SqlStatement::kRow) return db_->error();
  DealVisit deal;
  if (Problem bad = deal_record_from_text(st->text_at(0), deal))
    return "quote " + std::to_string(q.id) + ": " + *bad;
  q.deal = deal;
  return std::nullopt;
}

// Within a write's transaction: q's steps and deal as q has them.
Problem QuoteStore::write_steps_and_deal(const SavedQuote& q) {
  auto clear = db_->prepare("DELETE FROM quote_actions WHERE quote_id = ?1");
  clear->bind(1, q.id);
  if (run(*clear) < 0) return db_->error();
  auto add = db_->prepare(
      "INSERT INTO quote_actions (quote_id, seq, kind, code, ref, typed, refused)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  // Numbers the steps anew from 0 in the log's order; get sorts by it to rebuild the log.
  int64_t seq = 0;
  for (const BuildAction& a : q.actions) {
    // One prepared statement serves all steps. It has been run to its end by the previous pass and
    // must be reset before it takes new values.
    add->reset();
    add->bind(1, q.id).bind(2, seq++).bind(3, std::string_view(&a.kind, 1)).bind(4, a.code);
    add->bind(5, int64_t{a.ref}).bind(6, a.typed).bind(7, int64_t{a.refused ? 1 : 0});
    if (run(*add) < 0) return db_->error();
  }
  return write_deal(q);
}

Problem QuoteStore::write(SavedQuote& q, int64_t replacing_unsaved) {
  // Changes q before anything is known to be stored, as do the steps below; write_as therefore
  // passes in a copy.
  q.changed = utc_now();
  if (q.created.empty()) q.created = q.changed;
  SqlTransaction tx(*db_);
  if (!tx.begun()) return db_->error();
  if (q.unsaved_build) {
    // At most one unsaved build is kept, so the old one goes first, its steps and deal with it by
    // ON DELETE CASCADE. Clearing the id then makes store_row insert: an update would look for a
    // row that may just have been deleted. If a later step fails, the rollback brings the old
    // build back.
    auto drop = db_->prepare("DELETE FROM quotes WHERE unsaved_build = 1");
    if (run(*drop) < 0) return db_->error();
    q.id = 0;
    q.uid.clear();
  } else if (replacing_unsaved != 0) {
    // The unsaved_build condition spares a saved quote that has this number, and deleting nothing
    // is no error. A q still carrying the deleted number would be reported as deleted by its own
    // update, so it has to come in with id 0.
    auto drop = db_->prepare("DELETE FROM quotes WHERE id = ?1 AND unsaved_build = 1");
    drop->bind(1, replacing_unsaved);
    if (run(*drop) < 0) return db_->error();
  }
  if (Problem cannot = store_row(q)) return cannot;
  if (Problem cannot = write_steps_and_deal(q)) return cannot;
  if (!tx.commit()) return db_->error();
  return std::nullopt;
}

// q takes its id and times only once it is stored.
Problem QuoteStore::write_as(SavedQuote& q, bool unsaved_build, int64_t replacing_unsaved) {
  // On failure q keeps its old id, times and version, so the same save can be tried again.
  SavedQuote kept = q;
  kept.unsaved_build = unsaved_build;
  if (Problem cannot = write(kept, replacing_unsaved)) return cannot;
  q = kept;
  return std::nullopt;
}

Problem QuoteStore::save(SavedQuote& q, int64_t replacing_unsaved) {
  return write_as(q, false, replacing_unsaved);
}

Problem QuoteStore::keep_unsaved_build(SavedQuote& q) { return write_as(q, true, 0); }

// Stores q as it is, with its own number, identity, version and times, where save would give new
// ones. q.id must not be 0: the steps are written under q.id, and a number chosen by the engine is
// not read back here.
Problem QuoteStore::put_copy(const SavedQuote& q) {
  SqlTransaction tx(*db_);
  if (!tx.begun()) return db_->error();
  // Only the same quote (its identity) makes room; another of that number
  // stays and the insert below is refused.
  auto drop = db_->prepare("DELETE FROM quotes WHERE id = ?1 AND uid = ?2");
  drop->bind(1, q.id).bind(2, q.uid);
  if (run(*drop) < 0) return db_->error();
  auto in = db_->prepare(insert_quote_sql(*db_).c_str());
  bind_quote(*in, q);
  if (run(*in) < 0) return db_->error();
  if (Problem cannot = write_steps_and_deal(q)) return cannot;
  // After the insert, so that the copied number is counted, and before the commit, so that a
  // failure here undoes the copy.
  if (Problem cannot = db_->numbers_follow_copied()) return cannot;
  if (!tx.commit()) return db_->error();
  return std::nullopt;
}

std::string no_such_quote(int64_t id) { return "no quote " + std::to_string(id); }

std::string quote_changed_elsewhere(int64_t id) {
  return "quote " + std::to_string(id) + " was changed by someone else since you opened it; reopen it";
}

std::string quote_gone(int64_t id) {
  return "quote " + std::to_string(id) + " was deleted since you opened it";
}

Staleness staleness_said(const std::string& problem, int64_t id) {
  // Compares whole texts, so a problem must come unaltered from the two functions above. Any other
  // problem gives current, which here means only that it was not about staleness.
  if (problem == quote_changed_elsewhere(id)) return Staleness::changed;
  return problem == quote_gone(id) ? Staleness::gone : Staleness::current;
}

Problem QuoteStore::remove(int64_t id) {
  SqlTransaction tx(*db_);
  if (!tx.begun()) return db_->error();
  auto st = db_->prepare("DELETE FROM quotes WHERE id = ?1 RETURNING id");
  st->bind(1, id);
  int64_t rows = run(*st);
  if (rows < 0) return db_->error();
  // Returning without a commit rolls the empty transaction back.
  if (rows == 0) return no_such_quote(id);
  if (!tx.commit()) return db_->error();
  return std::nullopt;
}

Problem QuoteStore::list(std::vector<SavedQuote>& into) {
  return list_page(nullptr, std::numeric_limits<int64_t>::max(), "", into);
}

Problem QuoteStore::list_page(const SavedQuote* after, size_t limit, const std::string& filter,
                              std::vector<SavedQuote>& into) {
  // The 1 = 1 lets each condition below start with AND, whether or not another precedes it. Rows
  // are appended to into, which is not cleared.
  std::string sql = "SELECT " + listed_columns(false) + " FROM quotes WHERE 1 = 1";
  // The key the list is kept in, as a row value: the next page starts
  // right after the last row of this one.
  if (after) sql += " AND (unsaved_build, changed, id) < (?1, ?2, ?3)";
  if (!filter.empty()) {
    // Joined with blanks so that a filter can span the parts: make A, model B and style C read "A
    // B C", which the filter "b c" finds.
    const std::string vehicle = "make || ' ' || model || ' ' || " + db_->trimmed_sql("style_code");
    sql += " AND (" + db_->contains_sql("customer", 4) + " OR " + db_->contains_sql("note", 4) +
           " OR " + db_->contains_sql(vehicle, 4) + ")";
  }
  // All three keys descend, which is what lets the one < on the row value mark the next page:
  // after (0, T, 12) come the rows of time T with ids below 12, then older ones. An unsaved build,
  // being 1, is listed first.
  sql += " ORDER BY unsaved_build DESC, changed DESC, id DESC LIMIT ?5";
  auto st = db_->prepare(sql.c_str());
  if (after) st->bind(1, int64_t{after->unsaved_build ? 1 : 0}).bind(2, after->changed).bind(3, after->id);
  std::string folded = filter;
  // contains_sql wants its parameter in lower case. The cast is needed because tolower is
  // undefined for negative values other than EOF.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!filter.empty()) st->bind(4, folded);
  // The cap keeps a size_t above the int64_t range from turning into a negative LIMIT.
  st->bind(5, static_cast<int64_t>(std::min<size_t>(limit, std::numeric_limits<int64_t>::max())));
  SqlStatement::Step step;
  while ((step = st->step()) == SqlStatement::kRow) into.push_back(quote_from_row(*st, false));
  if (step != SqlStatement::kDone) return db_->error();
  return std::nullopt;
}

Problem QuoteStore::get(int64_t id, SavedQuote& into) {
  auto st = db_->prepare(("SELECT " + listed_columns(true) + " FROM quotes WHERE id = ?1").c_str());
  st->bind(1, id);
  SqlStatement::Step step = st->step();
  // Done without a row means there is no such quote; anything else is the engine's error.
  if (step != SqlStatement::kRow) return step == SqlStatement::kDone ? no_such_quote(id) : db_->error();
  SavedQuote q = quote_from_row(*st, true);
  auto acts = db_->prepare(
      "SELECT kind, code, ref, typed, refused FROM quote_actions WHERE quote_id = ?1"
      " ORDER BY seq");
  acts->bind(1, id);
  while ((step = acts->step()) == SqlStatement::kRow) {
    BuildAction a;
    std::string kind = acts->text_at(0);
    a.kind = kind.empty() ? '?' : kind[0];
    // The code and the typed text go into fixed arrays, so both are cut to fit and terminated; a
    // longer stored text is shortened, not refused.
    std::snprintf(a.code, sizeof a.code, "%.7s", acts->text_at(1).c_str());
    a.ref = static_cast<int16_t>(acts->int_at(2));
    std::snprintf(a.typed, sizeof a.typed, "%.*s", kPriceInputMax, acts->text_at(3).c_str());
    a.refused = acts->int_at(4) != 0;
    q.actions.push_back(a);
  }
  if (step != SqlStatement::kDone) return db_->error();
  // A deal that cannot be read fails the whole get, and into is then left untouched, as it is on
  // every earlier failure.
  if (Problem cannot = read_deal(q)) return cannot;
  into = std::move(q);
  return std::nullopt;
}

}  // namespace pricedesk
