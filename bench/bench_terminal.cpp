// The program in a pseudo-terminal (TERM=xterm-256color, 80x25), measured
// against a minimal ncurses program in the same run:
//   - bytes sent to the terminal per key on the options screen, against a
//     full repaint of that screen;
//   - CPU instructions per key (valgrind callgrind, when installed), against
//     a minimal program moving a highlight bar;
//   - time to the painted title screen and peak memory, against a minimal
//     program painting one 80x25 screen.
//   bench_terminal PATH-TO-PRICEDESK PATH-TO-MINIMAL-PROGRAM
// PRICEDESK_BENCH_KEEP=1 keeps the working folder (callgrind files, output).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bigstyle.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// xterm in keypad-transmit mode, as curses puts it.
const char kDown[] = "\x1bOB", kUp[] = "\x1bOA", kPgDn[] = "\x1b[6~", kIns[] = "\x1b[2~",
           kCtrlF10[] = "\x1b[21;5~";

class Session {
 public:
  // slow: how many times longer a quiet period must be (under valgrind).
  Session(const std::vector<std::string>& argv, const std::string& dir, int slow = 1) : slow_(slow) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("PRICEDESK_PRINTER", (dir + "/printer.out").c_str(), 1);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // Reads until the output has been quiet for quiet_ms; returns the bytes.
  std::string settle(int quiet_ms = 150) {
    quiet_ms *= slow_;
    std::string got;
    char buf[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) break;
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    all_ += got;
    return got;
  }
  // Reads until the text has come; returns the seconds since the start.
  double wait_for(const char* text, int timeout_s = 60) {
    char buf[4096];
    auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
    while (all_.find(text) == std::string::npos && Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      all_.append(buf, static_cast<size_t>(n));
    }
    std::chrono::duration<double> d = Clock::now() - started_;
    return all_.find(text) == std::string::npos ? -1 : d.count();
  }
  size_t key(const char* bytes, int quiet_ms = 150) {
    if (write(fd_, bytes, std::strlen(bytes)) < 0) return 0;
    return settle(quiet_ms).size();
  }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(fd_, TIOCSWINSZ, &ws);
  }
  // Waits for the end; the peak resident memory in kilobytes.
  long end() {
    rusage ru{};
    int status = 0;
    for (int i = 0; i < 200 * slow_; ++i) {
      settle(20);
      if (wait4(pid_, &status, WNOHANG, &ru) == pid_) {
        ended_ = true;
        return ru.ru_maxrss;
      }
    }
    return -1;
  }
  const std::string& all() const { return all_; }

 private:
  int slow_;
  int fd_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string all_;
  Clock::time_point started_;
};

void verdict(const char* what, double ratio, double goal) {
  std::printf("%-54s %7.2fx  goal <= %gx  %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

// Title screen, main menu, Price Auto, the make, the model, the style: the
// options screen of the full book.
void to_options_screen(Session& s) {
  s.wait_for("Hit any key");
  s.settle();
  s.key(" ");
  s.key(kDown);
  s.key("\r", 300);  // Price Auto: the one make file is taken at once or offered
  if (s.all().find("Bench Cars") != std::string::npos && s.all().find("SELECT MAKE") == std::string::npos)
    s.key("\r", 300);
  s.key("\r", 300);  // the make
  // A book filled to the last relation and the last price change says so
  // (message 3, once for each table, the second on an unchanged screen);
  // a key goes on.  Then the style.
  for (int i = 0; i < 5 && s.all().find("SELECT OPTIONS") == std::string::npos; ++i)
    s.key("\r", 300);
}

void bytes_per_key(const std::string& program, const std::string& dir) {
  Session s({program}, dir);
  to_options_screen(s);
  if (s.all().find("SELECT OPTIONS") == std::string::npos) {
    std::printf("bytes per key: the options screen was not reached (output in %s/terminal.out)\n",
                dir.c_str());
    std::ofstream(dir + "/terminal.out", std::ios::binary) << s.all();
    return;
  }
  // A full repaint: a larger window and back; the program paints it all anew.
  s.resize(26, 80);
  s.settle(300);
  s.resize(25, 80);
  size_t full = s.settle(300).size();
  size_t down = s.key(kDown);
  s.key(kUp);
  for (int i = 0; i < 13; ++i) s.key(kDown, 60);
  size_t scroll = s.key(kDown);  // the highlight was on the window's last row
  size_t pgdn = s.key(kPgDn);
  size_t sel = s.key(kIns);
  std::printf("bytes to the terminal: full repaint %zu, Down inside %zu, Down scrolling %zu, PgDn %zu, "
              "selection %zu\n", full, down, scroll, pgdn, sel);
  if (full == 0) return;
  auto of_full = [full](size_t n) { return static_cast<double>(n) / static_cast<double>(full); };
  verdict("Down inside the window / full repaint", of_full(down), 0.10);
  std::printf("%-54s %7.2fx\n", "Down scrolling / full repaint", of_full(scroll));
  std::printf("%-54s %7.2fx\n", "PgDn / full repaint", of_full(pgdn));
  std::printf("%-54s %7.2fx\n", "selection / full repaint", of_full(sel));
  s.key("\x1b", 300);
}

void startup_and_memory(const std::string& program, const std::string& minimal,
                        const std::string& dir) {
  double ours = 0, theirs = 0;
  long ours_kb = 0, theirs_kb = 0;
  const int runs = 5;
  for (int i = 0; i < runs; ++i) {
    Session s({program}, dir);
    ours += s.wait_for("Hit any key");
    s.settle(100);
    s.key(" ", 200);
    s.key(kCtrlF10, 200);
    ours_kb = std::max(ours_kb, s.end());
    Session m({minimal, "paint"}, dir);
    theirs += m.wait_for("MINIMAL SCREEN");
    m.settle(100);
    m.key(" ", 100);
    theirs_kb = std::max(theirs_kb, m.end());
  }
  std::printf("time to the painted title screen %.1f ms, minimal program %.1f ms (mean of %d)\n",
              1000 * ours / runs, 1000 * theirs / runs, runs);
  verdict("time to the painted title / minimal", ours / theirs, 2);
  std::printf("peak memory %ld kB, minimal program %ld kB\n", ours_kb, theirs_kb);
  verdict("peak memory / minimal", static_cast<double>(ours_kb) / static_cast<double>(theirs_kb), 2);
}

// Total instructions of a callgrind run, from its output file.
long long callgrind_total(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("summary:") || line.starts_with("totals:"))
      return std::atoll(line.c_str() + line.find(':') + 1);
  return -1;
}

// Instructions for `keys` more Down/Up presses than a run without them.
template <class Reach>
double instructions_per_key(const std::vector<std::string>& prog, const std::string& dir,
                            Reach reach, const std::vector<const char*>& quit) {
  long long totals[2];
  const int extra = 20;
  for (int run = 0; run < 2; ++run) {
    std::string out = dir + "/callgrind." + fs::path(prog[0]).filename().string() + "." +
                      std::to_string(run);
    std::vector<std::string> argv = {"/usr/bin/valgrind", "--tool=callgrind", "-q",
                                     "--callgrind-out-file=" + out};
    argv.insert(argv.end(), prog.begin(), prog.end());
    Session s(argv, dir, 4);
    reach(s);
    for (int i = 0; i < (run ? extra : 0); ++i) s.key(i % 2 ? kUp : kDown, 250);
    for (const char* k : quit) s.key(k, 300);
    s.end();
    totals[run] = callgrind_total(out);
    if (totals[run] < 0) return -1;
  }
  return double(totals[1] - totals[0]) / extra;
}

void cpu_per_key(const std::string& program, const std::string& minimal, const std::string& dir) {
  if (access("/usr/bin/valgrind", X_OK) != 0) {
    std::printf("instructions per key: valgrind is not installed, not measured\n");
    return;
  }
  // Out of the options screen, the style list, the make and model screen
  // and the make-file menu, then the exit key on the main menu.
  double ours = instructions_per_key({program}, dir, to_options_screen,
                                     {"\x1b", "\x1b", "\x1b", "\x1b", "\x1b", kCtrlF10});
  double theirs = instructions_per_key({minimal, "bar"}, dir, [](Session& s) {
    s.wait_for("MINIMAL SCREEN");
    s.settle(500);
  }, {"q"});
  std::printf("instructions per key (Down/Up on the list): %.0f, minimal program %.0f\n", ours, theirs);
  if (ours <= 0 || theirs <= 0) {
    std::printf("instructions per key: a run under valgrind did not finish, not measured\n");
    return;
  }
  verdict("instructions per key / minimal", ours / theirs, 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_terminal PRICEDESK MINIMAL-PROGRAM\n");
    return 2;
  }
  std::string program = fs::absolute(argv[1]), minimal = fs::absolute(argv[2]);
  char tmpl[] = "/tmp/pricedesk-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  pricedesk::bench::write_full_catalogue(dir);
  // PRICEDESK_BENCH_ONLY=bytes, cpu or start runs one figure alone.
  const char* only = getenv("PRICEDESK_BENCH_ONLY");
  auto wanted = [only](const char* part) { return !only || std::strcmp(only, part) == 0; };
  if (wanted("bytes")) bytes_per_key(program, dir);
  if (wanted("cpu")) cpu_per_key(program, minimal, dir);
  if (wanted("start")) startup_and_memory(program, minimal, dir);
  if (!getenv("PRICEDESK_BENCH_KEEP")) fs::remove_all(dir);
  return 0;
}
