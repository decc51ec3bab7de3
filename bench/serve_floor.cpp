// The floor for bench_serve: the least a Boost.Beast server does for an
// answer, with the server's own process layout (one listening socket,
// WORKERS forked processes, one event loop each) and a fixed body of SIZE
// bytes for every request.
//   bench_serve_floor SIZE WORKERS    (prints "listening on 127.0.0.1:PORT")
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // before Asio, whose coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// One keep-alive connection: read() and answer() start each other in turn, and the shared pointer
// held by the pending handler is all that keeps the session alive. On an error no new operation
// starts, so the session is destroyed and its socket closes.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const std::string& body) : socket_(std::move(socket)), body_(body) {}
  void read() {
    // Cleared so the last request's fields don't carry into this one; buffer_ is kept, as it may
    // already hold bytes of the next request.
    request_ = {};
    http::async_read(socket_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec) self->answer();
    });
  }

 private:
  void answer() {
    response_ = http::response<http::string_body>(http::status::ok, request_.version());
    response_.set(http::field::content_type, "application/json");
    response_.body() = body_;
    response_.keep_alive(request_.keep_alive());
    // Sets Content-Length from the body, so the body must be in place first.
    response_.prepare_payload();
    http::async_write(socket_, response_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec) self->read();
    });
  }

  tcp::socket socket_;
  // Refers to main's string, which outlives the event loop; each answer copies it.
  const std::string& body_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
};

// Takes one connection, then calls itself to wait for the next; acceptor and body must outlive the
// loop.
void accept(tcp::acceptor& acceptor, const std::string& body) {
  acceptor.async_accept([&acceptor, &body](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    socket.set_option(tcp::no_delay(true));
    std::make_shared<Session>(std::move(socket), body)->read();
    accept(acceptor, body);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_serve_floor SIZE WORKERS\n");
    return 2;
  }
  const std::string body(std::strtoul(argv[1], nullptr, 10), 'x');
  // At least one worker: "0" or text that is no number gives 1.
  const int workers = std::max(1, std::atoi(argv[2]));
  asio::io_context binding;
  tcp::acceptor listener(binding, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  listener.listen(asio::socket_base::max_listen_connections);
  std::printf("bench_serve_floor: listening on 127.0.0.1:%d\n", listener.local_endpoint().port());
  // Through a pipe stdout is buffered, and a starter waiting for the port would otherwise not see
  // the line.
  std::fflush(stdout);
  std::vector<pid_t> pids;
  for (int i = 0; i < workers; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // Made after the fork, so no two workers share an event loop's state.
      asio::io_context io(1);
      // The duplicate descriptor gives this acceptor its own to close, on the same listening
      // socket.
      tcp::acceptor acceptor(io, tcp::v4(), dup(listener.native_handle()));
      accept(acceptor, body);
      io.run();
      _exit(0);
    }
    pids.push_back(pid);
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // sigwait needs these blocked; doing it after the forks leaves SIGTERM able to end the workers.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int signal = 0;
  sigwait(&stop, &signal);
  for (pid_t pid : pids) kill(pid, SIGTERM);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  return 0;
}
