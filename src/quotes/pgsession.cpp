#include "quotes/pgsession.h"
#include "quotes/pq_loader.h"
#include "quotes/users_schema.h"

#include <libpq-fe.h>

#include <cctype>
#include <vector>

namespace pricedesk {

namespace {

// Every writer takes this lock first, inside its transaction: writers take
// their turns, as on the SQLite file, so an update reads the version it
// then replaces with nobody in between.  A number of our own ("PDKQ").
constexpr const char* kTakeTurn = "SELECT pg_advisory_xact_lock(1346653009)";

constexpr const char* kApplication = "pricedesk quotes";

constexpr unsigned kInt8Oid = 20, kByteaOid = 17;

// The tables as this version has them: the same rows as the SQLite file's
// version 3, every text as bytes, every figure a 64-bit integer.  A later
// version adds to them, never takes away.
const char kCreateSchema[] =
    "CREATE TABLE pricedesk_schema (application text NOT NULL, version bigint NOT NULL);"
    "CREATE SEQUENCE quotes_id_seq;"
    "CREATE TABLE quotes ("
    " id bigint PRIMARY KEY,"
    " unsaved_build bigint NOT NULL DEFAULT 0,"
    " created bytea NOT NULL, changed bytea NOT NULL,"
    " owner bytea NOT NULL, customer bytea NOT NULL, note bytea NOT NULL,"
    " model_year bytea NOT NULL,"
    " makefile_title bytea NOT NULL, makefile_name bytea NOT NULL,"
    " make bytea NOT NULL, model bytea NOT NULL,"
    " style_code bytea NOT NULL, style_desc bytea NOT NULL,"
    " style_cost bigint NOT NULL, style_list bigint NOT NULL,"
    " ship_cost bigint NOT NULL, ship_list bigint NOT NULL,"
    " opt_cost bigint NOT NULL, opt_list bigint NOT NULL,"
    " total_cost bigint NOT NULL, total_list bigint NOT NULL,"
    " printout bytea NOT NULL,"
    " data_size bigint NOT NULL, data_hash bytea NOT NULL,"
    " uid bytea NOT NULL, version bigint NOT NULL);"
    "CREATE INDEX quotes_listed ON quotes (unsaved_build, changed, id);"
    "CREATE TABLE quote_actions ("
    " quote_id bigint NOT NULL REFERENCES quotes(id) ON DELETE CASCADE,"
    " seq bigint NOT NULL,"
    " kind bytea NOT NULL, code bytea NOT NULL, ref bigint NOT NULL,"
    " typed bytea NOT NULL, refused bigint NOT NULL,"
    " PRIMARY KEY (quote_id, seq));"
    "CREATE TABLE quote_deal ("
    " quote_id bigint PRIMARY KEY REFERENCES quotes(id) ON DELETE CASCADE,"
    " inputs bytea NOT NULL);"
    PD_USERS_TABLES("bytea", "bigint")
    "INSERT INTO pricedesk_schema VALUES ('pricedesk quotes', 4);";
static_assert(kQuotesSchema == 4, "a new version adds its step to the PostgreSQL schema too");

// A database set up by version 3 gains what version 4 added.
const char kFrom3To4[] = PD_USERS_TABLES("bytea", "bigint") "UPDATE pricedesk_schema SET version = 4;";

std::string refused(const std::string& where, const std::string& what) {
  return where + ": " + what + "; saved quotes are off";
}

// libpq's last words end with a line end.
std::string said(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

// The URL's parts, or why it cannot be taken.  A password in it is
// refused: it would show wherever the URL does.
Problem check_url(const std::string& url) {
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &err);
  if (!options) {
    std::string why = said(err);
    PQfreemem(err);
    return "not a PostgreSQL address (" + why + ")";
  }
  bool password = false;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val && *o->val) password = true;
  PQconninfoFree(options);
  if (password)
    return "a password in the address is refused: give it in ~/.pgpass, a service file"
           " or PGPASSWORD";
  return std::nullopt;
}

uint64_t big_endian(const char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// ?1, ?2 ... as PostgreSQL numbers its parameters: $1, $2 ...
std::string numbered_for_postgresql(const char* sql) {
  std::string out;
  for (const char* p = sql; *p; ++p)
    out += *p == '?' && std::isdigit(static_cast<unsigned char>(p[1])) ? '$' : *p;
  return out;
}

class PgStatement : public SqlStatement {
 public:
  PgStatement(PgSession& s, const char* sql) : s_(s), sql_(numbered_for_postgresql(sql)) {}
  ~PgStatement() override { clear_result(); }

  SqlStatement& bind(int at, int64_t value) override {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value = static_cast<int64_t>(static_cast<uint64_t>(value) >> 8))
      bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(value) & 0xff);
    return put(at, std::move(bytes), kInt8Oid);
  }
  SqlStatement& bind(int at, std::string_view text) override {
    return put(at, std::string(text), kByteaOid);
  }
  Step step() override {
    if (!result_ && !execute()) return kError;
    if (row_ >= PQntuples(result_)) return kDone;
    ++row_;
    return kRow;
  }
  void reset() override {
    clear_result();
    values_.clear();
    types_.clear();
  }
  int64_t int_at(int col) const override {
    const char* p = PQgetvalue(result_, row_ - 1, col);
    int n = PQgetlength(result_, row_ - 1, col);
    uint64_t v = big_endian(p, n);
    // A narrower integer keeps its sign.
    if (n > 0 && n < 8 && (static_cast<unsigned char>(p[0]) & 0x80)) v |= ~uint64_t{0} << (8 * n);
    return static_cast<int64_t>(v);
  }
  std::string text_at(int col) const override {
    return std::string(PQgetvalue(result_, row_ - 1, col),
                       static_cast<size_t>(PQgetlength(result_, row_ - 1, col)));
  }

 private:
  SqlStatement& put(int at, std::string bytes, unsigned oid) {
    size_t k = static_cast<size_t>(at - 1);
    if (values_.size() <= k) {
      values_.resize(k + 1);
      types_.resize(k + 1, kByteaOid);
    }
    values_[k] = std::move(bytes);
    types_[k] = oid;
    return *this;
  }
  bool execute() {
    pg_conn* conn = s_.connection();
    if (!conn) return false;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const std::string& v : values_) {
      values.push_back(v.data());
      lengths.push_back(static_cast<int>(v.size()));
      formats.push_back(1);
    }
    result_ = PQexecParams(conn, sql_.c_str(), static_cast<int>(values.size()), types_.data(),
                           values.data(), lengths.data(), formats.data(), 1);
    ExecStatusType status = PQresultStatus(result_);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return true;
    s_.set_error(said(PQresultErrorMessage(result_)));
    clear_result();
    return false;
  }
  void clear_result() {
    if (result_) PQclear(result_);
    result_ = nullptr;
    row_ = 0;
  }

  PgSession& s_;
  std::string sql_;
  std::vector<std::string> values_;
  std::vector<unsigned> types_;
  PGresult* result_ = nullptr;
  int row_ = 0;
};

}  // namespace

Problem PgSession::open(const std::string& url, std::unique_ptr<SqlSession>& session) {
  auto s = std::unique_ptr<PgSession>(new PgSession);
  s->url_ = url;
  Problem bad = postgres_client_missing();
  if (!bad) bad = check_url(url);
  if (bad) return "the quotes database: " + *bad + "; saved quotes are off";
  s->conn_ = PQconnectdb(url.c_str());
  if (PQstatus(s->conn_) != CONNECTION_OK)
    return refused(url, "cannot connect (" + said(PQerrorMessage(s->conn_)) + ")");
  // The server's notices (a shutdown under way, a warning) would go to
  // standard error, which is the program's screen: they are not ours to show.
  PQsetNoticeProcessor(s->conn_, [](void*, const char*) {}, nullptr);
  if (Problem cannot = s->set_up()) return cannot;
  session = std::move(s);
  return std::nullopt;
}

PgSession::~PgSession() {
  if (conn_) PQfinish(conn_);
}

// A connection the server dropped (a restart, an administrator) is made
// again once, before the next statement; what was running when it dropped
// was rolled back by the server and has been reported.
pg_conn* PgSession::connection() {
  if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    error_ = "cannot reach the quotes database (" + said(PQerrorMessage(conn_)) + ")";
    return nullptr;
  }
  return conn_;
}

bool PgSession::exec(const char* sql) {
  pg_conn* conn = connection();
  if (!conn) return false;
  PGresult* r = PQexec(conn, sql);
  ExecStatusType status = PQresultStatus(r);
  bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok) error_ = said(PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

std::unique_ptr<SqlStatement> PgSession::prepare(const char* sql) {
  return std::make_unique<PgStatement>(*this, sql);
}

bool PgSession::begin_write() {
  if (!exec("BEGIN")) return false;
  if (exec(kTakeTurn)) return true;
  rollback();
  return false;
}

bool PgSession::commit() { return exec("COMMIT"); }

void PgSession::rollback() {
  if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
}

// What is in the database, read and settled under the writers' lock: our
// schema as it is, set up in a database with none of it, or refused.
Problem PgSession::set_up() {
  if (!begin_write()) return refused(url_, "cannot be set up (" + error_ + ")");
  auto st = prepare(
      "SELECT (SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()),"
      " (to_regclass('pricedesk_schema') IS NOT NULL)::int");
  if (st->step() != SqlStatement::kRow) return refused(url_, "cannot be read (" + error_ + ")");
  const int64_t tables = st->int_at(0), ours = st->int_at(1);
  st.reset();
  if (!ours && tables > 0) return refused(url_, "belongs to another program");
  if (!ours) {
    if (!exec(kCreateSchema) || !commit()) return refused(url_, "cannot be set up (" + error_ + ")");
    return std::nullopt;
  }
  auto mark = prepare("SELECT convert_to(application, 'UTF8'), version FROM pricedesk_schema");
  if (mark->step() != SqlStatement::kRow) return refused(url_, "cannot be read (" + error_ + ")");
  if (mark->text_at(0) != kApplication) return refused(url_, "belongs to another program");
  const int64_t version = mark->int_at(1);
  if (version > kQuotesSchema) return refused(url_, "was written by a newer version of the program");
  mark.reset();
  if (version == 3 && !exec(kFrom3To4)) return refused(url_, "cannot be set up (" + error_ + ")");
  if (!commit()) return refused(url_, "cannot be set up (" + error_ + ")");
  return std::nullopt;
}

// The server keeps its own pages whole (its write-ahead log); what the
// store can get wrong is the rows: steps or a deal left without their quote.
Problem PgSession::check_integrity() {
  auto st = prepare(
      "SELECT (SELECT count(*) FROM quote_actions a WHERE NOT EXISTS"
      " (SELECT 1 FROM quotes q WHERE q.id = a.quote_id)) + (SELECT count(*) FROM quote_deal d"
      " WHERE NOT EXISTS (SELECT 1 FROM quotes q WHERE q.id = d.quote_id))");
  if (st->step() != SqlStatement::kRow) return error_;
  if (st->int_at(0) != 0) return std::to_string(st->int_at(0)) + " rows belong to no quote";
  return std::nullopt;
}

const char* PgSession::new_id_sql() const {
  return "COALESCE(NULLIF(?1, 0), nextval('quotes_id_seq'))";
}

// Bytes as text for lower() and position(): the escape form keeps ASCII as
// it is and writes every other byte as \ooo, the same on both sides.
std::string PgSession::contains_sql(const std::string& column, int param) const {
  return "position(lower(encode(?" + std::to_string(param) + ", 'escape')) in lower(encode(" + column +
         ", 'escape'))) > 0";
}

std::string PgSession::trimmed_sql(const std::string& column) const {
  return "rtrim(" + column + ", '\\x20'::bytea)";
}

Problem PgSession::numbers_follow_copied() {
  auto st = prepare(
      "SELECT setval('quotes_id_seq', GREATEST((SELECT COALESCE(max(id), 1) FROM quotes),"
      " (SELECT last_value FROM quotes_id_seq)))");
  if (st->step() != SqlStatement::kRow) return error_;
  return std::nullopt;
}

}  // namespace pricedesk
