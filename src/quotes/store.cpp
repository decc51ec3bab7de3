#include "quotes/store.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "quotes/pgsession.h"
#include "quotes/sqlite_store.h"

namespace pricedesk {

namespace {

const char kQuoteColumns[] =
    "id, unsaved_build, created, changed, owner, customer, note, model_year,"
    " makefile_title, makefile_name, make, model, style_code, style_desc,"
    " style_cost, style_list, ship_cost, ship_list, opt_cost, opt_list,"
    " total_cost, total_list, data_size, data_hash, uid, version";
// The column after kQuoteColumns when a query asks for the printout too.
constexpr int kPrintoutColumn = 26;

// The new row: its number from new_id_sql (?1), the rest as bind_quote
// binds them.
std::string insert_quote_sql(const SqlSession& db) {
  return std::string(
             "INSERT INTO quotes (id, unsaved_build, created, changed, owner, customer, note,"
             " model_year, makefile_title, makefile_name, make, model, style_code, style_desc,"
             " style_cost, style_list, ship_cost, ship_list, opt_cost, opt_list, total_cost,"
             " total_list, printout, data_size, data_hash, uid, version) VALUES (") +
         db.new_id_sql() +
         ", ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,"
         " ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27) RETURNING id";
}
const char kUpdateQuote[] =
    "UPDATE quotes SET unsaved_build = ?2, created = ?3, changed = ?4, owner = ?5, customer = ?6,"
    " note = ?7, model_year = ?8, makefile_title = ?9, makefile_name = ?10, make = ?11,"
    " model = ?12, style_code = ?13, style_desc = ?14, style_cost = ?15, style_list = ?16,"
    " ship_cost = ?17, ship_list = ?18, opt_cost = ?19, opt_list = ?20, total_cost = ?21,"
    " total_list = ?22, printout = ?23, data_size = ?24, data_hash = ?25,"
    " version = version + 1 WHERE id = ?1 AND uid = ?26 AND version = ?27 RETURNING id";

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
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

SavedQuote quote_from_row(const SqlStatement& st) {
  SavedQuote q;
  int c = 0;
  q.id = st.int_at(c++);
  q.unsaved_build = st.int_at(c++) != 0;
  for (std::string* s : {&q.created, &q.changed, &q.owner, &q.customer, &q.note, &q.model_year,
                         &q.makefile_title, &q.makefile_name, &q.make, &q.model, &q.style_code,
                         &q.style_desc})
    *s = st.text_at(c++);
  QuoteFigures& f = q.figures;
  for (int64_t* v : {&f.style_cost, &f.style_list, &f.ship_cost, &f.ship_list, &f.opt_cost,
                     &f.opt_list, &f.total_cost, &f.total_list})
    *v = st.int_at(c++);
  q.data.size = st.int_at(c++);
  q.data.hash = st.text_at(c++);
  q.uid = st.text_at(c++);
  q.version = st.int_at(c++);
  return q;
}

// The quote's own row: its values bound as ?2.., its id as ?1.
void bind_quote(SqlStatement& st, const SavedQuote& q) {
  st.bind(1, q.id).bind(2, int64_t{q.unsaved_build ? 1 : 0});
  int at = 3;
  for (const std::string* s : {&q.created, &q.changed, &q.owner, &q.customer, &q.note,
                               &q.model_year, &q.makefile_title, &q.makefile_name, &q.make,
                               &q.model, &q.style_code, &q.style_desc})
    st.bind(at++, *s);
  const QuoteFigures& f = q.figures;
  for (int64_t v : {f.style_cost, f.style_list, f.ship_cost, f.ship_list, f.opt_cost, f.opt_list,
                    f.total_cost, f.total_list})
    st.bind(at++, v);
  st.bind(at, q.printout).bind(at + 1, q.data.size).bind(at + 2, q.data.hash);
  st.bind(at + 3, q.uid).bind(at + 4, q.version);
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
  if (!record.is_object() || !record.contains("inputs") || !record["inputs"].is_object() ||
      !record.value("price_typed", nlohmann::json()).is_boolean())
    return "the deal inputs are not in the form this program writes";
  DealVisit read;
  read.opened = true;
  read.price_typed = record["price_typed"].get<bool>();
  for (const auto& [name, value] : record["inputs"].items()) {
    if (!value.is_string()) return "the deal input " + name + " is not text";
    const DealField* field = find_deal_field(name);
    if (!field) return "the deal inputs: not a worksheet field: " + name;
    std::string bad = parse_deal_field(read.inputs, *field, value.get<std::string>());
    if (!bad.empty()) return "the deal inputs: " + name + ": " + bad;
  }
  deal = read;
  return std::nullopt;
}

std::string deal_record_text(const DealVisit& deal) { return deal_record(deal).dump(); }

Problem deal_record_from_text(const std::string& text, DealVisit& deal) {
  return deal_from_record(nlohmann::json::parse(text, nullptr, false), deal);
}

std::string quotes_path(const std::string& dir) {
  const char* env = std::getenv("PRICEDESK_QUOTES");
  if (env && *env) return env;
  return dir.empty() || dir == "." ? "quotes.db" : dir + "/quotes.db";
}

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
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016" PRIx64, h);
  return out;
}

namespace {

// Each value with its length in front: no two quotes read the same.
void add_field(std::string& to, std::string_view value) {
  to += std::to_string(value.size());
  to += ':';
  to += value;
}

}  // namespace

std::string quote_digest(const SavedQuote& q) {
  std::string all;
  for (const std::string* s : {&q.uid, &q.created, &q.changed, &q.owner, &q.customer, &q.note,
                               &q.model_year, &q.makefile_title, &q.makefile_name, &q.make,
                               &q.model, &q.style_code, &q.style_desc, &q.printout, &q.data.hash})
    add_field(all, *s);
  const QuoteFigures& f = q.figures;
  for (int64_t v : {q.id, q.version, int64_t{q.unsaved_build}, q.data.size, f.style_cost,
                    f.style_list, f.ship_cost, f.ship_list, f.opt_cost, f.opt_list, f.total_cost,
                    f.total_list})
    add_field(all, std::to_string(v));
  for (const BuildAction& a : q.actions) {
    add_field(all, std::string_view(&a.kind, 1));
    add_field(all, a.code);
    add_field(all, std::to_string(a.ref));
    add_field(all, a.typed);
    add_field(all, a.refused ? "1" : "0");
  }
  add_field(all, q.deal ? deal_record_text(*q.deal) : "");
  return fnv1a_hex(all);
}

bool names_postgresql(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<QuoteStore> QuoteStore::open(const std::string& where, std::string& why) {
  std::unique_ptr<SqlSession> session;
  if (names_postgresql(where))
    session = PgSession::open(where, why);
  else
    session = SqliteSession::open(where, why);
  if (!session) return nullptr;
  return std::make_unique<QuoteStore>(std::move(session));
}

// An update changes the row in place, so that what hangs off the quote
// (its deal inputs) stays, and only while the row is still the quote q was
// read as: a quote another copy changed or deleted since is not touched.
Problem QuoteStore::store_row(SavedQuote& q) {
  if (q.id != 0) {
    auto up = db_->prepare(kUpdateQuote);
    bind_quote(*up, q);
    int64_t rows = run(*up);
    if (rows < 0) return db_->error();
    if (rows > 0) {
      ++q.version;
      return std::nullopt;
    }
    std::string why;
    Staleness now = staleness(q, why);
    if (!why.empty()) return why;
    return now == Staleness::changed ? quote_changed_elsewhere(q.id) : quote_gone(q.id);
  }
  q.uid = random_uid();
  q.version = 1;
  auto in = db_->prepare(insert_quote_sql(*db_).c_str());
  bind_quote(*in, q);
  if (in->step() != SqlStatement::kRow) return db_->error();
  q.id = in->int_at(0);
  if (run(*in) < 0) return db_->error();
  return std::nullopt;
}

Staleness QuoteStore::staleness(const SavedQuote& q, std::string& why) {
  auto st = db_->prepare("SELECT uid, version FROM quotes WHERE id = ?1");
  st->bind(1, q.id);
  SqlStatement::Step step = st->step();
  if (step == SqlStatement::kDone) return Staleness::gone;
  if (step != SqlStatement::kRow) {
    why = db_->error();
    return Staleness::current;
  }
  if (st->text_at(0) != q.uid) return Staleness::gone;
  return st->int_at(1) == q.version ? Staleness::current : Staleness::changed;
}

// Within write's transaction: the quote's deal row as q has it, or none.
Problem QuoteStore::write_deal(const SavedQuote& q) {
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
  int64_t seq = 0;
  for (const BuildAction& a : q.actions) {
    add->reset();
    add->bind(1, q.id).bind(2, seq++).bind(3, std::string_view(&a.kind, 1)).bind(4, a.code);
    add->bind(5, int64_t{a.ref}).bind(6, a.typed).bind(7, int64_t{a.refused ? 1 : 0});
    if (run(*add) < 0) return db_->error();
  }
  return write_deal(q);
}

Problem QuoteStore::write(SavedQuote& q, int64_t replacing_unsaved) {
  q.changed = utc_now();
  if (q.created.empty()) q.created = q.changed;
  SqlTransaction tx(*db_);
  if (!tx.begun()) return db_->error();
  if (q.unsaved_build) {
    auto drop = db_->prepare("DELETE FROM quotes WHERE unsaved_build = 1");
    if (run(*drop) < 0) return db_->error();
    q.id = 0;
    q.uid.clear();
  } else if (replacing_unsaved != 0) {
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

Problem QuoteStore::remove(int64_t id) {
  SqlTransaction tx(*db_);
  if (!tx.begun()) return db_->error();
  auto st = db_->prepare("DELETE FROM quotes WHERE id = ?1 RETURNING id");
  st->bind(1, id);
  int64_t rows = run(*st);
  if (rows < 0) return db_->error();
  if (rows == 0) return no_such_quote(id);
  if (!tx.commit()) return db_->error();
  return std::nullopt;
}

std::vector<SavedQuote> QuoteStore::list(std::string& why) {
  return list_page(nullptr, std::numeric_limits<int64_t>::max(), "", why);
}

std::vector<SavedQuote> QuoteStore::list_page(const SavedQuote* after, size_t limit,
                                              const std::string& filter, std::string& why) {
  std::string sql = std::string("SELECT ") + kQuoteColumns + " FROM quotes WHERE 1 = 1";
  // The key the list is kept in, as a row value: the next page starts
  // right after the last row of this one.
  if (after) sql += " AND (unsaved_build, changed, id) < (?1, ?2, ?3)";
  if (!filter.empty()) {
    const std::string vehicle = "make || ' ' || model || ' ' || " + db_->trimmed_sql("style_code");
    sql += " AND (" + db_->contains_sql("customer", 4) + " OR " + db_->contains_sql("note", 4) +
           " OR " + db_->contains_sql(vehicle, 4) + ")";
  }
  sql += " ORDER BY unsaved_build DESC, changed DESC, id DESC LIMIT ?5";
  auto st = db_->prepare(sql.c_str());
  if (after) st->bind(1, int64_t{after->unsaved_build ? 1 : 0}).bind(2, after->changed).bind(3, after->id);
  std::string folded = filter;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!filter.empty()) st->bind(4, folded);
  st->bind(5, static_cast<int64_t>(std::min<size_t>(limit, std::numeric_limits<int64_t>::max())));
  std::vector<SavedQuote> out;
  SqlStatement::Step step;
  while ((step = st->step()) == SqlStatement::kRow) out.push_back(quote_from_row(*st));
  if (step != SqlStatement::kDone) why = db_->error();
  return out;
}

std::optional<SavedQuote> QuoteStore::get(int64_t id, std::string& why) {
  std::string sql = std::string("SELECT ") + kQuoteColumns + ", printout FROM quotes WHERE id = ?1";
  auto st = db_->prepare(sql.c_str());
  st->bind(1, id);
  SqlStatement::Step step = st->step();
  if (step != SqlStatement::kRow) {
    why = step == SqlStatement::kDone ? no_such_quote(id) : db_->error();
    return std::nullopt;
  }
  SavedQuote q = quote_from_row(*st);
  q.printout = st->text_at(kPrintoutColumn);
  auto acts = db_->prepare(
      "SELECT kind, code, ref, typed, refused FROM quote_actions WHERE quote_id = ?1"
      " ORDER BY seq");
  acts->bind(1, id);
  while ((step = acts->step()) == SqlStatement::kRow) {
    BuildAction a;
    std::string kind = acts->text_at(0);
    a.kind = kind.empty() ? '?' : kind[0];
    std::snprintf(a.code, sizeof a.code, "%.7s", acts->text_at(1).c_str());
    a.ref = static_cast<int16_t>(acts->int_at(2));
    std::snprintf(a.typed, sizeof a.typed, "%.*s", kPriceInputMax, acts->text_at(3).c_str());
    a.refused = acts->int_at(4) != 0;
    q.actions.push_back(a);
  }
  Problem cannot = step == SqlStatement::kDone ? read_deal(q) : Problem(db_->error());
  if (cannot) {
    why = *cannot;
    return std::nullopt;
  }
  return q;
}

}  // namespace pricedesk
