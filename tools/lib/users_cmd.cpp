// users: who may sign in to the web page's saved quotes, in the quote
// store.  A password is read from the terminal without echo (twice), or as
// one line of standard input when that is not a terminal; never from the
// command line, where the process list and the shell's history would show it.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "lib/commands.h"
#include "quotes/store.h"
#include "quotes/users.h"

namespace pricedesk::tools {

namespace {

struct UsersRequest {
  std::string dir = ".";
  std::string store;
  std::string action;
  std::string name;
};

Problem parse_users_request(const Args& args, UsersRequest& r) {
  size_t i = 0;
  if (i + 1 < args.size() && args[i] == "--store") {
    r.store = args[i + 1];
    i += 2;
  }
  const auto is_action = [](const std::string& a) { return a == "add" || a == "remove" || a == "list"; };
  if (i < args.size() && args[i].size() > 1 && args[i][0] == '-') return argument_not_taken(args[i]);
  if (i < args.size() && !is_action(args[i])) r.dir = args[i++];
  if (i >= args.size() || !is_action(args[i])) return std::string("add, remove or list expected");
  r.action = args[i++];
  if (r.action != "list") {
    if (i >= args.size()) return r.action + " needs a user name";
    r.name = args[i++];
  }
  if (i < args.size()) return argument_not_taken(args[i]);
  return std::nullopt;
}

// The terminal as it was before echo went off, for a signal that ends the
// program while a password is typed to put back.
termios echoing{};

void restore_echo_and_end(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// One line of standard input without its newline, nothing when there is
// none.  What stands past one byte more than any password may have (and a
// CR) is read and dropped, so that a huge piped line costs no memory and
// is still refused as too long.
std::optional<std::string> bounded_line() {
  constexpr size_t kKept = kMaxPasswordLength + 2;
  std::string line;
  int c = 0;
  bool any = false;
  while ((c = std::cin.get()) != std::char_traits<char>::eof()) {
    any = true;
    if (c == '\n') return line;
    if (line.size() < kKept) line += static_cast<char>(c);
  }
  if (!any) return std::nullopt;
  return line;
}

// One line of standard input, without its line end; echo off while a
// terminal types it.
std::optional<std::string> read_secret_line(const char* prompt, FILE* err) {
  const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &echoing) == 0;
  if (terminal) {
    std::fputs(prompt, err);
    std::fflush(err);
    termios quiet = echoing;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, restore_echo_and_end);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const std::optional<std::string> read = bounded_line();
  const bool got = read.has_value();
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
    std::fputc('\n', err);
  }
  if (!got) return std::nullopt;
  std::string line = *read;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

Problem read_new_password(std::string& password, FILE* err) {
  std::optional<std::string> first = read_secret_line("Password: ", err);
  if (!first) return std::string("no password given on standard input");
  if (::isatty(STDIN_FILENO) == 1) {
    std::optional<std::string> again = read_secret_line("Password again: ", err);
    if (!again || *again != *first) return std::string("the two passwords differ");
  }
  password = std::move(*first);
  return weak_password(password);
}

int run_users_action(SqlSession& db, const UsersRequest& r, FILE* out, FILE* err) {
  Problem failed;
  if (r.action == "list") {
    std::vector<UserRecord> users;
    failed = list_users(db, users);
    for (const UserRecord& u : users) std::fprintf(out, "%s\t%s\n", u.name.c_str(), u.created.c_str());
  } else if (r.action == "remove") {
    failed = remove_user(db, r.name);
  } else {
    std::string password;
    failed = read_new_password(password, err);
    if (!failed) failed = add_user(db, r.name, password);
  }
  if (!failed) return 0;
  std::fprintf(err, "pricedesk-data users: %s\n", failed->c_str());
  return 1;
}

}  // namespace

std::string quote_store_location(const std::string& store, const std::string& dir) {
  const std::string where = store.empty() ? quotes_path(dir) : store;
  if (names_postgresql(where)) return where;
  std::error_code ec;
  return std::filesystem::absolute(where, ec).string();
}

int run_users(const Args& args, FILE* out, FILE* err) {
  UsersRequest r;
  if (Problem bad = parse_users_request(args, r)) return usage_error(err, "users", *bad);
  if (r.action == "add")
    if (Problem bad = bad_user_name(r.name)) return usage_error(err, "users", *bad);
  const std::string where = quote_store_location(r.store, r.dir);
  // Only adding makes a store where there is none.
  std::error_code ec;
  if (r.action != "add" && !names_postgresql(where) && !std::filesystem::exists(where, ec)) {
    if (r.action == "list") return 0;
    std::fprintf(err, "pricedesk-data users: no user %s\n", r.name.c_str());
    return 1;
  }
  std::unique_ptr<QuoteStore> store;
  if (Problem cannot = QuoteStore::open(where, store)) {
    std::fprintf(err, "pricedesk-data users: %s\n", cannot->c_str());
    return 2;
  }
  return run_users_action(store->session(), r, out, err);
}

}  // namespace pricedesk::tools
