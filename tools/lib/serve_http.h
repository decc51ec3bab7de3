// HTTP/1.1 for one worker: one event loop on one thread that accepts on a
// shared listening socket and reads, limits and answers every connection
// it takes.  What it promises alone, whatever a client does:
//   - a request's line and header fields, its header count and its body
//     (chunked or not) are bounded, and over a bound it is answered 431
//     or 413 and closed;
//   - a request must be whole within a deadline from its first byte, and
//     a kept-alive connection that sends nothing is closed after another;
//   - connections are capped in all and per client address; when a cap is
//     reached the connection idle longest (else the one that has held its
//     place longest without finishing a request) is closed for the new one;
//   - requests sent back to back on one connection are answered in order.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/serve.h"

namespace pricedesk::tools {

struct HttpRequest {
  std::string_view method{};  // as sent: "GET", "POST", ...
  std::string_view path{};    // the target up to any '?'
  std::string_view body{};
  std::string_view accept{};  // the Accept field, empty when none
  std::string_view query{};   // the target after its '?', empty when none
  std::string_view cookie{};  // the Cookie field
  std::string_view origin{};  // the Origin field
  std::string_view csrf{};    // the X-CSRF-Token field
  std::string_view host{};    // the Host field
  std::string_view client{};  // the peer's address, as text
};

// What an error answer's body says went wrong: the request field it names
// ("" for none) and the message.  A problem document is made of it, not of
// the body read back.
struct ReplyError {
  std::string field, message;
};

struct HttpReply {
  int status = 200;
  std::string body;           // JSON unless content_type says otherwise
  const char* allow = nullptr;  // the Allow field of a 405
  const char* content_type = "application/json";
  const char* headers = nullptr;  // further header fields, each ending "\r\n"
  std::string extra_headers{};    // the same, made for this answer (Set-Cookie, Retry-After)
  // The error the body names; none for an answer that is only a status.
  std::optional<ReplyError> error = std::nullopt;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;
// Whether options' --tls-cert and --tls-key can be served with (checked
// once before the workers start, which build the same from them); why not.
Problem tls_files_usable(const ServeOptions& options);
// The body of an answer that is only a status: an error document naming no field.
std::string status_document(int status);
// An error answer as an RFC 9457 problem document (application/problem+json),
// for a client whose Accept field asks for one: type, title, status (the
// HTTP status), detail (the error's message, else the status's) and field
// (the request field it names, null for none).  Other answers are left as
// they are.
HttpReply as_problem(HttpReply reply);
bool accepts_problem(std::string_view accept);

class HttpWorker {
 public:
  // listen_fd stays the caller's; the worker accepts on a copy of it.
  HttpWorker(int listen_fd, const ServeOptions& options, HttpHandler handler);
  ~HttpWorker();
  HttpWorker(const HttpWorker&) = delete;
  HttpWorker& operator=(const HttpWorker&) = delete;
  // Answers until stop; when stop_on_signals, SIGINT or SIGTERM (unblocked
  // here) makes it take no more connections and return once the answers
  // under way are written (a request still arriving has a second).
  void run(bool stop_on_signals);
  // From any thread; a stop before run makes run return at once.
  void stop();

  struct Impl;  // the loop and its connections, named by them

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pricedesk::tools
