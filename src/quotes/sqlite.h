// A thin owner of SQLite's handles: a database connection, a prepared
// statement and a transaction, each closed or undone by its destructor.
// Values reach SQL only as bound parameters; the SQL texts are our own
// constants.  Nothing here throws: calls report SQLite's result codes and
// the connection keeps the last error text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pricedesk {

class Database {
 public:
  Database() = default;
  ~Database() { close(); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // sqlite3_open_v2 with flags; false, with error() set, when it fails.
  bool open(const std::string& path, int flags);
  void close();
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs SQL text of our own (schema, pragmas) that takes no values.
  int exec(const char* sql);
  // The first column of the first row of a query of our own, as an integer
  // (pragmas); fallback when the query fails or gives no row.
  int64_t query_int(const char* sql, int64_t fallback);
  std::string query_text(const char* sql);

  int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  // The last error: SQLite's message, or what this wrapper found.
  const std::string& error() const { return error_; }
  int error_code() const { return error_code_; }
  void set_error(int code);

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
  int error_code_ = SQLITE_OK;
};

class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // Parameters from 1, as SQLite counts them.
  Statement& bind(int at, int64_t value);
  Statement& bind(int at, std::string_view text);
  // SQLITE_ROW while rows come, SQLITE_DONE at the end, else the error
  // (also recorded in the database's error).
  int step();
  void reset();

  int64_t int_at(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string text_at(int col) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed.  Immediate, so
// that a writer waits for the lock (busy timeout) at the start instead of
// failing in the middle.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool begun() const { return begun_; }
  bool commit();

 private:
  Database& db_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace pricedesk
