#include "lib/serve.h"

#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/commands.h"
#include "lib/quote_batch.h"
#include "lib/serve_http.h"
#include "lib/session.h"
#include "lib/web_api.h"
#include "lib/web_quotes.h"
#include "lib/web_session.h"
#include "quotes/store.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

constexpr int kMaxWorkers = 256;

Json listing_json(const Config& cfg, const std::vector<ListedModel>& models) {
  Json files = Json::array();
  for (int k = 0; k < cfg.makefilecnt; ++k)
    files.push_back({{"number", k + 1}, {"title", json_text(cfg.makelst[k].title)}, {"makes", Json::array()}});
  for (const ListedModel& m : models) {
    Json& makes = files[static_cast<size_t>(m.make_file - 1)]["makes"];
    if (makes.empty() || makes.back()["make"] != json_text(m.make.c_str()))
      makes.push_back({{"make", json_text(m.make.c_str())}, {"models", Json::array()}});
    Json styles = Json::array();
    for (const std::string& s : m.styles) styles.push_back(json_text(s.c_str()));
    makes.back()["models"].push_back({{"model", json_text(m.model.c_str())}, {"styles", std::move(styles)}});
  }
  return Json{{"make_files", std::move(files)}};
}

// Models read by each worker since the fork, in memory the workers share
// with the parent, so that health adds them up without asking any engine
// and the parent can keep the count of a worker that ended.
struct SharedCounts {
  std::atomic<long> ended{0};  // the counts of workers that ended
  std::atomic<long> reads[kMaxWorkers];
};

SharedCounts* map_shared_counts() {
  void* at = mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : new (at) SharedCounts();
}

bool is_loopback(const sockaddr* at) {
  if (at->sa_family == AF_INET)
    return ntohl(reinterpret_cast<const sockaddr_in*>(at)->sin_addr.s_addr) >> 24 == 127;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(at)->sin6_addr;
  return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

// ADDR:PORT as --listen takes it, an IPv6 address in brackets.
std::string address_text(const std::string& host, int port) {
  return (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" + std::to_string(port);
}
std::string address_text(const ServeOptions& o) { return address_text(o.host, o.port); }

// Binds and listens without SO_REUSEPORT, so that a second server on a
// taken address fails instead of sharing its traffic, into listen_fd.
Problem open_listener(const ServeOptions& o, bool& beyond_loopback, int& listen_fd) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int looked = getaddrinfo(o.host.c_str(), std::to_string(o.port).c_str(), &hints, &found);
  if (looked != 0) return "cannot listen on " + address_text(o) + ": " + gai_strerror(looked);
  int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  bool listening = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                   bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
  int error = errno;
  beyond_loopback = !is_loopback(found->ai_addr);
  freeaddrinfo(found);
  if (listening) {
    listen_fd = fd;
    return std::nullopt;
  }
  if (fd >= 0) close(fd);
  return "cannot listen on " + address_text(o) + ": " +
         (error == EADDRINUSE ? std::string("address already in use") : std::strerror(error));
}

int bound_port(int fd) {
  sockaddr_storage at{};
  socklen_t size = sizeof at;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) return -1;
  return ntohs(at.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
}

struct Route {
  std::string_view path;
  std::string_view method;  // a GET route takes HEAD too
  const char* allow;
};

constexpr Route kRoutes[] = {
    {"/v1/quote", "POST", "POST"},         {"/v1/model", "POST", "POST"},
    {"/v1/deal", "POST", "POST"},          {"/v1/catalogue", "GET", "GET, HEAD"},
    {"/v1/health", "GET", "GET, HEAD"},    {"/v1/login", "POST", "POST"},
    {"/v1/logout", "POST", "POST"},        {"/v1/session", "GET", "GET, HEAD"}};

// The page runs only its own files and asks only its own origin, so that
// a text of the data can never become script, and no other site frames it.
constexpr const char* kPageHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";

// An answer's "error" object as its reply's error; none when it has none.
std::optional<ReplyError> reply_error(const Json& error) {
  if (!error.is_object()) return std::nullopt;
  const Json field = error.value("field", Json());
  return ReplyError{field.is_string() ? field.get<std::string>() : "", error.value("message", std::string())};
}

HttpReply json_reply(const ApiAnswer& a) {
  HttpReply reply{a.status, json_line(a.body) + "\n", nullptr};
  if (a.body.is_object() && a.body.contains("error")) reply.error = reply_error(a.body["error"]);
  return reply;
}

}  // namespace

// What one worker owns and uses without a lock: an engine, the writer of
// its answers, and which of the shared counts is its own.  The engine is
// process-wide state today, so a worker is a forked process and its engine
// the copy of the loaded one it was forked with; once the engine is a
// value, a worker becomes a thread given a copy of it, and run_workers
// starts a thread where it now forks.
struct WorkerPricing {
  QuoteEngine& engine;
  QuoteLineWriter writer;
  int index = 0;
  // Its own connection to the quote store, opened on first use after the fork.
  WebSessions sessions;
  std::unique_ptr<WebQuotes> quotes{};  // over that store, made with it
};

// What the workers share, read-only once loaded: the options, the bound
// socket, the catalogue's listing and the counts.
struct DataServer::Impl {
  ServeOptions options;
  std::string store;  // where users, sessions and quotes are kept
  std::unique_ptr<QuoteEngine> engine;  // loaded, for the workers to start from
  std::string catalogue;  // GET /v1/catalogue, made once
  std::vector<ListedModel> listing;  // for POST /v1/model, whose styles it names
  WebFiles web;  // the page, served at /
  bool headless = false;
  int listen_fd = -1;
  int port = 0;
  bool beyond_loopback = false;
  SharedCounts* counts = nullptr;
  long models_at_start = 0;
  // The worker of run, in this thread.
  std::mutex worker_mutex;
  std::unique_ptr<WorkerPricing> pricing;
  std::unique_ptr<HttpWorker> worker;
  bool stopping = false;
  std::atomic<bool> running{false};

  ~Impl() {
    worker.reset();
    pricing.reset();
    engine.reset();
    if (headless) stop_headless();
    if (listen_fd >= 0) close(listen_fd);
    if (counts) munmap(counts, sizeof *counts);
  }

  Problem open() {
    // Read before the data folder becomes the current one, which a relative --web is not in.
    const std::string web_dir = options.web_dir.empty() ? find_web_dir() : options.web_dir;
    // Made absolute here: the data folder becomes the current one below.
    store = quote_store_location(options.store, options.dir);
    if (!web_dir.empty())
      if (Problem cannot = web.load(web_dir)) return cannot;
    Problem problem = enter_data_dir(options.dir);
    if (!problem) {
      start_headless();
      headless = true;
      switches.debug = 0;
      engine = std::make_unique<QuoteEngine>();
      problem = engine->open();
    }
    if (problem) return problem;
    listing = engine->listing();
    catalogue = json_line(listing_json(engine->engine().config(), listing)) + "\n";
    models_at_start = engine->models_read();
    counts = map_shared_counts();
    if (!counts) return std::string("cannot map the workers' counts: ") + std::strerror(errno);
    return std::nullopt;
  }

  long models_read() const {
    long read = models_at_start + counts->ended;
    for (const std::atomic<long>& r : counts->reads) read += r;
    return read;
  }

  HttpReply quote(WorkerPricing& w, std::string_view body) {
    HttpReply reply;
    Json error;
    QuoteOutcome outcome = append_answer_line(std::string(body), w.engine, w.writer, reply.body, &error);
    reply.body += '\n';
    reply.error = reply_error(error);
    reply.status = outcome_http_status(outcome);
    return reply;
  }

  // An answer that priced: the models its worker has read so far go where
  // health adds them up.
  HttpReply counted(const WorkerPricing& w, HttpReply reply) {
    counts->reads[w.index] = w.engine.models_read() - models_at_start;
    return reply;
  }

  // The saved quotes, only to a signed-in user, whatever is asked of them.
  HttpReply quotes(WorkerPricing& w, const HttpRequest& r) {
    const QuoteRoute route = quote_route(r.path);
    if (!route.ok) return HttpReply{404, status_document(404), nullptr};
    const bool reading = r.method == "GET" || r.method == "HEAD";
    Access access = check_access(w.sessions, r, !reading);
    if (!access.who) return access.refusal;
    const char* allow = route.reprice ? "POST" : route.id == 0 ? "GET, HEAD, POST" : "GET, HEAD, DELETE";
    const bool allowed = route.reprice ? r.method == "POST"
                                       : reading || r.method == (route.id == 0 ? "POST" : "DELETE");
    if (!allowed) return HttpReply{405, status_document(405), allow};
    if (!w.quotes) {
      QuoteStore* store = nullptr;
      if (Problem cannot = w.sessions.store(store)) return json_reply(api_refusal(503, "", *cannot));
      w.quotes = std::make_unique<WebQuotes>(*store);
    }
    const std::string& user = access.who->user;
    if (route.reprice) return json_reply(w.quotes->reprice(route.id, std::string(r.body), user));
    if (route.id == 0)
      return json_reply(reading ? w.quotes->list(r.query) : w.quotes->save(std::string(r.body), w.engine, user));
    return json_reply(reading ? w.quotes->reopen(route.id) : w.quotes->remove(route.id));
  }

  HttpReply answer(WorkerPricing& w, const HttpRequest& r) {
    if (is_quotes_path(r.path)) return quotes(w, r);
    for (const Route& route : kRoutes) {
      if (r.path != route.path) continue;
      if (r.method != route.method && !(route.method == "GET" && r.method == "HEAD"))
        return HttpReply{405, status_document(405), route.allow};
      if (route.path == "/v1/quote") return counted(w, quote(w, r.body));
      if (route.path == "/v1/model")
        return counted(w, json_reply(model_answer(std::string(r.body), w.engine, listing)));
      if (route.path == "/v1/deal") return counted(w, json_reply(deal_answer(std::string(r.body), w.engine)));
      if (route.path == "/v1/catalogue") return HttpReply{200, catalogue, nullptr};
      if (route.path == "/v1/login") return w.sessions.login(r);
      if (route.path == "/v1/logout") return w.sessions.logout(r);
      if (route.path == "/v1/session") return w.sessions.session(r);
      return HttpReply{200, json_line(Json{{"status", "ok"}, {"models_read", models_read()}}) + "\n", nullptr};
    }
    return page_file(r);
  }

  // Any other GET names a file of the page or nothing.
  HttpReply page_file(const HttpRequest& r) const {
    const WebFile* file = web.find(r.path);
    if (!file) return HttpReply{404, status_document(404), nullptr};
    if (r.method != "GET" && r.method != "HEAD") return HttpReply{405, status_document(405), "GET, HEAD"};
    return HttpReply{200, file->body, nullptr, file->type, kPageHeaders};
  }

  HttpHandler handler(WorkerPricing& w) {
    return [this, &w](const HttpRequest& r) { return answer(w, r); };
  }
};

DataServer::DataServer() : impl_(std::make_unique<Impl>()) {}
DataServer::~DataServer() = default;

Problem DataServer::start(const ServeOptions& options) {
  impl_->options = options;
  if (options.tls_cert.empty() != options.tls_key.empty())
    return std::string("--tls-cert and --tls-key go together");
  if (!options.tls_cert.empty())
    if (Problem unusable = tls_files_usable(options)) return unusable;
  if (Problem cannot = open_listener(options, impl_->beyond_loopback, impl_->listen_fd)) return cannot;
  impl_->port = bound_port(impl_->listen_fd);
  return impl_->open();
}

int DataServer::port() const { return impl_->port; }
bool DataServer::beyond_loopback() const { return impl_->beyond_loopback; }

void DataServer::run() {
  {
    std::lock_guard<std::mutex> lock(impl_->worker_mutex);
    if (impl_->stopping) return;
    impl_->pricing.reset(new WorkerPricing{*impl_->engine, {}, 0, {impl_->store, impl_->options.secure()}});
    impl_->worker = std::make_unique<HttpWorker>(impl_->listen_fd, impl_->options, impl_->handler(*impl_->pricing));
  }
  impl_->running = true;
  impl_->worker->run(false);
}

void DataServer::stop() {
  std::lock_guard<std::mutex> lock(impl_->worker_mutex);
  impl_->stopping = true;
  if (impl_->worker) impl_->worker->stop();
}

bool DataServer::wait_until_running() const {
  for (int i = 0; i < 2000 && !impl_->running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return impl_->running;
}

namespace {

using Clock = std::chrono::steady_clock;

// A worker that ends this soon after its start is not started again at once.
constexpr auto kRestartPause = std::chrono::seconds(1);

sigset_t serve_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGCHLD);
  return signals;
}

std::string how_it_ended(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

// Ends the workers: SIGTERM, then SIGKILL for any still there after a while.
void stop_workers(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids)
    if (pid > 0) kill(pid, SIGTERM);
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  for (pid_t pid : pids) {
    if (pid <= 0) continue;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (Clock::now() > give_up) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

}  // namespace

void DataServer::run_workers(int workers, FILE* err) {
  const int count = std::min(std::max(workers, 1), kMaxWorkers);
  const pid_t parent = getpid();
  std::vector<pid_t> pids(static_cast<size_t>(count), 0);
  std::vector<Clock::time_point> due(static_cast<size_t>(count), Clock::now());
  sigset_t signals = serve_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const auto start_worker = [&](size_t i) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      // A worker must not outlive the server that accepts for it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(0);
      // Nothing may unwind from here into the parent's code (out of memory,
      // say): the worker ends and is replaced.
      try {
        WorkerPricing pricing{*impl_->engine, {}, static_cast<int>(i), {impl_->store, impl_->options.secure()}};
        HttpWorker(impl_->listen_fd, impl_->options, impl_->handler(pricing)).run(true);
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    if (pid < 0) std::fprintf(err, "pricedesk-data serve: cannot start a worker: %s\n", std::strerror(errno));
    pids[i] = pid < 0 ? 0 : pid;
    due[i] = Clock::now() + kRestartPause;
  };
  for (size_t i = 0; i < pids.size(); ++i) start_worker(i);
  for (;;) {
    timespec wait{0, 200 * 1000 * 1000};
    int signal = sigtimedwait(&signals, nullptr, &wait);
    if (signal == SIGINT || signal == SIGTERM) break;
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
      for (size_t i = 0; i < pids.size(); ++i) {
        if (pids[i] != pid) continue;
        std::fprintf(err, "pricedesk-data serve: worker %zu ended (%s); another takes its place\n", i + 1,
                     how_it_ended(status).c_str());
        std::fflush(err);
        pids[i] = 0;
        impl_->counts->ended += impl_->counts->reads[i].exchange(0);
      }
    }
    for (size_t i = 0; i < pids.size(); ++i)
      if (pids[i] == 0 && Clock::now() >= due[i]) start_worker(i);
  }
  stop_workers(pids);
}

Problem parse_listen(const std::string& text, ServeOptions& options) {
  size_t colon = text.rfind(':');
  const std::string refused = "--listen needs ADDR:PORT, not " + text;
  if (colon == std::string::npos || colon == 0) return refused;
  std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  long n = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != 0 || n < 0 || n > 65535 || host.empty()) return refused;
  options.host = host;
  options.port = static_cast<int>(n);
  return std::nullopt;
}

namespace {

Problem parse_workers(const std::string& text, ServeOptions& options) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || n < 1 || n > kMaxWorkers)
    return "--workers needs a number from 1 to " + std::to_string(kMaxWorkers) + ", not " + text;
  options.workers = static_cast<int>(n);
  return std::nullopt;
}

// The option's place in options when it takes a text as it is, else nullptr.
std::string* text_option(const std::string& name, ServeOptions& options) {
  if (name == "--web") return &options.web_dir;
  if (name == "--store") return &options.store;
  if (name == "--tls-cert") return &options.tls_cert;
  if (name == "--tls-key") return &options.tls_key;
  return nullptr;
}

int default_workers() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxWorkers));
}

}  // namespace

int run_serve(const Args& args, FILE* out, FILE* err) {
  ServeOptions options;
  bool dir_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--behind-tls-proxy") {
      options.behind_tls_proxy = true;
      continue;
    }
    if (std::string* value = text_option(args[i], options)) {
      if (i + 1 >= args.size()) {
        std::fprintf(err, "pricedesk-data serve: %s needs a value (see --help)\n", args[i].c_str());
        return 2;
      }
      *value = args[++i];
      continue;
    }
    const bool listen = args[i] == "--listen";
    if (listen || args[i] == "--workers") {
      Problem bad = listen ? "--listen needs ADDR:PORT" : "--workers needs a number";
      if (i + 1 < args.size()) bad = listen ? parse_listen(args[++i], options) : parse_workers(args[++i], options);
      if (bad) {
        std::fprintf(err, "pricedesk-data serve: %s (see --help)\n", bad->c_str());
        return 2;
      }
    } else if ((!args[i].empty() && args[i][0] == '-') || dir_given) {
      return usage_error(err, "serve", argument_not_taken(args[i]));
    } else {
      options.dir = args[i];
      dir_given = true;
    }
  }
  // Signals keep their default until the catalogue is read, so that a
  // load that never ends can still be stopped.
  signal(SIGPIPE, SIG_IGN);
  // Each connection is a descriptor: the caps, not the soft limit, should
  // bound them, and where the hard limit is lower the cap comes down to it.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    constexpr rlim_t kKeptForTheRest = 64;  // the catalogue's files, the loop's own
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 2 * kKeptForTheRest)
      options.max_connections = std::min<size_t>(options.max_connections, files.rlim_cur - kKeptForTheRest);
  }
  DataServer server;
  if (Problem cannot = server.start(options)) {
    std::fprintf(err, "pricedesk-data serve: %s\n", cannot->c_str());
    return 2;
  }
  // From here the parent takes them with sigtimedwait and each worker in its loop.
  sigset_t signals = serve_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  if (server.beyond_loopback() && !options.secure())
    std::fprintf(err,
                 "pricedesk-data serve: warning: %s can be reached from other machines and TLS is off: "
                 "passwords and session cookies would cross the network in the clear; give --tls-cert "
                 "and --tls-key, or put a proxy that ends TLS in front (--behind-tls-proxy)\n",
                 options.host.c_str());
  std::fprintf(out, "pricedesk-data serve: listening on %s\n", address_text(options.host, server.port()).c_str());
  std::fflush(out);
  server.run_workers(options.workers > 0 ? options.workers : default_workers(), err);
  return 0;
}

}  // namespace pricedesk::tools
