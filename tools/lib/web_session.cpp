#include "lib/web_session.h"

#include <ctime>
#include <string_view>

#include "lib/vehicle_json.h"
#include "quotes/store.h"

namespace pricedesk::tools {

namespace {

HttpReply error_reply(int status, const char* field, const std::string& message) {
  HttpReply reply{status,
                  json_line(Json{{"error", {{"field", field ? Json(field) : Json()}, {"message", message}}}}) + "\n",
                  nullptr};
  reply.error = ReplyError{field ? field : "", message};
  return reply;
}

HttpReply refused(int status) { return HttpReply{status, status_document(status), nullptr}; }

// Compares in time that depends on the lengths alone, so that a guess of
// a token learns nothing from how soon it was refused.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff = static_cast<unsigned char>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

// The session's cookie (cleared when token is empty), and beside it one the
// page's script may read, holding nothing but that someone is signed in:
// the page then asks who only when someone is, and a page opened signed
// out never meets a 401.
std::string session_cookies(const std::string& token, bool secure) {
  const std::string attributes = std::string("; Path=/; SameSite=Strict") + (token.empty() ? "; Max-Age=0" : "") +
                                 (secure ? "; Secure" : "");
  return "Set-Cookie: " + std::string(kSessionCookie) + "=" + token + attributes + "; HttpOnly\r\n" +
         "Set-Cookie: pd_signed_in=" + (token.empty() ? "" : "1") + attributes + "\r\n";
}

// Answers holding a session's CSRF token are kept by no cache.
constexpr const char* kNotStored = "Cache-Control: no-store\r\n";

HttpReply signed_in_reply(const SignedIn& who) {
  return HttpReply{200, json_line(Json{{"user", json_text(who.user.c_str())}, {"csrf", who.csrf}}) + "\n", nullptr,
                   "application/json", kNotStored};
}

// The name and password of a sign-in, or the answer that refuses it.
std::optional<HttpReply> read_login(std::string_view body, std::string& name, std::string& password) {
  const Json doc = Json::parse(body, nullptr, false);
  if (!doc.is_object()) return error_reply(400, nullptr, "the body must be a JSON object");
  for (auto [field, into] : {std::pair{"name", &name}, std::pair{"password", &password}}) {
    if (!doc.contains(field) || !doc[field].is_string())
      return error_reply(400, field, std::string(field) + " must be a string");
    *into = doc[field].get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::string_view cookie_value(std::string_view field, std::string_view name) {
  while (!field.empty()) {
    const size_t end = field.find(';');
    std::string_view pair = field.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    if (end == std::string_view::npos) break;
    field.remove_prefix(end + 1);
  }
  return {};
}

WebSessions::WebSessions(std::string where, bool secure, SessionLimits limits)
    : clock([] { return static_cast<int64_t>(std::time(nullptr)); }),
      where_(std::move(where)), secure_(secure), limits_(limits) {}

WebSessions::~WebSessions() = default;

Problem WebSessions::store(QuoteStore*& opened) {
  Problem cannot;
  if (!store_) cannot = QuoteStore::open(where_, store_);
  opened = store_.get();
  return cannot;
}

std::optional<SignedIn> WebSessions::signed_in(const HttpRequest& r) {
  const std::string token(cookie_value(r.cookie, kSessionCookie));
  QuoteStore* s = nullptr;
  if (token.empty() || store(s)) return std::nullopt;
  std::optional<std::string> user = session_user(s->session(), token, clock(), limits_);
  if (!user) return std::nullopt;
  return SignedIn{*user, csrf_of_token(token)};
}

bool WebSessions::own_origin(const HttpRequest& r) const {
  return !r.host.empty() && r.origin == std::string(secure_ ? "https://" : "http://") + std::string(r.host);
}

HttpReply WebSessions::login(const HttpRequest& r) {
  // Another site must not sign a browser in either (to an account of its
  // choosing, whose quotes the dealer would then save).
  if (!r.origin.empty() && !own_origin(r)) return refused(403);
  std::string name, password;
  if (std::optional<HttpReply> bad = read_login(r.body, name, password)) return *bad;
  QuoteStore* s = nullptr;
  if (Problem cannot = store(s)) return error_reply(503, nullptr, "sign-in is off: " + *cannot);
  SqlSession& db = s->session();
  const std::vector<std::string> keys{"user:" + name, "address:" + std::string(r.client)};
  const int64_t now = clock();
  // Where the failures cannot be read or counted, nobody is let try: a
  // store that will not count would let a guesser go unslowed.
  const std::optional<int64_t> wait = login_wait(db, keys, now);
  if (!wait) return error_reply(503, nullptr, "sign-in is off: " + db.error());
  if (*wait > 0) {
    HttpReply slowed = refused(429);
    slowed.extra_headers = "Retry-After: " + std::to_string(*wait) + "\r\n";
    return slowed;
  }
  bool matches = false;
  Problem cannot = password_matches(db, name, password, matches);
  if (!matches) {
    if (!cannot) cannot = note_login_failure(db, keys, now);
    if (cannot) return error_reply(503, nullptr, "sign-in is off: " + *cannot);
    return error_reply(401, nullptr, "wrong user name or password");
  }
  clear_login_failures(db, keys);
  std::string token;
  if (Problem refused = open_session(db, name, now, limits_, token))
    return error_reply(503, nullptr, "cannot sign in: " + *refused);
  HttpReply reply = signed_in_reply(SignedIn{name, csrf_of_token(token)});
  reply.extra_headers = session_cookies(token, secure_);
  return reply;
}

HttpReply WebSessions::logout(const HttpRequest& r) {
  Access access = check_access(*this, r, true);
  if (!access.who) return access.refusal;
  QuoteStore* s = nullptr;
  if (!store(s)) close_session(s->session(), std::string(cookie_value(r.cookie, kSessionCookie)));
  HttpReply reply{200, json_line(Json{{"signed_out", true}}) + "\n", nullptr};
  reply.extra_headers = session_cookies("", secure_);
  return reply;
}

HttpReply WebSessions::session(const HttpRequest& r) {
  std::optional<SignedIn> who = signed_in(r);
  return who ? signed_in_reply(*who) : refused(401);
}

Access check_access(WebSessions& sessions, const HttpRequest& r, bool is_change) {
  std::optional<SignedIn> who = sessions.signed_in(r);
  if (!who) return Access{std::nullopt, refused(401)};
  if (is_change && ((!r.origin.empty() && !sessions.own_origin(r)) || !same_secret(r.csrf, who->csrf)))
    return Access{std::nullopt, refused(403)};
  return Access{std::move(who), {}};
}

}  // namespace pricedesk::tools
