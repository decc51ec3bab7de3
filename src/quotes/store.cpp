#include "quotes/store.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/filetarget.h"

namespace pricedesk {

namespace {

// "PDKQ": tells our file from another program's SQLite database.
constexpr int64_t kApplicationId = 0x50444B51;
constexpr int kBusyMillis = 3000;

// The columns of a quote's row after its id, as the first version made
// them; a later version builds the table anew with these and adds to them.
#define PD_QUOTE_ROW_COLUMNS \
    " unsaved_build INTEGER NOT NULL DEFAULT 0," \
    " created TEXT NOT NULL, changed TEXT NOT NULL," \
    " owner TEXT NOT NULL, customer TEXT NOT NULL, note TEXT NOT NULL," \
    " model_year TEXT NOT NULL," \
    " makefile_title TEXT NOT NULL, makefile_name TEXT NOT NULL," \
    " make TEXT NOT NULL, model TEXT NOT NULL," \
    " style_code TEXT NOT NULL, style_desc TEXT NOT NULL," \
    " style_cost INTEGER NOT NULL, style_list INTEGER NOT NULL," \
    " ship_cost INTEGER NOT NULL, ship_list INTEGER NOT NULL," \
    " opt_cost INTEGER NOT NULL, opt_list INTEGER NOT NULL," \
    " total_cost INTEGER NOT NULL, total_list INTEGER NOT NULL," \
    " printout TEXT NOT NULL," \
    " data_size INTEGER NOT NULL, data_hash TEXT NOT NULL"

// Each step brings the schema from version k to k + 1, and only ever adds:
// a file written by an older program keeps every quote it had.
const char* const kMigrations[kQuotesSchema] = {
    // 0 -> 1: the quotes and their action logs.
    "CREATE TABLE quotes ("
    " id INTEGER PRIMARY KEY," PD_QUOTE_ROW_COLUMNS ");"
    "CREATE TABLE quote_actions ("
    " quote_id INTEGER NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL,"
    " kind TEXT NOT NULL, code TEXT NOT NULL, ref INTEGER NOT NULL,"
    " typed TEXT NOT NULL, refused INTEGER NOT NULL,"
    " PRIMARY KEY (quote_id, seq));",
    // 1 -> 2: the deal worksheet's inputs beside a quote, one row a quote,
    // the inputs as one JSON object (deal_record_text).
    "CREATE TABLE quote_deal ("
    " quote_id INTEGER PRIMARY KEY REFERENCES quotes(id) ON DELETE CASCADE,"
    " inputs TEXT NOT NULL);",
    // 2 -> 3: a number once given is never given again (AUTOINCREMENT keeps
    // the highest ever given, where a plain rowid reuses a deleted last
    // one), and each quote its identity and version, so that an update
    // cannot land on a quote it did not read.  SQLite cannot add
    // AUTOINCREMENT to a table, so the table is built anew and its rows
    // moved over, numbers kept; the connection's foreign keys are off here,
    // so dropping the old table takes nothing of the steps and deals with it.
    // The index is the order the list shows.
    "CREATE TABLE quotes_v3 ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT," PD_QUOTE_ROW_COLUMNS ","
    " uid TEXT NOT NULL, version INTEGER NOT NULL);"
    "INSERT INTO quotes_v3 SELECT *, lower(hex(randomblob(16))), 1 FROM quotes;"
    "DROP TABLE quotes;"
    "ALTER TABLE quotes_v3 RENAME TO quotes;"
    "CREATE INDEX quotes_listed ON quotes (unsaved_build, changed, id);",
};

const char kQuoteColumns[] =
    "id, unsaved_build, created, changed, owner, customer, note, model_year,"
    " makefile_title, makefile_name, make, model, style_code, style_desc,"
    " style_cost, style_list, ship_cost, ship_list, opt_cost, opt_list,"
    " total_cost, total_list, data_size, data_hash, uid, version";
// The column after kQuoteColumns when a query asks for the printout too.
constexpr int kPrintoutColumn = 26;

const char kInsertQuote[] =
    "INSERT INTO quotes (id, unsaved_build, created, changed, owner, customer, note, model_year,"
    " makefile_title, makefile_name, make, model, style_code, style_desc, style_cost, style_list,"
    " ship_cost, ship_list, opt_cost, opt_list, total_cost, total_list, printout, data_size,"
    " data_hash, uid, version) VALUES (NULLIF(?1, 0), ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11,"
    " ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27)";
const char kUpdateQuote[] =
    "UPDATE quotes SET unsaved_build = ?2, created = ?3, changed = ?4, owner = ?5, customer = ?6,"
    " note = ?7, model_year = ?8, makefile_title = ?9, makefile_name = ?10, make = ?11,"
    " model = ?12, style_code = ?13, style_desc = ?14, style_cost = ?15, style_list = ?16,"
    " ship_cost = ?17, ship_list = ?18, opt_cost = ?19, opt_list = ?20, total_cost = ?21,"
    " total_list = ?22, printout = ?23, data_size = ?24, data_hash = ?25,"
    " version = version + 1 WHERE id = ?1 AND uid = ?26 AND version = ?27";

bool file_has_bytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

std::string refused(const std::string& path, const std::string& what) {
  return path + ": " + what + "; saved quotes are off";
}

// The file's path in a file: URI, every byte but the plain ones escaped.
std::string uri_path(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (plain || (c != 0 && std::strchr("/._-~", c))) {
      out += c;
    } else {
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

// A WAL database is read through a shared-memory file made beside it, which
// a folder nobody may write to cannot hold, nor a full disk: SQLite then
// cannot even read it.  Such a file, with no journal left beside it, cannot
// change under us (nobody can write it either), so it is read as it stands,
// and saving then says why not.
bool read_only_in_place(const Database& db, const std::string& path) {
  if (file_has_bytes(path + "-wal")) return false;
  switch (db.error_code() & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN: return ::access(folder_of(path).c_str(), W_OK) != 0;
    case SQLITE_IOERR:
    case SQLITE_FULL: return true;
    default: return false;
  }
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
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Why a file that exists could not be read: SQLite's own word for it.
std::string unreadable(const Database& db) {
  switch (db.error_code() & 0xff) {
    case SQLITE_NOTADB: return "is not a database";
    case SQLITE_CORRUPT: return "is damaged";
    default: return "cannot be read (" + db.error() + ")";
  }
}

SavedQuote quote_from_row(const Statement& st) {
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

std::unique_ptr<QuoteStore> QuoteStore::open(const std::string& path, std::string& why) {
  auto store = std::unique_ptr<QuoteStore>(new QuoteStore);
  store->path_ = path;
  if (Problem cannot = store->prepare()) {
    why = *cannot;
    return nullptr;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    store->device_ = static_cast<uint64_t>(st.st_dev);
    store->inode_ = static_cast<uint64_t>(st.st_ino);
  }
  return store;
}

bool QuoteStore::still_there() const {
  struct stat st;
  return ::stat(path_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == device_ &&
         static_cast<uint64_t>(st.st_ino) == inode_;
}

// Looks before it writes: whatever the file turns out to be, nothing is
// written to it until it is known to be ours (or empty) and sound.
Problem QuoteStore::prepare() {
  const bool existing = file_has_bytes(path_);
  if (!db_.open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
    return refused(path_, "cannot be opened (" + db_.error() + ")");
  }
  sqlite3_busy_timeout(db_.handle(), kBusyMillis);
  if (existing) {
    if (Problem not_ours = inspect_existing()) return not_ours;
  }
  // A read-only file (or folder) keeps its journal mode; saving then says so.
  db_.exec("PRAGMA journal_mode = WAL");
  // Two copies starting on a new file at once: the one that waited finds
  // the schema made under the lock; what else came between is tried once more.
  Problem cannot = bring_schema_up_to_date();
  if (cannot && cannot->rfind(path_, 0) != 0) cannot = bring_schema_up_to_date();
  if (cannot && cannot->rfind(path_, 0) != 0) return refused(path_, "cannot be set up (" + *cannot + ")");
  if (cannot) return cannot;
  // Only now: with foreign keys on, the table rebuilt by a migration would
  // take every quote's steps with it.
  db_.exec("PRAGMA foreign_keys = ON");
  return std::nullopt;
}

Problem QuoteStore::inspect_existing() {
  int64_t app = db_.query_int("PRAGMA application_id", -1);
  if (app < 0 && read_only_in_place(db_, path_)) {
    if (!db_.open("file:" + uri_path(path_) + "?mode=ro&immutable=1",
                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))
      return refused(path_, "cannot be opened (" + db_.error() + ")");
    app = db_.query_int("PRAGMA application_id", -1);
  }
  int64_t version = db_.query_int("PRAGMA user_version", -1);
  int64_t tables = db_.query_int("SELECT count(*) FROM sqlite_master", -1);
  if (app < 0 || version < 0 || tables < 0) {
    return refused(path_, unreadable(db_));
  }
  if (app != kApplicationId && !(app == 0 && version == 0 && tables == 0)) {
    return refused(path_, "belongs to another program");
  }
  if (version > kQuotesSchema) {
    return refused(path_, "was written by a newer version of the program");
  }
  if (db_.query_text("PRAGMA quick_check") != "ok") {
    return refused(path_, "is damaged");
  }
  return std::nullopt;
}

// What the file is, read and settled under one write lock.  Why not: a
// refusal naming the file (never tried again), else what SQLite said.
Problem QuoteStore::bring_schema_up_to_date() {
  if (db_.query_int("PRAGMA user_version", 0) >= kQuotesSchema) return std::nullopt;
  Transaction tx(db_);
  if (!tx.begun()) return db_.error();
  int64_t app = db_.query_int("PRAGMA application_id", -1);
  int64_t version = db_.query_int("PRAGMA user_version", -1);
  int64_t tables = db_.query_int("SELECT count(*) FROM sqlite_master", -1);
  if (app < 0 || version < 0 || tables < 0) return db_.error();
  if (version > kQuotesSchema) return refused(path_, "was written by a newer version of the program");
  if (version == kQuotesSchema) return tx.commit() ? Problem() : Problem(db_.error());
  if (app != kApplicationId && !(app == 0 && version == 0 && tables == 0))
    return refused(path_, "belongs to another program");
  for (int64_t v = version; v < kQuotesSchema; ++v)
    if (db_.exec(kMigrations[v]) != SQLITE_OK) return db_.error();
  // Pragmas take no bound values; these figures are our own constants.
  std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                     "; PRAGMA user_version = " + std::to_string(kQuotesSchema);
  if (db_.exec(mark.c_str()) != SQLITE_OK || !tx.commit()) return db_.error();
  return std::nullopt;
}

// The quote's own row: its values bound as ?2.., its id as ?1.
static void bind_quote(Statement& st, const SavedQuote& q) {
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

// An update changes the row in place, so that what hangs off the quote
// (its deal inputs) stays, and only while the row is still the quote q was
// read as: a quote another copy changed or deleted since is not touched.
Problem QuoteStore::store_row(SavedQuote& q) {
  if (q.id != 0) {
    Statement up(db_, kUpdateQuote);
    bind_quote(up, q);
    if (up.step() != SQLITE_DONE) return db_.error();
    if (db_.changes() > 0) {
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
  Statement in(db_, kInsertQuote);
  bind_quote(in, q);
  if (in.step() != SQLITE_DONE) return db_.error();
  q.id = db_.last_insert_id();
  return std::nullopt;
}

Staleness QuoteStore::staleness(const SavedQuote& q, std::string& why) {
  Statement st(db_, "SELECT uid, version FROM quotes WHERE id = ?1");
  st.bind(1, q.id);
  int rc = st.step();
  if (rc == SQLITE_DONE) return Staleness::gone;
  if (rc != SQLITE_ROW) {
    why = db_.error();
    return Staleness::current;
  }
  if (st.text_at(0) != q.uid) return Staleness::gone;
  return st.int_at(1) == q.version ? Staleness::current : Staleness::changed;
}

// Within write's transaction: the quote's deal row as q has it, or none.
Problem QuoteStore::write_deal(const SavedQuote& q) {
  Statement clear(db_, "DELETE FROM quote_deal WHERE quote_id = ?1");
  clear.bind(1, q.id);
  if (clear.step() != SQLITE_DONE) return db_.error();
  if (!q.deal) return std::nullopt;
  Statement add(db_, "INSERT INTO quote_deal (quote_id, inputs) VALUES (?1, ?2)");
  add.bind(1, q.id).bind(2, deal_record_text(*q.deal));
  if (add.step() != SQLITE_DONE) return db_.error();
  return std::nullopt;
}

// A deal row that cannot be read is reported, not dropped: saving the
// quote again would otherwise lose it for good.
Problem QuoteStore::read_deal(SavedQuote& q) {
  Statement st(db_, "SELECT inputs FROM quote_deal WHERE quote_id = ?1");
  st.bind(1, q.id);
  int rc = st.step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) return db_.error();
  DealVisit deal;
  if (Problem bad = deal_record_from_text(st.text_at(0), deal))
    return "quote " + std::to_string(q.id) + ": " + *bad;
  q.deal = deal;
  return std::nullopt;
}

Problem QuoteStore::write(SavedQuote& q, int64_t replacing_unsaved) {
  q.changed = utc_now();
  if (q.created.empty()) q.created = q.changed;
  Transaction tx(db_);
  if (!tx.begun()) return db_.error();
  if (q.unsaved_build) {
    Statement drop(db_, "DELETE FROM quotes WHERE unsaved_build = 1");
    if (drop.step() != SQLITE_DONE) return db_.error();
    q.id = 0;
    q.uid.clear();
  } else if (replacing_unsaved != 0) {
    Statement drop(db_, "DELETE FROM quotes WHERE id = ?1 AND unsaved_build = 1");
    drop.bind(1, replacing_unsaved);
    if (drop.step() != SQLITE_DONE) return db_.error();
  }
  if (Problem cannot = store_row(q)) return cannot;
  Statement clear(db_, "DELETE FROM quote_actions WHERE quote_id = ?1");
  clear.bind(1, q.id);
  if (clear.step() != SQLITE_DONE) return db_.error();
  Statement add(db_,
                "INSERT INTO quote_actions (quote_id, seq, kind, code, ref, typed, refused)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  int64_t seq = 0;
  for (const BuildAction& a : q.actions) {
    add.reset();
    add.bind(1, q.id).bind(2, seq++).bind(3, std::string_view(&a.kind, 1)).bind(4, a.code);
    add.bind(5, int64_t{a.ref}).bind(6, a.typed).bind(7, int64_t{a.refused ? 1 : 0});
    if (add.step() != SQLITE_DONE) return db_.error();
  }
  if (Problem cannot = write_deal(q)) return cannot;
  if (!tx.commit()) return db_.error();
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

std::string no_such_quote(int64_t id) { return "no quote " + std::to_string(id); }

std::string quote_changed_elsewhere(int64_t id) {
  return "quote " + std::to_string(id) + " was changed by someone else since you opened it; reopen it";
}

std::string quote_gone(int64_t id) {
  return "quote " + std::to_string(id) + " was deleted since you opened it";
}

Problem QuoteStore::remove(int64_t id) {
  Transaction tx(db_);
  Statement st(db_, "DELETE FROM quotes WHERE id = ?1");
  st.bind(1, id);
  if (!tx.begun() || st.step() != SQLITE_DONE) return db_.error();
  if (db_.changes() == 0) return no_such_quote(id);
  if (!tx.commit()) return db_.error();
  return std::nullopt;
}

std::vector<SavedQuote> QuoteStore::list(std::string& why) {
  std::vector<SavedQuote> out;
  std::string sql = std::string("SELECT ") + kQuoteColumns +
                    " FROM quotes ORDER BY unsaved_build DESC, changed DESC, id DESC";
  Statement st(db_, sql.c_str());
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) out.push_back(quote_from_row(st));
  if (rc != SQLITE_DONE) why = db_.error();
  return out;
}

std::optional<SavedQuote> QuoteStore::get(int64_t id, std::string& why) {
  std::string sql = std::string("SELECT ") + kQuoteColumns + ", printout FROM quotes WHERE id = ?1";
  Statement st(db_, sql.c_str());
  st.bind(1, id);
  int rc = st.step();
  if (rc != SQLITE_ROW) {
    why = rc == SQLITE_DONE ? no_such_quote(id) : db_.error();
    return std::nullopt;
  }
  SavedQuote q = quote_from_row(st);
  q.printout = st.text_at(kPrintoutColumn);
  Statement acts(db_,
                 "SELECT kind, code, ref, typed, refused FROM quote_actions WHERE quote_id = ?1"
                 " ORDER BY seq");
  acts.bind(1, id);
  while ((rc = acts.step()) == SQLITE_ROW) {
    BuildAction a;
    std::string kind = acts.text_at(0);
    a.kind = kind.empty() ? '?' : kind[0];
    std::snprintf(a.code, sizeof a.code, "%.7s", acts.text_at(1).c_str());
    a.ref = static_cast<int16_t>(acts.int_at(2));
    std::snprintf(a.typed, sizeof a.typed, "%.*s", kPriceInputMax, acts.text_at(3).c_str());
    a.refused = acts.int_at(4) != 0;
    q.actions.push_back(a);
  }
  Problem cannot = rc == SQLITE_DONE ? read_deal(q) : Problem(db_.error());
  if (cannot) {
    why = *cannot;
    return std::nullopt;
  }
  return q;
}

}  // namespace pricedesk
