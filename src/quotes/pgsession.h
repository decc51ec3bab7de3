// The quotes in a PostgreSQL database, for several machines sharing one
// book of quotes.  Reached through libpq by a postgresql:// URL; the
// password is never part of it (libpq's password file, service file or
// environment give it, as PostgreSQL users expect), so that no command
// line, process list or message shows it.  Text is kept as bytes (bytea):
// a customer's name may hold any byte, as in the SQLite file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quotes/sqlsession.h"

struct pg_conn;

namespace pricedesk {

class PgSession : public SqlSession {
 public:
  // Connects and sets the schema up (or brings it forward) under the
  // store's lock, into session.  Why not, when the database cannot be used
  // (session is then left as it was): a URL with a password, no
  // connection, another program's tables, a newer version.
  static Problem open(const std::string& url, std::unique_ptr<SqlSession>& session);
  ~PgSession() override;

  std::unique_ptr<SqlStatement> prepare(const char* sql) override;
  bool begin_write() override;
  bool commit() override;
  void rollback() override;
  const std::string& error() const override { return error_; }
  const std::string& where() const override { return url_; }
  bool still_there() const override { return true; }
  Problem check_integrity() override;
  const char* new_id_sql() const override;
  std::string contains_sql(const std::string& column, int param) const override;
  std::string trimmed_sql(const std::string& column) const override;
  Problem numbers_follow_copied() override;

  // For statements: runs one, the result kept by the caller.
  pg_conn* connection();
  void set_error(const std::string& what) { error_ = what; }
  // Runs SQL of our own that takes no values; false with error() set.
  bool exec(const char* sql);

 private:
  PgSession() = default;
  Problem set_up();
  pg_conn* conn_ = nullptr;
  std::string url_;
  std::string error_;
};

}  // namespace pricedesk
