/*
 * Answers quote requests over HTTP by handing each one to a single thread that owns the quote
 * engine. DataServer::start opens the engine there, builds the catalogue text, registers the
 * routes and binds the port, in that order; run then serves until stop. A quote or health request
 * blocks its HTTP thread until its job is done, while the catalogue is sent from a string left
 * unchanged after opening. run_serve adds the command line and a thread that turns SIGINT or
 * SIGTERM into stop.
 */
#include "lib/serve.h"

#include <httplib.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "lib/commands.h"
#include "lib/quote_batch.h"
#include "lib/session.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

// Runs jobs one at a time on its own thread, in the order they came.
class EngineThread {
 public:
  EngineThread() : thread_([this] { work(); }) {}
  ~EngineThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }
  // Returns what f returns; an exception thrown by f travels through the future and is rethrown
  // here. The caller blocks until f is done, so a job must not use call itself: it would wait for
  // its own thread.
  template <class F>
  auto call(F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // std::function needs a copyable callable and a packaged_task can only be moved, so the job
      // refers to the task on the caller's stack, which stays in place while get() below waits.
      jobs_.emplace_back([&task] { task(); });
    }
    ready_.notify_one();
    return result.get();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // An empty queue gets past the wait only when stopping_ is set, so jobs queued before the
        // stop still run.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  // Declared last so that the mutex, queue and flag exist before work() starts using them.
  std::thread thread_;
};

int http_status(const QuoteOutcome& o) {
  switch (o.problem) {
    case QuoteOutcome::None: return 200;
    case QuoteOutcome::BadRequest: return 400;
    case QuoteOutcome::NotFound: return 404;
    case QuoteOutcome::DataError: return 500;
  }
  return 500;
}

void send_json(httplib::Response& res, int status, const Json& doc) {
  res.status = status;
  res.set_content(json_line(doc) + "\n", "application/json");
}

// Groups the flat list by make file, then make. A model joins the last make entry of its file when
// the names match, so the models of one make must be adjacent in the list. File numbers count from
// 1: make_file 2 goes into files[1].
Json listing_json(const std::vector<ListedModel>& models) {
  Json files = Json::array();
  for (int k = 0; k < config.makefilecnt; ++k)
    files.push_back({{"number", k + 1}, {"title", json_text(config.makelst[k].title)}, {"makes", Json::array()}});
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

const char* status_text(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    default: return "error";
  }
}

}  // namespace

struct DataServer::Impl {
  httplib::Server http;
  std::unique_ptr<EngineThread> engine_thread;
  std::unique_ptr<QuoteEngine> engine;
  std::string catalogue;  // GET /v1/catalogue, made once
  int port = 0;
  bool headless = false;

  // Closes the engine on the thread that opened it, while that thread still runs. headless is set
  // only after start_headless, so a failed change of directory does not restore a key source and
  // sink that were not replaced.
  ~Impl() {
    if (engine_thread) engine_thread->call([this] {
        engine.reset();
        if (headless) stop_headless();
        return 0;
      });
  }

  bool open(const ServeOptions& options, std::string& why) {
    engine_thread = std::make_unique<EngineThread>();
    return engine_thread->call([&] {
      Problem problem = enter_data_dir(options.dir);
      if (!problem) {
        start_headless();
        headless = true;
        switches.debug = 0;
        engine = std::make_unique<QuoteEngine>();
        problem = engine->open();
      }
      if (problem) {
        why = *problem;
        return false;
      }
      catalogue = json_line(listing_json(engine->listing())) + "\n";
      return true;
    });
  }

  void quote(const httplib::Request& req, httplib::Response& res) {
    QuoteOutcome outcome;
    // The lambda may refer to locals because call waits for it. Writing the finished document as
    // text is left to the HTTP thread, which frees the engine sooner.
    Json doc = engine_thread->call([&] { return answer_request(req.body, *engine, outcome); });
    send_json(res, http_status(outcome), doc);
  }

  void routes(const ServeOptions& options) {
    http.set_payload_max_length(options.max_body);
    http.set_read_timeout(options.read_timeout_seconds, 0);
    http.set_write_timeout(options.read_timeout_seconds, 0);
    http.set_keep_alive_timeout(options.read_timeout_seconds);
    // Answers are written in pieces; without this each waits for the
    // client's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    const int threads = options.http_threads;
    // httplib calls this when listening starts, after routes has returned, so the count is copied
    // rather than read from options; the server takes ownership of the pool.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.Post("/v1/quote", [this](const httplib::Request& req, httplib::Response& res) { quote(req, res); });
    http.Get("/v1/catalogue", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(catalogue, "application/json");
    });
    http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
      long read = engine_thread->call([this] { return engine->models_read(); });
      send_json(res, 200, Json{{"status", "ok"}, {"models_read", read}});
    });
    // Without these handlers a known path asked with the wrong method would be answered 404, as if
    // it did not exist.
    for (const char* path : {"/v1/quote", "/v1/catalogue", "/v1/health"}) {
      auto refuse = [](const httplib::Request&, httplib::Response& res) { res.status = 405; };
      if (std::string(path) != "/v1/quote") http.Post(path, refuse);
      else http.Get(path, refuse);
      http.Put(path, refuse);
      http.Delete(path, refuse);
    }
    // httplib also calls this for error answers that quote has already filled in; those keep their
    // body. A refused GET /v1/quote arrives with 405 and no body, and gets the message "method not
    // allowed".
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty())
        send_json(res, res.status, Json{{"error", {{"field", nullptr}, {"message", status_text(res.status)}}}});
    });
  }
};

DataServer::DataServer() : impl_(std::make_unique<Impl>()) {}
DataServer::~DataServer() = default;

bool DataServer::start(const ServeOptions& options, std::string& why) {
  if (!impl_->open(options, why)) return false;
  impl_->routes(options);
  if (options.port == 0) {
    impl_->port = impl_->http.bind_to_any_port(options.host);
  } else if (impl_->http.bind_to_port(options.host, options.port)) {
    impl_->port = options.port;
  }
  // A failed bind_to_any_port gives -1 and a failed bind_to_port leaves the initial 0, so one test
  // covers both.
  if (impl_->port <= 0) {
    why = "cannot listen on " + options.host + ":" + std::to_string(options.port);
    return false;
  }
  return true;
}

int DataServer::port() const { return impl_->port; }
void DataServer::run() { impl_->http.listen_after_bind(); }
void DataServer::stop() { impl_->http.stop(); }

bool DataServer::wait_until_running() const {
  for (int i = 0; i < 2000 && !impl_->http.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return impl_->http.is_running();
}

// Splits at the last colon, so "[::1]:8093" gives host "::1" and port 8093. options changes only
// when both parts are valid, but why is filled in even on success and means something only after
// false. Port 0 is accepted.
bool parse_listen(const std::string& text, ServeOptions& options, std::string& why) {
  size_t colon = text.rfind(':');
  why = "--listen needs ADDR:PORT, not " + text;
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  long n = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != 0 || n < 0 || n > 65535 || host.empty()) return false;
  options.host = host;
  options.port = static_cast<int>(n);
  return true;
}

namespace {

// Set before the signal thread starts and cleared once run() returns, so the SIGTERM that
// run_serve sends itself afterwards finds nothing to stop.
DataServer* running = nullptr;

// Ends the server from a thread of its own: stop() must not run inside a
// signal handler.
void wait_for_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  int received = 0;
  sigwait(&signals, &received);
  if (running) running->stop();
}

}  // namespace

int run_serve(const Args& args, FILE* out, FILE* err) {
  ServeOptions options;
  bool dir_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string why;
    if (args[i] == "--listen") {
      if (i + 1 >= args.size() || !parse_listen(args[++i], options, why)) {
        std::fprintf(err, "pricedesk-data serve: %s (see --help)\n",
                     why.empty() ? "--listen needs ADDR:PORT" : why.c_str());
        return 2;
      }
    } else if ((!args[i].empty() && args[i][0] == '-') || dir_given) {
      return usage_error(err, "serve", argument_not_taken(args[i]));
    } else {
      options.dir = args[i];
      dir_given = true;
    }
  }
  // Blocked before any thread starts, so that only the waiting thread takes them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads inherit this mask from their creator, and sigwait needs the signals blocked to receive
  // them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed would otherwise end the process; now the write
  // just fails.
  signal(SIGPIPE, SIG_IGN);
  DataServer server;
  std::string why;
  if (!server.start(options, why)) {
    std::fprintf(err, "pricedesk-data serve: %s\n", why.c_str());
    return 2;
  }
  std::fprintf(out, "pricedesk-data serve: listening on %s:%d\n", options.host.c_str(), server.port());
  std::fflush(out);
  running = &server;
  std::thread signal_thread(wait_for_signals);
  server.run();
  running = nullptr;
  // run() can also return without a signal, and the thread would then sit in sigwait and join()
  // would not return. This wakes it.
  pthread_kill(signal_thread.native_handle(), SIGTERM);
  signal_thread.join();
  return 0;
}

}  // namespace pricedesk::tools
