#include "lib/serve_http.h"

#include <signal.h>
#include <unistd.h>

#include <utility>  // before Asio, whose coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/asio/ssl.hpp>
#include <array>
#include <chrono>
#include <list>
#include <optional>
#include <unordered_map>

#include "lib/vehicle_json.h"

namespace pricedesk::tools {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

namespace {

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

// The message of an error document, by status.
const char* status_message(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "sign in first";
    case 403: return "refused: not from this page";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request not received in time";
    case 413: return "request body too large";
    case 429: return "too many failed sign-ins: wait and try again";
    case 431: return "request header fields too large";
  }
  return "error";
}

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

// Bytes a refused connection may still send after its answer, read and
// dropped so that closing does not reset the answer away, and for how long.
constexpr size_t kDrainBytes = size_t{1} << 20;
constexpr auto kDrainTime = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;
// A connection just taken is idle only until its request, already on its
// way, is read: it is not closed as idle before this.
constexpr auto kIdleGrace = std::chrono::milliseconds(50);

}  // namespace

namespace {

Problem tls_context(const ServeOptions& options, std::optional<ssl::context>& into) {
  ssl::context context(ssl::context::tls_server);
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  ErrorCode ec;
  context.use_certificate_chain_file(options.tls_cert, ec);
  if (ec) return options.tls_cert + ": not a certificate chain in PEM (" + ec.message() + ")";
  context.use_private_key_file(options.tls_key, ssl::context::pem, ec);
  if (ec) return options.tls_key + ": not the certificate's private key in PEM (" + ec.message() + ")";
  into.emplace(std::move(context));
  return std::nullopt;
}

}  // namespace

Problem tls_files_usable(const ServeOptions& options) {
  std::optional<ssl::context> context;
  return tls_context(options, context);
}

std::string status_document(int status) {
  return json_line(Json{{"error", {{"field", nullptr}, {"message", status_message(status)}}}}) + "\n";
}

bool accepts_problem(std::string_view accept) {
  return accept.find("application/problem+json") != std::string_view::npos;
}

HttpReply as_problem(HttpReply reply) {
  if (reply.status < 400 || std::string_view(reply.content_type) != "application/json") return reply;
  const bool names_field = reply.error && !reply.error->field.empty();
  reply.body = json_line(Json{{"type", "about:blank"},
                              {"title", reason_phrase(reply.status)},
                              {"status", reply.status},
                              {"detail", reply.error ? reply.error->message : std::string(status_message(reply.status))},
                              {"field", names_field ? Json(reply.error->field) : Json()}}) +
               "\n";
  reply.content_type = "application/problem+json";
  return reply;
}

namespace {

class Connection;
using Order = std::list<Connection*>;

}  // namespace

struct HttpWorker::Impl {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::signal_set signals{io};
  asio::steady_timer accept_retry{io};
  ServeOptions options;
  HttpHandler handler;
  Order order;  // by when each last became idle or began a request, oldest first
  std::unordered_map<std::string, size_t> per_client;

  std::optional<ssl::context> tls;  // with --tls-cert and --tls-key

  Impl(int listen_fd, const ServeOptions& o, HttpHandler h) : options(o), handler(std::move(h)) {
    if (!options.tls_cert.empty()) {
      if (Problem unusable = tls_context(options, tls)) throw std::runtime_error(*unusable);
    }
    int fd = dup(listen_fd);
    sockaddr_storage at{};
    socklen_t size = sizeof at;
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&at), &size);
    acceptor.assign(at.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd);
  }
  // Connections outlive the worker only as handlers the loop never ran;
  // they must find nothing of it to update.
  ~Impl();
  void accept();
  // Takes no more connections, closes the idle ones, gives requests on
  // their way a moment to finish, and lets the loop end when all are done.
  void drain();
  bool draining = false;
  void admit(tcp::socket socket);
  // Makes room by closing a connection (of one client, when client is
  // given): the one idle longest, else the one that has held its place
  // longest without finishing a request; false when none can be closed.
  bool shed(const std::string* client);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class State { Idle, Reading, Answering };

  Connection(HttpWorker::Impl& worker, tcp::socket socket, std::string client)
      : worker_(worker), socket_(std::move(socket)), timer_(worker.io),
        buffer_(worker.options.max_header + worker.options.max_body + 4096), client_(std::move(client)) {
    if (worker_.tls) tls_.emplace(socket_, *worker_.tls);
    place_ = worker_.order.insert(worker_.order.end(), this);
    ++worker_.per_client[client_];
  }
  ~Connection() { leave(); }

  State state() const { return state_; }
  Clock::time_point since() const { return since_; }
  const std::string& client() const { return client_; }
  // Over TLS the handshake comes first, under the deadline of a request.
  void start() {
    if (!tls_) return wait_for_request();
    enter(State::Reading);
    arm(std::chrono::milliseconds(worker_.options.request_ms));
    tls_->async_handshake(ssl::stream_base::server, [self = shared_from_this()](ErrorCode ec) {
      if (ec) return self->close();
      self->wait_for_request();
    });
  }

  // When the worker drains: an idle connection closes now, a request on
  // its way has a moment left.
  void finish_soon() {
    if (state_ == State::Idle) return close();
    if (state_ == State::Reading) arm(kDrainTime);
  }

  // Closes at once: the socket's pending work ends with operation_aborted.
  void close() {
    leave();
    ErrorCode ignored;
    timer_.cancel();
    socket_.close(ignored);
  }

 private:
  // Runs io on the stream the connection reads and writes: TLS over the
  // socket, or the socket itself.
  template <class Io>
  void on_stream(Io&& io) {
    if (tls_) return io(*tls_);
    io(socket_);
  }

  void leave() {
    if (!registered_) return;
    registered_ = false;
    worker_.order.erase(place_);
    auto count = worker_.per_client.find(client_);
    if (--count->second == 0) worker_.per_client.erase(count);
  }

  void enter(State state) {
    state_ = state;
    since_ = Clock::now();
    if (registered_ && state != State::Answering) worker_.order.splice(worker_.order.end(), worker_.order, place_);
  }

  // One timer keeps every deadline of the connection.  Most deadlines are
  // later than the one before, and moving one later only sets deadline_:
  // the timer, firing early, waits again for it.  Only an earlier one
  // resets the timer.
  void arm(Clock::duration after) {
    deadline_ = Clock::now() + after;
    if (waiting_ && timer_.expiry() <= deadline_) return;
    wait_for_deadline();
  }
  void wait_for_deadline() {
    waiting_ = true;
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this(), generation = ++generation_](ErrorCode ec) {
      if (ec || generation != self->generation_) return;
      self->waiting_ = false;
      if (Clock::now() < self->deadline_) return self->wait_for_deadline();
      self->on_deadline();
    });
  }

  void on_deadline() {
    timed_out_ = true;
    ErrorCode ignored;
    socket_.cancel(ignored);
  }

  // Between requests: what is buffered already starts the next one;
  // otherwise one read waits for its first bytes, under the idle limit.
  void wait_for_request() {
    if (worker_.draining) return close();
    enter(State::Idle);
    timed_out_ = false;
    if (buffer_.size() > 0) return read_header();
    arm(std::chrono::milliseconds(worker_.options.idle_ms));
    auto space = buffer_.prepare(std::min<size_t>(4096, buffer_.max_size() - buffer_.size()));
    on_stream([&](auto& stream) {
      stream.async_read_some(space, [self = shared_from_this()](ErrorCode ec, size_t n) {
        self->buffer_.commit(n);
        if (ec || n == 0) return self->close();
        self->read_header();
      });
    });
  }

  void read_header() {
    enter(State::Reading);
    arm(std::chrono::milliseconds(worker_.options.request_ms));
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(worker_.options.max_header));
    parser_->body_limit(worker_.options.max_body);
    on_stream([&](auto& stream) {
      http::async_read_header(stream, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, size_t) {
        if (ec) return self->refuse(ec);
        self->on_header();
      });
    });
  }

  void on_header() {
    auto& request = parser_->get();
    if (static_cast<size_t>(std::distance(request.begin(), request.end())) > worker_.options.max_fields)
      return answer_and_close(431);
    if (parser_->is_done()) return on_request();
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      return on_stream([&](auto& stream) {
        asio::async_write(stream, asio::buffer(kContinue, sizeof kContinue - 1),
                          [self = shared_from_this()](ErrorCode ec, size_t) {
                            if (ec) return self->close();
                            self->read_body();
                          });
      });
    }
    read_body();
  }

  void read_body() {
    on_stream([&](auto& stream) {
      http::async_read(stream, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, size_t) {
        if (ec) return self->refuse(ec);
        self->on_request();
      });
    });
  }

  void on_request() {
    enter(State::Answering);
    const auto& request = parser_->get();
    std::string_view target = view(request.target());
    const size_t mark = target.find('?');
    HttpRequest asked{view(request.method_string()), target.substr(0, mark), view(request.body()),
                      view(request[http::field::accept])};
    if (mark != std::string_view::npos) asked.query = target.substr(mark + 1);
    asked.cookie = view(request[http::field::cookie]);
    asked.origin = view(request[http::field::origin]);
    asked.csrf = view(request["X-CSRF-Token"]);
    asked.host = view(request[http::field::host]);
    asked.client = client_address(request["X-Forwarded-For"]);
    HttpReply reply = worker_.handler(asked);
    if (accepts_problem(asked.accept)) reply = as_problem(std::move(reply));
    const bool head = request.method() == http::verb::head;
    write(std::move(reply), request.keep_alive() && !worker_.draining, request.version() < 11, head);
  }

  // The client's address: behind a proxy that ends TLS, the one the proxy
  // put last in X-Forwarded-For (whatever a client sent before it is its
  // own word), since every connection then comes from the proxy.
  std::string_view client_address(beast::string_view forwarded) const {
    if (!worker_.options.behind_tls_proxy || forwarded.empty()) return client_;
    std::string_view last = view(forwarded);
    last = last.substr(last.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    return last.empty() ? std::string_view(client_) : last;
  }

  // Why a request could not be read, as its answer; the connection ends.
  void refuse(ErrorCode ec) {
    // Reading starts with the request's first bytes, so it was under way.
    if (timed_out_) return state_ == State::Reading ? answer_and_close(408) : close();
    if (ec == http::error::body_limit) return answer_and_close(413);
    if (ec == http::error::header_limit) return answer_and_close(431);
    if (ec == http::error::buffer_overflow) return answer_and_close(parser_->is_header_done() ? 413 : 431);
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset)
      return close();
    answer_and_close(400);
  }

  void answer_and_close(int status) {
    enter(State::Answering);
    write(HttpReply{status, status_document(status), nullptr}, false, false, false);
  }

  // The head is made here; the body goes out as the handler made it.
  void write(HttpReply reply, bool keep_alive, bool old_version, bool head) {
    head_ = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) +
            "\r\nContent-Type: " + reply.content_type + "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (reply.allow) head_ += std::string("Allow: ") + reply.allow + "\r\n";
    if (reply.headers) head_ += reply.headers;
    head_ += reply.extra_headers;
    if (!keep_alive) head_ += "Connection: close\r\n";
    else if (old_version) head_ += "Connection: keep-alive\r\n";
    head_ += "\r\n";
    body_ = head ? std::string() : std::move(reply.body);
    arm(std::chrono::milliseconds(worker_.options.request_ms));
    const std::array<asio::const_buffer, 2> bytes{asio::buffer(head_), asio::buffer(body_)};
    on_stream([&](auto& stream) {
      asio::async_write(stream, bytes, [self = shared_from_this(), keep_alive](ErrorCode ec, size_t) {
        if (ec) return self->close();
        if (keep_alive) return self->wait_for_request();
        self->linger();
      });
    });
  }

  // After a last answer: no more sending, and what the client still sends
  // is read and dropped for a while, so that the answer is not reset away.
  void linger() {
    leave();
    ErrorCode ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(kDrainTime);
    drain();
  }
  void drain() {
    buffer_.clear();
    auto space = buffer_.prepare(std::min<size_t>(65536, buffer_.max_size()));
    socket_.async_read_some(space, [self = shared_from_this()](ErrorCode ec, size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ >= kDrainBytes) return self->close();
      self->drain();
    });
  }

  HttpWorker::Impl& worker_;
  tcp::socket socket_;
  std::optional<ssl::stream<tcp::socket&>> tls_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string head_, body_;  // of the answer being written
  std::string client_;
  Order::iterator place_;
  bool registered_ = true;
  State state_ = State::Idle;
  Clock::time_point since_ = Clock::now();
  bool timed_out_ = false;
  unsigned generation_ = 0;
  Clock::time_point deadline_;
  bool waiting_ = false;  // the timer has a wait for the latest generation
  size_t drained_ = 0;
};

}  // namespace

void HttpWorker::Impl::drain() {
  draining = true;
  ErrorCode ignored;
  acceptor.close(ignored);
  accept_retry.cancel();
  std::vector<Connection*> open(order.begin(), order.end());
  for (Connection* c : open) c->finish_soon();
}

HttpWorker::Impl::~Impl() {
  while (!order.empty()) order.front()->close();
}

void HttpWorker::Impl::accept() {
  acceptor.async_accept([this](ErrorCode ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      admit(std::move(socket));
      return accept();
    }
    // Out of descriptors or memory: make room and try again shortly.
    shed(nullptr);
    accept_retry.expires_after(std::chrono::milliseconds(50));
    accept_retry.async_wait([this](ErrorCode wait) {
      if (!wait) accept();
    });
  });
}

void HttpWorker::Impl::admit(tcp::socket socket) {
  ErrorCode ec;
  auto peer = socket.remote_endpoint(ec);
  if (ec) return;
  std::string client = peer.address().to_string();
  auto known = per_client.find(client);
  if (known != per_client.end() && known->second >= options.max_per_client && !shed(&client)) return;
  if (order.size() >= options.max_connections && !shed(nullptr)) return;
  socket.set_option(tcp::no_delay(true), ec);
  std::make_shared<Connection>(*this, std::move(socket), std::move(client))->start();
}

bool HttpWorker::Impl::shed(const std::string* client) {
  // The order is by when each entered its state, so the first idle one
  // past its grace has been idle longest.
  const auto now = Clock::now();
  Connection* oldest = nullptr;
  for (Connection* c : order) {
    if ((client && c->client() != *client) || c->state() == Connection::State::Answering) continue;
    if (c->state() == Connection::State::Idle && now - c->since() >= kIdleGrace) {
      oldest = c;
      break;
    }
    if (!oldest) oldest = c;
  }
  if (!oldest) return false;
  oldest->close();
  return true;
}

HttpWorker::HttpWorker(int listen_fd, const ServeOptions& options, HttpHandler handler)
    : impl_(std::make_unique<Impl>(listen_fd, options, std::move(handler))) {}

HttpWorker::~HttpWorker() = default;

void HttpWorker::run(bool stop_on_signals) {
  if (stop_on_signals) {
    impl_->signals.add(SIGINT);
    impl_->signals.add(SIGTERM);
    impl_->signals.async_wait([this](ErrorCode ec, int) {
      if (!ec) impl_->drain();
    });
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGINT);
    sigaddset(&taken, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
  }
  impl_->accept();
  impl_->io.run();
}

void HttpWorker::stop() { impl_->io.stop(); }

}  // namespace pricedesk::tools
