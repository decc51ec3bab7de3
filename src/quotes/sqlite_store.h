// The quotes in one SQLite file: the embedded default.  Opening looks
// before it writes (a file of another program, damaged or of a newer
// version is left exactly as it is), sets the schema up or brings it
// forward under one write lock, and reads a file it cannot write (a full
// disk, a read-only folder) as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quotes/sqlite.h"
#include "quotes/sqlsession.h"

namespace pricedesk {

class SqliteSession : public SqlSession {
 public:
  // Opens the file into session; why not, naming the file, when it cannot
  // be used (session is then left as it was).
  static Problem open(const std::string& path, std::unique_ptr<SqlSession>& session);

  std::unique_ptr<SqlStatement> prepare(const char* sql) override;
  bool begin_write() override;
  bool commit() override;
  void rollback() override;
  const std::string& error() const override { return db_.error(); }
  const std::string& where() const override { return path_; }
  bool still_there() const override;
  Problem check_integrity() override;
  const char* new_id_sql() const override;
  std::string contains_sql(const std::string& column, int param) const override;
  std::string trimmed_sql(const std::string& column) const override;
  Problem numbers_follow_copied() override;

  Database& database() { return db_; }
  // Whether opening checked the whole file (after an unclean close).
  bool checked_on_opening() const { return checked_on_opening_; }

 private:
  SqliteSession() = default;
  Problem set_up();
  Problem inspect_existing(bool check_pages);
  Problem bring_schema_up_to_date();
  std::string path_;
  Database db_;
  uint64_t device_ = 0, inode_ = 0;
  bool checked_on_opening_ = false;
};

}  // namespace pricedesk
