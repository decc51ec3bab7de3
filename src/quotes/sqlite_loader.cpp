// SQLite is loaded the first time the quotes are used, not at start: a
// session that never opens the quotes file, and every `pricedesk-data`
// command but `quotes`, maps none of it (nor libm, which only SQLite's SQL
// math functions need), and pays for none of its symbol bindings.  These
// are the library's functions that we call, each passing the call on to
// the library's own, found once.  A function of SQLite's called anywhere
// in our code needs its line here (the link says so when one is missing).
#include <sqlite3.h>

#include "quotes/lazylib.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kMissing[] = "the SQLite library (libsqlite3.so.0) could not be loaded";

constexpr pricedesk::LazyLibrary kLibrary{"libsqlite3.so.0", "SQLite", kMissing};

void* library() { return pricedesk::loaded<kLibrary>(); }

}  // namespace

#define PD_REAL(name) PD_REAL_OF(kLibrary, name)

extern "C" {

int sqlite3_open_v2(const char* file, sqlite3** db, int flags, const char* vfs) {
  if (!library()) {
    *db = nullptr;
    return SQLITE_CANTOPEN;
  }
  PD_REAL(sqlite3_open_v2);
  return real_fn(file, db, flags, vfs);
}

int sqlite3_open(const char* file, sqlite3** db) {
  return sqlite3_open_v2(file, db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
}

// Every option we set takes one int.
int sqlite3_config(int option, ...) {
  if (!library()) return SQLITE_ERROR;
  std::va_list values;
  va_start(values, option);
  const int value = va_arg(values, int);
  va_end(values);
  PD_REAL(sqlite3_config);
  return real_fn(option, value);
}

const char* sqlite3_errstr(int code) {
  if (!library()) return kMissing;
  PD_REAL(sqlite3_errstr);
  return real_fn(code);
}

const char* sqlite3_errmsg(sqlite3* db) {
  if (!library()) return kMissing;
  PD_REAL(sqlite3_errmsg);
  return real_fn(db);
}

// Closing nothing is nothing, with or without the library.
int sqlite3_close(sqlite3* db) {
  if (!db) return SQLITE_OK;
  PD_REAL(sqlite3_close);
  return real_fn(db);
}

int sqlite3_close_v2(sqlite3* db) {
  if (!db) return SQLITE_OK;
  PD_REAL(sqlite3_close_v2);
  return real_fn(db);
}

int sqlite3_finalize(sqlite3_stmt* stmt) {
  if (!stmt) return SQLITE_OK;
  PD_REAL(sqlite3_finalize);
  return real_fn(stmt);
}

void sqlite3_free(void* p) {
  if (!p) return;
  PD_REAL(sqlite3_free);
  real_fn(p);
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg,
                 char** error) {
  PD_REAL(sqlite3_exec);
  return real_fn(db, sql, callback, arg, error);
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail) {
  PD_REAL(sqlite3_prepare_v2);
  return real_fn(db, sql, bytes, stmt, tail);
}

int sqlite3_step(sqlite3_stmt* stmt) {
  PD_REAL(sqlite3_step);
  return real_fn(stmt);
}

int sqlite3_reset(sqlite3_stmt* stmt) {
  PD_REAL(sqlite3_reset);
  return real_fn(stmt);
}

int sqlite3_clear_bindings(sqlite3_stmt* stmt) {
  PD_REAL(sqlite3_clear_bindings);
  return real_fn(stmt);
}

int sqlite3_bind_int64(sqlite3_stmt* stmt, int at, sqlite3_int64 value) {
  PD_REAL(sqlite3_bind_int64);
  return real_fn(stmt, at, value);
}

int sqlite3_bind_text64(sqlite3_stmt* stmt, int at, const char* text, sqlite3_uint64 bytes,
                        void (*destructor)(void*), unsigned char encoding) {
  PD_REAL(sqlite3_bind_text64);
  return real_fn(stmt, at, text, bytes, destructor, encoding);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* stmt, int col) {
  PD_REAL(sqlite3_column_int64);
  return real_fn(stmt, col);
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* stmt, int col) {
  PD_REAL(sqlite3_column_text);
  return real_fn(stmt, col);
}

int sqlite3_column_bytes(sqlite3_stmt* stmt, int col) {
  PD_REAL(sqlite3_column_bytes);
  return real_fn(stmt, col);
}

sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db) {
  PD_REAL(sqlite3_last_insert_rowid);
  return real_fn(db);
}

int sqlite3_changes(sqlite3* db) {
  PD_REAL(sqlite3_changes);
  return real_fn(db);
}

int sqlite3_extended_result_codes(sqlite3* db, int on) {
  PD_REAL(sqlite3_extended_result_codes);
  return real_fn(db, on);
}

int sqlite3_busy_timeout(sqlite3* db, int millis) {
  PD_REAL(sqlite3_busy_timeout);
  return real_fn(db, millis);
}

}  // extern "C"
