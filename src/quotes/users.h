// Who may open the saved quotes from the web page, in the quote store
// beside them, so that every server process behind one address agrees:
//   - users, each a name and a slow salted hash of the password (Argon2id,
//     libsodium's), never the password;
//   - signed-in sessions, each kept only as a hash of its token, so that a
//     copy of the store signs nobody in;
//   - failed sign-ins counted by user name and by client address, so that
//     guessing a password slows down after a few tries.
// Times are seconds since 1970, given by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quotes/sqlsession.h"

namespace pricedesk {

constexpr size_t kMinPasswordLength = 10;
constexpr size_t kMaxPasswordLength = 1024;  // beyond it, hashing is only a cost
constexpr size_t kMaxUserName = 64;

struct UserRecord {
  std::string name;
  std::string created;  // UTC, ISO 8601
};

// Why a name cannot be a user's: empty, too long, or with control bytes.
Problem bad_user_name(const std::string& name);
// Why a password is refused: shorter than kMinPasswordLength or too long.
Problem weak_password(const std::string& password);

// Adds a user; refused when the name is taken or either is refused above.
Problem add_user(SqlSession& db, const std::string& name, const std::string& password);
// Removes the user and every session of theirs; "no user NAME" when none.
Problem remove_user(SqlSession& db, const std::string& name);
// Every user by name, added to into.
Problem list_users(SqlSession& db, std::vector<UserRecord>& into);
// Whether name is a user with that password, into matches (false on a
// problem).  A name nobody has costs the same hashing as a wrong password,
// so the time taken does not tell which.
Problem password_matches(SqlSession& db, const std::string& name, const std::string& password, bool& matches);

struct SessionLimits {
  int64_t lifetime = 12 * 3600;  // from signing in
  int64_t idle = 2 * 3600;       // since last used
};

// A new session of name: its token (64 hex digits, 32 random bytes), as
// the cookie carries it, into token; the store keeps only its hash.  On a
// problem token is left as it was.  Sessions past their limits are cleared
// away on the way.
Problem open_session(SqlSession& db, const std::string& name, int64_t now, const SessionLimits& limits,
                     std::string& token);
// The user whose session the token is, while it lasts; marks it used.
// A token of the wrong form, unknown or past its limits is nobody's (an
// expired one is deleted).
std::optional<std::string> session_user(SqlSession& db, const std::string& token, int64_t now,
                                        const SessionLimits& limits);
// Ends the token's session (nothing when there is none).
Problem close_session(SqlSession& db, const std::string& token);
// The session's CSRF token: derived from its token, so it needs no column
// and tells nothing of the token.
std::string csrf_of_token(const std::string& token);

// Failed sign-ins in a row before each further one has to wait.
constexpr int64_t kFreeLoginFailures = 5;
constexpr int64_t kMaxLoginWait = 15 * 60;
// A count whose last failure is older than this is forgotten at the next failure.
constexpr int64_t kLoginFailuresKept = 24 * 3600;
// Seconds still to wait before another try under any of keys (a user name,
// a client address); 0 or less: it may be tried now; nullopt when the
// store cannot say, and no try may be made.
std::optional<int64_t> login_wait(SqlSession& db, const std::vector<std::string>& keys, int64_t now);
Problem note_login_failure(SqlSession& db, const std::vector<std::string>& keys, int64_t now);
Problem clear_login_failures(SqlSession& db, const std::vector<std::string>& keys);

}  // namespace pricedesk
