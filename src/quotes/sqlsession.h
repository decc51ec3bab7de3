// What the quote store asks of a database engine: statements with bound
// values, rows read back column by column, and write transactions.  SQLite
// (sqlite.h) and PostgreSQL (pgsession.h) each give one; the store's SQL is
// written once, with ?1, ?2, ... for its values, in the part of SQL both
// engines speak (RETURNING included).  Values reach SQL only as bound
// parameters; the SQL texts are the store's own constants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/problem.h"

namespace pricedesk {

// The schema version this program writes, on either engine; older stores
// are brought up to it, newer ones refused.
constexpr int kQuotesSchema = 4;

class SqlStatement {
 public:
  enum Step { kRow, kDone, kError };
  virtual ~SqlStatement() = default;
  // Parameters from 1.  Text is any bytes (NUL and non-UTF-8 included).
  virtual SqlStatement& bind(int at, int64_t value) = 0;
  virtual SqlStatement& bind(int at, std::string_view text) = 0;
  // Runs the statement on the first call; then a row at a time.  kError
  // leaves the reason in the session's error().
  virtual Step step() = 0;
  // Back to before the first step, the bound values cleared.
  virtual void reset() = 0;
  virtual int64_t int_at(int col) const = 0;
  virtual std::string text_at(int col) const = 0;
};

class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual std::unique_ptr<SqlStatement> prepare(const char* sql) = 0;
  // A write transaction: writers of the same store take their turns, so a
  // transaction reads what it then writes with nobody in between.
  virtual bool begin_write() = 0;
  virtual bool commit() = 0;
  virtual void rollback() = 0;
  // The last error, in the engine's own words.
  virtual const std::string& error() const = 0;
  // What the store is, for messages: a file's path, or a URL without any
  // password.
  virtual const std::string& where() const = 0;
  // False once the store is no longer the one that was opened (a SQLite
  // file deleted or replaced since).
  virtual bool still_there() const = 0;
  // The engine's full check of the store's pages and indexes; why not, when
  // something is wrong.
  virtual Problem check_integrity() = 0;
  // What a new quote's number is given by, in an INSERT's VALUES, from the
  // id bound as ?1 (0: the next number).
  virtual const char* new_id_sql() const = 0;
  // A condition true when the bytes bound as ?N (ASCII letters in lower
  // case) stand in the text of the SQL expression column, ASCII letters
  // compared without case.
  virtual std::string contains_sql(const std::string& column, int param) const = 0;
  // A style code without the blanks that pad it.
  virtual std::string trimmed_sql(const std::string& column) const = 0;
  // After rows went in with numbers of their own (a copy): numbers given
  // later come after them.
  virtual Problem numbers_follow_copied() = 0;
};

// A write transaction, rolled back unless committed.
class SqlTransaction {
 public:
  explicit SqlTransaction(SqlSession& s) : s_(s), begun_(s.begin_write()) {}
  ~SqlTransaction() {
    if (begun_ && !done_) s_.rollback();
  }
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  bool begun() const { return begun_; }
  bool commit() {
    if (!begun_ || done_) return false;
    done_ = s_.commit();
    return done_;
  }

 private:
  SqlSession& s_;
  bool begun_;
  bool done_ = false;
};

}  // namespace pricedesk
