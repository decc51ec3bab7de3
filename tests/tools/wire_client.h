// A client that writes HTTP bytes as given and reads answers one by one,
// for what a library client will not send: pipelined, partial, slow,
// chunked or oversized requests.  Header-only, for the tests and the
// server's benchmarks.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace pricedesk::test {

struct WireAnswer {
  int status = 0;  // 0: no whole answer came
  std::string head, body;
};

class WireClient {
 public:
  WireClient() = default;  // not connected
  explicit WireClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    int on = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~WireClient() { close(); }
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;
  WireClient(WireClient&& other) noexcept { *this = std::move(other); }
  WireClient& operator=(WireClient&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(pending_, other.pending_);
    std::swap(eof_, other.eof_);
    return *this;
  }

  bool connected() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // False when the server no longer takes bytes.
  bool send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The next answer, waiting at most timeout_ms for it; the answer to a
  // HEAD request has no body, whatever its Content-Length says.
  WireAnswer read(int timeout_ms = 5000, bool to_head = false) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    WireAnswer a;
    size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!fill(give_up)) return a;
    a.head = pending_.substr(0, end + 2);
    size_t length = to_head ? 0 : content_length(a.head);
    while (pending_.size() < end + 4 + length)
      if (!fill(give_up)) return a;
    a.body = pending_.substr(end + 4, length);
    pending_.erase(0, end + 4 + length);
    a.status = std::atoi(a.head.c_str() + a.head.find(' ') + 1);
    return a;
  }

  // False once the server has closed the connection, looking without waiting.
  bool open_now() {
    pollfd ready{fd_, POLLIN, 0};
    if (fd_ < 0) return false;
    if (poll(&ready, 1, 0) != 1) return true;
    char byte;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }

  // True when the server closed the connection within timeout_ms.
  bool closed_by_server(int timeout_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (fill(give_up)) {
    }
    return eof_;
  }

 private:
  static size_t content_length(const std::string& head) {
    for (const char* name : {"Content-Length: ", "content-length: "}) {
      size_t at = head.find(name);
      if (at != std::string::npos) return std::strtoul(head.c_str() + at + 16, nullptr, 10);
    }
    return 0;
  }

  bool fill(std::chrono::steady_clock::time_point give_up) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    pollfd ready{fd_, POLLIN, 0};
    if (fd_ < 0 || left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    pending_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string pending_;
  bool eof_ = false;
};

// A request with a body, as a client sends it with Content-Length.
inline std::string post(const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string request(const std::string& method, const std::string& path) {
  return method + " " + path + " HTTP/1.1\r\nHost: t\r\n\r\n";
}

// The body in chunks of chunk bytes.
inline std::string chunked_post(const std::string& path, const std::string& body, size_t chunk) {
  std::string out = "POST " + path + " HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size[32];
  for (size_t at = 0; at < body.size(); at += chunk) {
    std::string piece = body.substr(at, chunk);
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

}  // namespace pricedesk::test
