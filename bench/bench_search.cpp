// Search on the options screen of a full price book:
//   - the time of one search over all its records (in process), goal < 50 us;
//   - the bytes the real program sends to a terminal for a search jump within
//     the window, against the same move made with Down, goal <= 1.3x.
//   bench_search PATH-TO-PRICEDESK
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bigstyle.h"
#include "engine/univfile.h"
#include "measure.h"
#include "platform/screen.h"
#include "pricebook/pricebook.h"
#include "selection/listsearch.h"
#include "shell/notices.h"
#include "support/loadmodel.h"
#include "timing.h"

using namespace pricedesk;

namespace {

volatile int sink;

// The search's goal is a time of its own, not a ratio: the fastest batch,
// the least noise a shared machine adds.  False when it is missed.
bool search_time() {
  // The full book says that its tables are full; nothing waits for a key.
  struct Quiet : NoticeSink {
    void take(const Notice&) override {}
  } quiet;
  set_notice_sink(&quiet);
  disp_open();
  load_univfile(book, catalogue, config);
  if (!test::load_style_file("FULLS")) return false;
  test::choose_style(0);
  const int16_t first = book.base->stylecnt;
  std::printf("full book: %d records, %d options\n", book.base->optcnt, book.base->optcnt - first);
  const int rounds = bench::rounds_wanted(9);
  // Nothing matches: every record's code and description is looked at.
  bench::Spread miss = bench::spread_of(bench::micros_per_call_each(
      [first] { sink = find_option(first, "no such text").index; }, 20000, rounds));
  // The last record matches: the same walk, ending in a find.
  bench::Spread last = bench::spread_of(bench::micros_per_call_each(
      [first] { sink = find_option(first, "opt 189").index; }, 20000, rounds));
  std::printf("search, no match (every record)   min %6.2f us  median %6.2f us   goal < 50 us  %s\n",
              miss.min, miss.median, miss.min < 50 ? "met" : "MISSED");
  std::printf("search, the last record matches   min %6.2f us  median %6.2f us\n", last.min,
              last.median);
  set_notice_sink(nullptr);
  return miss.min < 50;
}

// The program in a pseudo-terminal as xterm in keypad mode.
struct Pty {
  int fd = -1;
  pid_t pid = -1;
};

Pty start(const std::string& program, const std::string& dir) {
  Pty p;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  p.pid = forkpty(&p.fd, nullptr, nullptr, &ws);
  if (p.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return p;
}

// Sends the bytes and returns what came back until the terminal was quiet.
std::string send(const Pty& p, const std::string& bytes, int quiet_ms = 200) {
  if (!bytes.empty() && write(p.fd, bytes.data(), bytes.size()) < 0) return {};
  std::string got;
  char buf[4096];
  pollfd poll_fd{p.fd, POLLIN, 0};
  while (poll(&poll_fd, 1, quiet_ms) > 0) {
    ssize_t n = read(p.fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::string repeat(const char* bytes, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += bytes;
  return s;
}

// Byte counts do not vary from run to run: one round each.
void verdict(bench::Report& report, const char* what, size_t jump, const char* reference,
             size_t down, double goal) {
  report.figure(what, "bytes", {static_cast<double>(jump)}, reference,
                {static_cast<double>(down)}, goal);
}

void jump_bytes(bench::Report& report, const std::string& program, const std::string& dir) {
  const char kDown[] = "\x1bOB", kUp[] = "\x1bOA";
  Pty p = start(program, dir);
  std::string seen = send(p, "", 1000);  // the title
  seen += send(p, " ");
  seen += send(p, kDown);
  // Price Auto, the make, the model; the two table-full messages; the style.
  for (int i = 0; i < 8 && seen.find("SELECT OPTIONS") == std::string::npos; ++i)
    seen += send(p, "\r", 400);
  if (seen.find("SELECT OPTIONS") == std::string::npos) {
    std::printf("bytes: the options screen was not reached\n");
    report.figure("bytes of a search jump", "bytes", {1}, "nothing", {0}, 1.3);
  } else {
    // The highlight is on the first option; options are "Opt 000" on.
    send(p, "/o00\r");                   // a search, to have one for "n": one row down
    size_t jump1 = send(p, "n").size();  // the next match, one row further
    size_t down1 = send(p, kDown).size();
    send(p, repeat(kUp, 3));
    send(p, "/5\r");                     // "5": Opt 005 from Opt 000, five rows down
    send(p, repeat(kUp, 5));
    size_t jump5 = send(p, "n").size();
    send(p, repeat(kUp, 5));
    size_t down5 = send(p, repeat(kDown, 5)).size();
    send(p, repeat(kUp, 5));
    size_t prompt5 = send(p, "/").size();
    prompt5 += send(p, "5").size();
    prompt5 += send(p, "\r").size();
    std::printf("bytes: n one row %zu, Down %zu; n five rows %zu, five Downs %zu; "
                "'/' '5' Enter five rows %zu\n", jump1, down1, jump5, down5, prompt5);
    verdict(report, "search jump of one row (n)", jump1, "one Down", down1, 1.3);
    verdict(report, "search jump of five rows (n)", jump5, "one Down", down1, 1.3);
    verdict(report, "search jump of five rows (n)", jump5, "five Downs, the same move", down5, 0);
    verdict(report, "'/', '5', Enter: the prompt shown and gone, five rows", prompt5,
            "five Downs, the same move", down5, 0);
  }
  if (p.pid > 0) {
    kill(p.pid, SIGTERM);
    waitpid(p.pid, nullptr, 0);
  }
  if (p.fd >= 0) close(p.fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_search PATH-TO-PRICEDESK\n");
    return 2;
  }
  std::string program = std::filesystem::absolute(argv[1]).string();
  char tmpl[] = "/tmp/pricedesk-bench-search-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::filesystem::current_path(tmpl);
  bench::write_full_catalogue(".");
  bool time_met = search_time();
  bench::Report report;
  jump_bytes(report, program, tmpl);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(tmpl);
  int missed = report.finish();
  if (!time_met) std::printf("MISSED: search over the full book under 50 us\n");
  return time_met ? missed : 1;
}
