#include "quotes/sqlite.h"

namespace pricedesk {

namespace {

// SQLite counts every allocation in its memory statistics, under a global
// mutex, unless told otherwise before it starts (Debian's library is built
// with them on); nothing of ours reads them or sets a heap limit.  Off,
// opening, reading and writing the quotes take an eighth fewer
// instructions.  Once the library has started (someone opened a database
// first), the call is refused and changes nothing.
void configure_sqlite() {
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

bool Database::open(const std::string& path, int flags) {
  configure_sqlite();
  close();
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    set_error(rc);
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  return true;
}

void Database::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::set_error(int code) {
  error_code_ = code;
  error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

int Database::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) set_error(rc);
  return rc;
}

int64_t Database::query_int(const char* sql, int64_t fallback) {
  Statement st(*this, sql);
  return st.ok() && st.step() == SQLITE_ROW ? st.int_at(0) : fallback;
}

std::string Database::query_text(const char* sql) {
  Statement st(*this, sql);
  return st.ok() && st.step() == SQLITE_ROW ? st.text_at(0) : std::string();
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    db_.set_error(rc);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement& Statement::bind(int at, int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, at, value);
  return *this;
}

Statement& Statement::bind(int at, std::string_view text) {
  if (stmt_)
    sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

int Statement::step() {
  if (!stmt_) return SQLITE_MISUSE;
  int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) db_.set_error(rc);
  return rc;
}

void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::text_at(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

Transaction::Transaction(Database& db) : db_(db) {
  begun_ = db_.exec("BEGIN IMMEDIATE") == SQLITE_OK;
}

Transaction::~Transaction() {
  if (begun_ && !done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit() {
  if (!begun_ || done_) return false;
  done_ = db_.exec("COMMIT") == SQLITE_OK;
  return done_;
}

}  // namespace pricedesk
