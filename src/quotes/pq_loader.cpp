// PostgreSQL's client library is loaded the first time a PostgreSQL store
// is opened, not at start: linked, libpq brings some twenty libraries of
// its own (TLS, Kerberos, LDAP, ...) into every start of the program and of
// every data-tool command, though most never leave their SQLite file.
// These are the library's functions that we call, each passing the call on
// to the library's own, found once.  A function of libpq's called anywhere
// in our code needs its line here (the link says so when one is missing).
#include "quotes/pq_loader.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "quotes/lazylib.h"

namespace {

constexpr char kMissing[] = "the PostgreSQL client library (libpq.so.5) could not be loaded";

constexpr pricedesk::LazyLibrary kLibrary{"libpq.so.5", "libpq", kMissing};

void* library() { return pricedesk::loaded<kLibrary>(); }

}  // namespace

namespace pricedesk {

Problem postgres_client_missing() {
  if (library()) return std::nullopt;
  return std::string(kMissing);
}

}  // namespace pricedesk

#define PD_REAL(name) PD_REAL_OF(kLibrary, name)

extern "C" {

PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
  if (!library()) {
    if (errmsg) *errmsg = strdup(kMissing);
    return nullptr;
  }
  PD_REAL(PQconninfoParse);
  return real_fn(conninfo, errmsg);
}

void PQconninfoFree(PQconninfoOption* options) {
  if (!options) return;
  PD_REAL(PQconninfoFree);
  real_fn(options);
}

// What the library allocated it frees; without it, only our own copy of
// the message above can reach here.
void PQfreemem(void* p) {
  if (!p) return;
  if (!library()) {
    std::free(p);
    return;
  }
  PD_REAL(PQfreemem);
  real_fn(p);
}

PGconn* PQconnectdb(const char* conninfo) {
  if (!library()) return nullptr;
  PD_REAL(PQconnectdb);
  return real_fn(conninfo);
}

// As the library answers for no connection.
ConnStatusType PQstatus(const PGconn* conn) {
  if (!conn) return CONNECTION_BAD;
  PD_REAL(PQstatus);
  return real_fn(conn);
}

char* PQerrorMessage(const PGconn* conn) {
  if (!library()) return const_cast<char*>(kMissing);
  PD_REAL(PQerrorMessage);
  return real_fn(conn);
}

void PQfinish(PGconn* conn) {
  if (!conn) return;
  PD_REAL(PQfinish);
  real_fn(conn);
}

void PQreset(PGconn* conn) {
  PD_REAL(PQreset);
  real_fn(conn);
}

PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
  PD_REAL(PQsetNoticeProcessor);
  return real_fn(conn, proc, arg);
}

PGresult* PQexec(PGconn* conn, const char* query) {
  PD_REAL(PQexec);
  return real_fn(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
  PD_REAL(PQexecParams);
  return real_fn(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

ExecStatusType PQresultStatus(const PGresult* res) {
  PD_REAL(PQresultStatus);
  return real_fn(res);
}

char* PQresultErrorMessage(const PGresult* res) {
  PD_REAL(PQresultErrorMessage);
  return real_fn(res);
}

int PQntuples(const PGresult* res) {
  PD_REAL(PQntuples);
  return real_fn(res);
}

char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
  PD_REAL(PQgetvalue);
  return real_fn(res, tup_num, field_num);
}

int PQgetlength(const PGresult* res, int tup_num, int field_num) {
  PD_REAL(PQgetlength);
  return real_fn(res, tup_num, field_num);
}

void PQclear(PGresult* res) {
  if (!res) return;
  PD_REAL(PQclear);
  real_fn(res);
}

}  // extern "C"
