// Who may see what on the web server: the catalogue and pricing are open
// to anyone; the saved quotes only to a signed-in user of the store.
//   - Signing in (POST /v1/login) answers a session cookie, pd_session,
//     HttpOnly and SameSite=Strict (and Secure when the page is served over
//     TLS), and the session's CSRF token;
//   - every change made under a session must carry that token in
//     X-CSRF-Token, and an Origin field, when sent, must be this server's
//     own, so that another site cannot make a signed-in browser change
//     anything;
//   - failed sign-ins slow further tries of the same name or from the same
//     address (users.h), in the store, so that every worker agrees.
// A refusal is 401 without a valid session, 403 for a change that is not
// the page's own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/serve_http.h"
#include "quotes/users.h"

namespace pricedesk {
class QuoteStore;
}

namespace pricedesk::tools {

struct SignedIn {
  std::string user;
  std::string csrf;
};

struct Access {
  std::optional<SignedIn> who;
  HttpReply refusal;  // 401 or 403, when who is empty
};

constexpr const char kSessionCookie[] = "pd_session";

class WebSessions {
 public:
  // where: the quote store (a SQLite file or a postgresql:// URL), opened
  // on first use, so that each forked worker has a connection of its own.
  // secure: the page is reached over TLS, so cookies are Secure and the
  // own origin is https.
  WebSessions(std::string where, bool secure, SessionLimits limits = {});
  ~WebSessions();
  WebSessions(const WebSessions&) = delete;
  WebSessions& operator=(const WebSessions&) = delete;

  // The worker's store into opened, or why it cannot be opened (opened is
  // then nullptr); once open, the same one for the worker's life (others
  // hold on to it).
  Problem store(QuoteStore*& opened);

  // The answers of POST /v1/login, POST /v1/logout and GET /v1/session.
  HttpReply login(const HttpRequest& r);
  HttpReply logout(const HttpRequest& r);
  HttpReply session(const HttpRequest& r);

  // Who the request's cookie signs in, while the session lasts.
  std::optional<SignedIn> signed_in(const HttpRequest& r);
  // Whether an Origin field names this server as the request reached it.
  bool own_origin(const HttpRequest& r) const;

  // Seconds since 1970; the tests move it on.
  std::function<int64_t()> clock;

 private:
  std::string where_;
  bool secure_;
  SessionLimits limits_;
  std::unique_ptr<QuoteStore> store_;
};

// Whether r may go on: a valid session, and for a change (is_change) the
// session's CSRF token and no foreign Origin.
Access check_access(WebSessions& sessions, const HttpRequest& r, bool is_change);

// The value of one cookie in a Cookie field; empty when it is not there.
std::string_view cookie_value(std::string_view field, std::string_view name);

}  // namespace pricedesk::tools
