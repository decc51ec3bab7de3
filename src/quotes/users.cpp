/*
 * Keeps accounts, signed-in sessions and failed sign-in counts in the database behind the
 * SqlSession each caller passes in. Passwords go through libsodium's slow hash, while session
 * tokens go through a fast labelled one and are looked up by that hash. password_matches does not
 * consult the failure counts and open_session does not check a password, so the caller has to put
 * them in order: login_wait, password_matches, then note_login_failure, or clear_login_failures
 * and open_session. Functions that hash ask sodium_missing first, except csrf_of_token, which
 * expects libsodium to be there already.
 */
#include "quotes/users.h"

#include <sodium.h>

#include <algorithm>

#include "quotes/sodium_loader.h"
#include "quotes/store.h"

namespace pricedesk {

namespace {

constexpr size_t kTokenBytes = 32;

// Two digits a byte, high half first, so 0x3f gives "3f". The digits are lower case, the only form
// is_token accepts.
std::string hex_of(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// BLAKE2b-256 of a label and the bytes, in hex: what is kept of a token,
// and what is derived from one.  Tokens are random, so a fast hash is
// enough; the label keeps the two uses apart.
std::string labelled_hash(const char* label, const std::string& bytes) {
  // The zero byte marks where the label ends, so two different labels can never give the same
  // input, whatever bytes follow.
  const std::string input = std::string(label) + '\0' + bytes;
  unsigned char out[32];
  // No key is used, so every process derives the same hash from the same token and can find the
  // row another one stored.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                     nullptr, 0);
  return hex_of(out, sizeof out);
}

std::string token_hash(const std::string& token) { return labelled_hash("session", token); }

bool is_token(const std::string& token) {
  return token.size() == 2 * kTokenBytes &&
         std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The text made here carries its own salt and cost settings, so hash_matches needs nothing else.
// On failure hash is left untouched.
Problem password_hash(const std::string& password, std::string& hash) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::string("out of memory hashing the password");
  hash = out;
  return std::nullopt;
}

bool hash_matches(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// A hash no password of anyone's matches, checked in place of a user who
// is not there.
const std::string& stand_in_hash() {
  // Made at the first call and then shared. It comes from password_hash like a real user's, so
  // checking against it costs the same; the random secret is not kept.
  static const std::string hash = [] {
    unsigned char secret[kTokenBytes];
    randombytes_buf(secret, sizeof secret);
    std::string made;
    password_hash(hex_of(secret, sizeof secret), made);
    return made;
  }();
  return hash;
}

// Binds all texts first, then all numbers, counting from ?1, so the SQL must number its text
// parameters before its numeric ones. It takes a single step, which suits statements that return
// no rows.
Problem run(SqlSession& db, const char* sql, const std::vector<std::string>& texts,
            const std::vector<int64_t>& numbers = {}) {
  auto st = db.prepare(sql);
  int at = 1;
  for (const std::string& t : texts) st->bind(at++, t);
  for (int64_t n : numbers) st->bind(at++, n);
  if (st->step() == SqlStatement::kError) return db.error();
  return std::nullopt;
}

bool user_exists(SqlSession& db, const std::string& name) {
  auto st = db.prepare("SELECT 1 FROM users WHERE name = ?1");
  st->bind(1, name);
  return st->step() == SqlStatement::kRow;
}

// Two seconds after the last free failure, doubling with each one after.
// Times are whole seconds, so the shortest wait is two: a try in the same
// second as the failure before it never finds the wait already over.
int64_t wait_after(int64_t failures) {
  // With five free failures, the fourth gives no wait, the fifth 2 seconds, the sixth 4 and the
  // thirteenth 512; the fourteenth would give 1024 and is cut to 900. Limiting the doublings to 20
  // keeps the shift in range however high the count goes.
  if (failures < kFreeLoginFailures) return 0;
  const int64_t doublings = std::min<int64_t>(failures - kFreeLoginFailures + 1, 20);
  return std::min<int64_t>(int64_t{1} << doublings, kMaxLoginWait);
}

}  // namespace

Problem bad_user_name(const std::string& name) {
  if (name.empty()) return std::string("a user needs a name");
  if (name.size() > kMaxUserName) return "a user name has at most " + std::to_string(kMaxUserName) + " bytes";
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
  // letters in UTF-8 would pass for control characters.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::string("a user name cannot hold control characters");
  if (name.front() == ' ' || name.back() == ' ') return std::string("a user name cannot begin or end with a blank");
  return std::nullopt;
}

Problem weak_password(const std::string& password) {
  if (password.size() < kMinPasswordLength)
    return "a password needs at least " + std::to_string(kMinPasswordLength) + " characters";
  if (password.size() > kMaxPasswordLength)
    return "a password has at most " + std::to_string(kMaxPasswordLength) + " characters";
  return std::nullopt;
}

Problem add_user(SqlSession& db, const std::string& name, const std::string& password) {
  if (Problem bad = bad_user_name(name)) return bad;
  if (Problem weak = weak_password(password)) return weak;
  if (Problem missing = sodium_missing()) return missing;
  std::string hash;
  if (Problem cannot = password_hash(password, hash)) return cannot;
  // Begun only after the slow hashing, so the transaction is not held open meanwhile.
  SqlTransaction tx(db);
  if (!tx.begun()) return db.error();
  if (user_exists(db, name)) return "there is a user " + name + " already";
  if (Problem cannot = run(db, "INSERT INTO users (name, password_hash, created) VALUES (?1, ?2, ?3)",
                           {name, hash, utc_now()}))
    return cannot;
  if (!tx.commit()) return db.error();
  return std::nullopt;
}

Problem remove_user(SqlSession& db, const std::string& name) {
  SqlTransaction tx(db);
  if (!tx.begun()) return db.error();
  if (!user_exists(db, name)) return "no user " + name;
  // Sessions go first because their rows refer to the user; this way the removal does not depend
  // on the engine carrying out the cascade.
  if (Problem cannot = run(db, "DELETE FROM web_sessions WHERE user_name = ?1", {name})) return cannot;
  if (Problem cannot = run(db, "DELETE FROM users WHERE name = ?1", {name})) return cannot;
  if (!tx.commit()) return db.error();
  return std::nullopt;
}

Problem list_users(SqlSession& db, std::vector<UserRecord>& into) {
  auto st = db.prepare("SELECT name, created FROM users ORDER BY name");
  SqlStatement::Step step;
  while ((step = st->step()) == SqlStatement::kRow) into.push_back({st->text_at(0), st->text_at(1)});
  if (step == SqlStatement::kError) return db.error();
  return std::nullopt;
}

Problem password_matches(SqlSession& db, const std::string& name, const std::string& password, bool& matches) {
  matches = false;
  if (Problem missing = sodium_missing()) return missing;
  auto st = db.prepare("SELECT password_hash FROM users WHERE name = ?1");
  st->bind(1, name);
  const SqlStatement::Step step = st->step();
  // Held back rather than returned at once, so a failed lookup still goes through the same check
  // as an unknown name.
  Problem cannot;
  if (step == SqlStatement::kError) cannot = db.error();
  const bool known = step == SqlStatement::kRow;
  const std::string hash = known ? st->text_at(0) : stand_in_hash();
  const bool fits = !password.empty() && password.size() <= kMaxPasswordLength && hash_matches(hash, password);
  matches = known && fits;
  return cannot;
}

Problem open_session(SqlSession& db, const std::string& name, int64_t now, const SessionLimits& limits,
                     std::string& token_out) {
  if (Problem missing = sodium_missing()) return missing;
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  const std::string token = hex_of(bytes, sizeof bytes);
  // With the default limits and now at 100000, this drops sessions created before 56800 or last
  // used before 92800. A session exactly at a limit stays, as it does in session_user.
  Problem cannot = run(db, "DELETE FROM web_sessions WHERE created < ?1 OR last_used < ?2", {},
                       {now - limits.lifetime, now - limits.idle});
  if (!cannot)
    cannot = run(db, "INSERT INTO web_sessions (token_hash, user_name, created, last_used) VALUES (?1, ?2, ?3, ?3)",
                 {token_hash(token), name}, {now});
  if (cannot) return cannot;
  token_out = token;
  return std::nullopt;
}

std::optional<std::string> session_user(SqlSession& db, const std::string& token, int64_t now,
                                        const SessionLimits& limits) {
  if (!is_token(token) || sodium_missing()) return std::nullopt;
  const std::string hash = token_hash(token);
  auto st = db.prepare("SELECT user_name, created, last_used FROM web_sessions WHERE token_hash = ?1");
  st->bind(1, hash);
  if (st->step() != SqlStatement::kRow) return std::nullopt;
  const std::string user = st->text_at(0);
  const int64_t created = st->int_at(1), last_used = st->int_at(2);
  // The read is let go before either write below touches the same table.
  st.reset();
  // Use renews only the idle limit; lifetime runs from created, so a session in constant use still
  // ends.
  if (now - created > limits.lifetime || now - last_used > limits.idle) {
    run(db, "DELETE FROM web_sessions WHERE token_hash = ?1", {hash});
    return std::nullopt;
  }
  // Marked used at most once a minute, so that reading is not a write each time.
  if (now - last_used >= 60) run(db, "UPDATE web_sessions SET last_used = ?2 WHERE token_hash = ?1", {hash}, {now});
  // A failed update does not turn the user away. The stored last_used can lag by up to 59 seconds,
  // so the idle limit may fall that much early.
  return user;
}

Problem close_session(SqlSession& db, const std::string& token) {
  // A malformed token cannot have a session, so there is nothing to end and that counts as
  // success.
  if (!is_token(token)) return std::nullopt;
  if (Problem missing = sodium_missing()) return missing;
  return run(db, "DELETE FROM web_sessions WHERE token_hash = ?1", {token_hash(token)});
}

std::string csrf_of_token(const std::string& token) { return labelled_hash("csrf", token); }

std::optional<int64_t> login_wait(SqlSession& db, const std::vector<std::string>& keys, int64_t now) {
  int64_t wait = 0;
  for (const std::string& key : keys) {
    auto st = db.prepare("SELECT failures, last_failed FROM login_failures WHERE who = ?1");
    st->bind(1, key);
    const SqlStatement::Step step = st->step();
    if (step == SqlStatement::kError) return std::nullopt;
    // The longest wait among the keys counts. Six failures, the last at 1000, give 4 seconds, so
    // at 1001 there are 3 left; a wait already over falls below the starting 0 and changes
    // nothing.
    if (step == SqlStatement::kRow) wait = std::max(wait, st->int_at(1) + wait_after(st->int_at(0)) - now);
  }
  return wait;
}

Problem note_login_failure(SqlSession& db, const std::vector<std::string>& keys, int64_t now) {
  // Counts quiet for a day are dropped, so names and addresses tried once
  // do not pile up for ever.
  if (Problem cannot = run(db, "DELETE FROM login_failures WHERE last_failed < ?1", {}, {now - kLoginFailuresKept}))
    return cannot;
  // The first failure inserts a count of 1 and later ones add to the stored row within one
  // statement, so processes failing at once do not overwrite each other's count.
  for (const std::string& key : keys)
    if (Problem cannot = run(db,
                             "INSERT INTO login_failures (who, failures, last_failed) VALUES (?1, 1, ?2)"
                             " ON CONFLICT (who) DO UPDATE SET failures = login_failures.failures + 1,"
                             " last_failed = ?2",
                             {key}, {now}))
      return cannot;
  return std::nullopt;
}

// With its row gone, a key's next failure starts again at 1.
Problem clear_login_failures(SqlSession& db, const std::vector<std::string>& keys) {
  for (const std::string& key : keys)
    if (Problem cannot = run(db, "DELETE FROM login_failures WHERE who = ?1", {key})) return cannot;
  return std::nullopt;
}

}  // namespace pricedesk
