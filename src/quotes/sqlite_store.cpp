#include "quotes/sqlite_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/filetarget.h"
#include "quotes/users_schema.h"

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
    // 3 -> 4: who may open the quotes from the web page (users.h).
    PD_USERS_TABLES("TEXT", "INTEGER"),
};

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

// Whether another process has the file open: every SQLite connection in WAL
// mode holds a read lock on one byte of the shared-memory file (its
// "dead-man switch", byte 128) for as long as it is open, which the system
// drops when the process ends, however it ends.
bool in_use_elsewhere(const std::string& path) {
  int fd = ::open((path + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 128;
  probe.l_len = 1;
  bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// Why a file that exists could not be read: SQLite's own word for it.
std::string unreadable(const Database& db) {
  switch (db.error_code() & 0xff) {
    case SQLITE_NOTADB: return "is not a database";
    case SQLITE_CORRUPT: return "is damaged";
    default: return "cannot be read (" + db.error() + ")";
  }
}

// A prepared statement of the connection, as the store asks for it.
class SqliteStatement : public SqlStatement {
 public:
  SqliteStatement(Database& db, const char* sql) : st_(db, sql) {}
  SqlStatement& bind(int at, int64_t value) override {
    st_.bind(at, value);
    return *this;
  }
  SqlStatement& bind(int at, std::string_view text) override {
    st_.bind(at, text);
    return *this;
  }
  Step step() override {
    int rc = st_.step();
    return rc == SQLITE_ROW ? kRow : rc == SQLITE_DONE ? kDone : kError;
  }
  void reset() override { st_.reset(); }
  int64_t int_at(int col) const override { return st_.int_at(col); }
  std::string text_at(int col) const override { return st_.text_at(col); }

 private:
  Statement st_;
};

}  // namespace

Problem SqliteSession::open(const std::string& path, std::unique_ptr<SqlSession>& session) {
  auto s = std::unique_ptr<SqliteSession>(new SqliteSession);
  s->path_ = path;
  if (Problem cannot = s->set_up()) return cannot;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    s->device_ = static_cast<uint64_t>(st.st_dev);
    s->inode_ = static_cast<uint64_t>(st.st_ino);
  }
  session = std::move(s);
  return std::nullopt;
}

bool SqliteSession::still_there() const {
  struct stat st;
  return ::stat(path_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == device_ &&
         static_cast<uint64_t>(st.st_ino) == inode_;
}

std::unique_ptr<SqlStatement> SqliteSession::prepare(const char* sql) {
  return std::make_unique<SqliteStatement>(db_, sql);
}

bool SqliteSession::begin_write() { return db_.exec("BEGIN IMMEDIATE") == SQLITE_OK; }
bool SqliteSession::commit() { return db_.exec("COMMIT") == SQLITE_OK; }
void SqliteSession::rollback() { sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr); }

Problem SqliteSession::check_integrity() {
  std::string said = db_.query_text("PRAGMA integrity_check");
  if (said == "ok") return std::nullopt;
  if (said.empty()) said = db_.error();
  for (char& c : said)
    if (c == '\n') c = ' ';
  return "is damaged (" + said.substr(0, 200) + ")";
}

const char* SqliteSession::new_id_sql() const { return "NULLIF(?1, 0)"; }

std::string SqliteSession::contains_sql(const std::string& column, int param) const {
  return "instr(lower(" + column + "), ?" + std::to_string(param) + ") > 0";
}

std::string SqliteSession::trimmed_sql(const std::string& column) const {
  return "rtrim(" + column + ")";
}

// AUTOINCREMENT keeps the highest number ever stored, copied ones included.
Problem SqliteSession::numbers_follow_copied() { return std::nullopt; }

// Looks before it writes: whatever the file turns out to be, nothing is
// written to it until it is known to be ours (or empty) and sound.
Problem SqliteSession::set_up() {
  const bool existing = file_has_bytes(path_);
  // A journal left beside the file while no copy has it open: the last one
  // to use it did not close it (a crash, a kill, a power cut).  Only then
  // is the whole file checked on opening; `quotes check` checks it on demand.
  const bool left_open = file_has_bytes(path_ + "-wal") && !in_use_elsewhere(path_);
  if (!db_.open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
    return refused(path_, "cannot be opened (" + db_.error() + ")");
  }
  sqlite3_busy_timeout(db_.handle(), kBusyMillis);
  if (existing) {
    if (Problem not_ours = inspect_existing(left_open)) return not_ours;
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

Problem SqliteSession::inspect_existing(bool check_pages) {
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
  checked_on_opening_ = check_pages;
  if (check_pages && db_.query_text("PRAGMA quick_check") != "ok") {
    return refused(path_, "is damaged");
  }
  return std::nullopt;
}

// What the file is, read and settled under one write lock.  Why not: a
// refusal naming the file (never tried again), else what SQLite said.
Problem SqliteSession::bring_schema_up_to_date() {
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

}  // namespace pricedesk
