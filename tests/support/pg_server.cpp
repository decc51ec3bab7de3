/*
 * Gives tests a private PostgreSQL cluster, driven through shell commands and libpq. The
 * constructor finds the server programs, makes a temporary folder, picks an unprivileged user when
 * run as root, then runs initdb and pg_ctl; a step that fails there leaves its reason in why_not_
 * and running_ false. Later calls reach the server through URLs naming the folder as socket host,
 * and the destructor stops the server before deleting the folder.
 */
#include "support/pg_server.h"

#include <glob.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pricedesk::test {

namespace {

// Debian's server programs (the newest version there), else the PATH's.
std::string server_bin_folder() {
  glob_t found{};
  std::string bin;
  if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    bin = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path().string();
  ::globfree(&found);
  return bin;
}

std::string tail_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  return text.size() > 400 ? text.substr(text.size() - 400) : text;
}

bool exec_ok(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  // CREATE DATABASE ends as PGRES_COMMAND_OK and a SELECT as PGRES_TUPLES_OK, so both count as
  // success.
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  return ok;
}

}  // namespace

PostgresServer& PostgresServer::shared() {
  static PostgresServer server;
  return server;
}

bool PostgresServer::run(const std::string& command, const char* step) {
  const std::string log = folder_ + "/" + step + ".log";
  // The redirection belongs to the calling shell, not to runuser, so the log is opened with the
  // test program's own rights.
  std::string line = (as_user_.empty() ? "" : "runuser -u " + as_user_ + " -- ") + command + " >" +
                     log + " 2>&1";
  if (std::system(line.c_str()) == 0) return true;
  why_not_ = std::string(step) + " failed: " + tail_of(log);
  return false;
}

PostgresServer::PostgresServer() {
  bin_ = server_bin_folder();
  if (bin_.empty()) {
    why_not_ = "no initdb under /usr/lib/postgresql (Debian's postgresql package)";
    return;
  }
  char folder[] = "/tmp/pdpg.XXXXXX";
  if (!::mkdtemp(folder)) {
    why_not_ = "no temporary folder";
    return;
  }
  folder_ = folder;
  if (::getuid() == 0) {
    // The server refuses to run as root.
    for (const char* user : {"postgres", "nobody"}) {
      if (const passwd* pw = ::getpwnam(user)) {
        as_user_ = user;
        // mkdtemp opens the folder to its owner alone, so it must change hands before initdb,
        // running as that user, can create data in it.
        if (::chown(folder, pw->pw_uid, pw->pw_gid) != 0) as_user_.clear();
        break;
      }
    }
    if (as_user_.empty()) {
      why_not_ = "running as root with no postgres or nobody user to run the server as";
      return;
    }
  }
  running_ = run(bin_ + "/initdb -D " + folder_ + "/data -A trust -U pricedesk --no-sync -E UTF8",
                 "initdb") &&
             start();
}

// On the folder's own socket only, no TCP port: servers of several test
// programs at once never meet.
bool PostgresServer::start() {
  return run(bin_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ + "/server.log -w -t 30 -o \"-k " +
                 folder_ + " -c listen_addresses='' -c fsync=off -c max_connections=60\" start",
             "pg_ctl");
}

bool PostgresServer::restart() {
  // An immediate stop skips the shutdown checkpoint, so the following start goes through crash
  // recovery.
  return run(bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop", "stop") && start();
}

PostgresServer::~PostgresServer() {
  if (running_) run(bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop", "stop");
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

std::string PostgresServer::admin_url() const {
  return "postgresql:///postgres?host=" + folder_ + "&user=pricedesk";
}

std::string PostgresServer::fresh_database() {
  // The process id and a rising counter keep names apart: process 4711 gets q4711_1, then q4711_2.
  // Such names need no quoting in SQL.
  const std::string name = "q" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
  PGconn* conn = PQconnectdb(admin_url().c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK && exec_ok(conn, "CREATE DATABASE " + name);
  // Due even after a failed connection, since PQconnectdb still hands back an object to free.
  PQfinish(conn);
  return ok ? "postgresql:///" + name + "?host=" + folder_ + "&user=pricedesk" : std::string();
}

bool PostgresServer::run_sql(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK && exec_ok(conn, sql);
  PQfinish(conn);
  return ok;
}

bool PostgresServer::drop_connections(const std::string& url) {
  // The name lies between the 14-character prefix and the question mark: with the mark at position
  // 21, characters 14 to 20 are taken, as for q4711_1.
  const std::string name = url.substr(std::string("postgresql:///").size(),
                                      url.find('?') - std::string("postgresql:///").size());
  PGconn* conn = PQconnectdb(admin_url().c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK &&
            exec_ok(conn, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                              name + "' AND pid <> pg_backend_pid()");
  PQfinish(conn);
  return ok;
}

}  // namespace pricedesk::test
