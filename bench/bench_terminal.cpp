// The program in a pseudo-terminal (TERM=xterm-256color, 80x25), each figure
// against its reference in the same run, min and median over the rounds:
//   - bytes sent to the terminal for each key of a sequence on the options
//     screen, against a replay reference (bench_replay: a small ncurses
//     program drawing the program's own frames, recorded by bench_recorder)
//     and against the bytes of the glyphs that changed with one cursor move
//     to the start of each run of them (the changed glyphs alone are shown);
//   - CPU instructions per key over that sequence (valgrind callgrind),
//     against the replay reference;
//   - time to the painted title screen and peak memory (VmHWM) at the main
//     menu, against a minimal ncurses program painting one 80x25 screen.
// On the full bench book and on the largest bundled model.
//   bench_terminal BENCH-DIR DATA-FOLDER
//     BENCH-DIR holds pricedesk's bench build: pricedesk, bench/bench_recorder,
//     bench/bench_replay, bench/bench_minimal_curses
// PRICEDESK_BENCH_ONLY=bytes|cpu|start runs one part alone;
// PRICEDESK_BENCH_SHOW=1 prints each recorded frame as text (to find keys);
// PRICEDESK_BENCH_KEEP=1 keeps the working folders (frames, callgrind files).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bigstyle.h"
#include "callgrind.h"
#include "frames.h"
#include "measure.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using pricedesk::bench::Frame;
using pricedesk::bench::read_frames;

namespace {

// xterm in keypad-transmit mode, as curses puts it.
const char kDown[] = "\x1bOB", kPgDn[] = "\x1b[6~", kIns[] = "\x1b[2~", kF1[] = "\x1bOP",
           kEsc[] = "\x1b", kEnter[] = "\r", kCtrlF10[] = "\x1b[21;5~";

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
  // The program's peak resident memory so far, in kilobytes.  VmHWM starts
  // anew at exec, unlike the rusage of the child, which also counts the
  // copy of this driver that forkpty made before it.
  long peak_kb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
  }
  // How many of the program's mappings are of a file whose name holds one
  // of the parts.
  int mappings_of(const std::vector<std::string>& parts) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/maps");
    int n = 0;
    for (std::string line; std::getline(in, line);)
      for (const std::string& part : parts)
        if (line.find(part) != std::string::npos) {
          ++n;
          break;
        }
    return n;
  }
  // Waits for the end; false when it did not come in time.
  bool end() {
    int status = 0;
    for (int i = 0; i < 200 * slow_; ++i) {
      settle(20);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return true;
      }
    }
    return false;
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

struct Programs {
  std::string pricedesk, recorder, replay, minimal;
};

// One key of a measured sequence; keys without a label are steps between
// the measured ones (they count for the instructions all the same).
struct Key {
  const char* bytes;
  const char* label;
};

struct Book {
  std::string name, dir;
  std::function<void(Session&)> reach;  // from the start to the options screen
  std::vector<Key> keys;                // ends where it began
  std::vector<const char*> quit;        // from the options screen to the end
};

// Answers the message boxes a full book shows on loading (a key each) and
// stops once the options screen is there.
void answer_until_options(Session& s) {
  for (int i = 0; i < 6 && s.all().find("SELECT OPTIONS") == std::string::npos; ++i) s.key(kEnter, 300);
}

// Title screen, main menu, Price Auto, then the make file, make and model
// as far as each is offered, the style: the options screen.
void reach_options(Session& s, int make_downs) {
  s.wait_for("Hit any key");
  s.settle();
  s.key(" ");
  s.key(kDown);
  s.key(kEnter, 300);  // Price Auto
  if (s.all().find("SELECT MAKE") == std::string::npos) s.key(kEnter, 300);  // the make file
  for (int i = 0; i < make_downs; ++i) s.key(kDown);
  s.key(kEnter, 300);  // the make
  s.key(kEnter, 300);  // the model (or the style of a one-model file)
  answer_until_options(s);
}

std::vector<Key> repeat(Key k, int n) { return std::vector<Key>(static_cast<size_t>(n), k); }

std::vector<Key> join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

size_t frames_in(const std::string& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size / sizeof(Frame);
}

void show_frame(const Frame& f, const char* label) {
  std::fprintf(stderr, "---- after %s\n", label);
  for (const auto& row : f.cells) {
    for (const auto& c : row) std::fputc(c.glyph >= 32 && c.glyph < 127 ? static_cast<int>(c.glyph) : '.', stderr);
    std::fputc('\n', stderr);
  }
}

size_t utf8_length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The bytes of the glyphs of the cells that differ: what any terminal
// update must send at least, before a single cursor move or colour change.
size_t changed_cell_bytes(const Frame& before, const Frame& after) {
  size_t bytes = 0;
  for (int r = 0; r < pricedesk::bench::kFrameRows; ++r)
    for (int c = 0; c < pricedesk::bench::kFrameCols; ++c)
      if (!(before.cells[r][c] == after.cells[r][c])) bytes += utf8_length(after.cells[r][c].glyph);
  return bytes;
}

size_t digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

// The cursor move to a cell, as ESC [ row ; col H: what a run of changed
// cells that does not follow the cursor costs at least.
size_t cursor_move_bytes(int row, int col) { return 4 + digits(row + 1) + digits(col + 1); }

// The separate stretches of a row that changed, each by where it starts.
template <class F>
void each_changed_run(const Frame& before, const Frame& after, F&& run) {
  for (int r = 0; r < pricedesk::bench::kFrameRows; ++r)
    for (int c = 0; c < pricedesk::bench::kFrameCols; ++c) {
      bool changed = !(before.cells[r][c] == after.cells[r][c]);
      bool left_changed = c > 0 && !(before.cells[r][c - 1] == after.cells[r][c - 1]);
      if (changed && !left_changed) run(r, c);
    }
}

// How many separate stretches of a row changed: each costs a cursor move
// and often a colour change before its first glyph.
size_t changed_runs(const Frame& before, const Frame& after) {
  size_t runs = 0;
  each_changed_run(before, after, [&](int, int) { ++runs; });
  return runs;
}

// The changed glyphs and one cursor move to the start of each run: the
// least a terminal update can send when no run follows the cursor (curses
// can send less only where erasing a run of blanks is shorter).
size_t run_counting_bytes(const Frame& before, const Frame& after) {
  size_t bytes = changed_cell_bytes(before, after);
  each_changed_run(before, after, [&](int r, int c) { bytes += cursor_move_bytes(r, c); });
  return bytes;
}

// Bytes per key of one session of ours through the recorder, of the replay
// of its frames and the changed cells' bytes; each vector one per key.
struct ByteRound {
  std::vector<size_t> ours, replay, changed, run_counting, runs;
  bool ok = false;
};

ByteRound bytes_round(const Programs& p, const Book& book, const std::string& keyframes) {
  ByteRound round;
  std::string frames = book.dir + "/frames.all";
  std::vector<size_t> shown;  // the frame on screen after each key
  {
    Session s({p.recorder, frames}, book.dir);
    book.reach(s);
    if (s.all().find("SELECT OPTIONS") == std::string::npos) {
      std::ofstream(book.dir + "/terminal.out", std::ios::binary) << s.all();
      std::printf("%s: the options screen was not reached (output in %s/terminal.out)\n",
                  book.name.c_str(), book.dir.c_str());
      return round;
    }
    s.settle(300);
    shown.push_back(frames_in(frames) - 1);
    // With PRICEDESK_BENCH_KEEP, what each key sent, to look at.
    const bool keep = std::getenv("PRICEDESK_BENCH_KEEP") != nullptr;
    for (size_t k = 0; k < book.keys.size(); ++k) {
      const size_t before = s.all().size();
      round.ours.push_back(s.key(book.keys[k].bytes));
      shown.push_back(frames_in(frames) - 1);
      if (keep)
        std::ofstream(book.dir + "/key-" + std::to_string(k) + ".out", std::ios::binary) << s.all().substr(before);
    }
    for (const char* k : book.quit) s.key(k, 300);
    s.end();
  }
  std::vector<Frame> all = read_frames(frames), chosen;
  for (size_t i : shown) chosen.push_back(all.at(i));
  bool show = std::getenv("PRICEDESK_BENCH_SHOW") != nullptr;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (show) show_frame(chosen[i], i ? book.keys[i - 1].label : "reaching the options");
    if (!i) continue;
    round.changed.push_back(changed_cell_bytes(chosen[i - 1], chosen[i]));
    round.runs.push_back(changed_runs(chosen[i - 1], chosen[i]));
    round.run_counting.push_back(run_counting_bytes(chosen[i - 1], chosen[i]));
  }
  std::ofstream(keyframes, std::ios::binary)
      .write(reinterpret_cast<const char*>(chosen.data()), static_cast<std::streamsize>(chosen.size() * sizeof(Frame)));
  Session r({p.replay, keyframes}, book.dir);
  r.settle(300);
  for (const Key& k : book.keys) round.replay.push_back(r.key(k.bytes));
  r.key("q", 300);
  r.end();
  round.ok = true;
  return round;
}

std::vector<double> column(const std::vector<ByteRound>& rounds, size_t key,
                           std::vector<size_t> ByteRound::*which) {
  std::vector<double> v;
  for (const auto& r : rounds) v.push_back(static_cast<double>((r.*which)[key]));
  return v;
}

// Returns false when the sequence could not be played.
bool bytes_per_key(const Programs& p, const Book& book, pricedesk::bench::Report& report) {
  std::vector<ByteRound> rounds;
  const int n = pricedesk::bench::rounds_wanted(5);
  for (int i = 0; i < n; ++i) {
    rounds.push_back(bytes_round(p, book, book.dir + "/frames.keys"));
    if (!rounds.back().ok) return false;
  }
  for (size_t k = 0; k < book.keys.size(); ++k) {
    if (!*book.keys[k].label) continue;
    std::string what = std::string("bytes to the terminal, ") + book.keys[k].label + " (" + book.name + ")";
    auto ours = column(rounds, k, &ByteRound::ours);
    report.figure(what, "B", ours, "replay reference", column(rounds, k, &ByteRound::replay), 1.05);
    report.figure(what, "B", ours, "changed glyphs and a cursor move a run",
                  column(rounds, k, &ByteRound::run_counting), 1.3);
    report.figure(what, "B", ours, "changed cells' bytes", column(rounds, k, &ByteRound::changed));
    std::printf("  (the changed cells stand in %zu separate runs)\n", rounds[0].runs[k]);
  }
  return true;
}

// One callgrind session: reach, the keys (or none), quit; its instructions.
long long callgrind_session(const std::vector<std::string>& prog, const std::string& dir,
                            const std::string& out, const std::function<void(Session&)>& reach,
                            const std::vector<Key>& keys, const std::vector<const char*>& quit) {
  std::vector<std::string> argv = {pricedesk::bench::kValgrind, "--tool=callgrind", "-q",
                                   "--callgrind-out-file=" + out};
  argv.insert(argv.end(), prog.begin(), prog.end());
  Session s(argv, dir, 4);
  reach(s);
  s.settle(300);
  for (const Key& k : keys) s.key(k.bytes, 200);
  for (const char* k : quit) s.key(k, 300);
  s.end();
  return pricedesk::bench::callgrind_total(out);
}

// Instructions per key of the sequence, for ours and for the replay: a
// session with the sequence twice over less one with it once, so that what
// a session does once, on the first pass (the saved quotes' store opened
// and its library loaded when a build is first left unsaved), weighs on no
// key; that once-a-session cost is shown beside it, as the first pass
// (a session with the sequence less one without it) less the second.  The
// six sessions of a round run side by side.
void cpu_per_key(const Programs& p, const Book& book, pricedesk::bench::Report& report) {
  std::string keyframes = book.dir + "/frames.keys";
  auto replay_reach = [](Session& s) { s.settle(500); };
  const std::vector<Key> twice = join({book.keys, book.keys});
  const std::vector<const std::vector<Key>*> passes = {nullptr, &book.keys, &twice};
  std::vector<double> ours, replay, ours_first, replay_first, once_ours, once_replay;
  const int n = pricedesk::bench::rounds_wanted(5);
  const double keys = static_cast<double>(book.keys.size());
  for (int i = 0; i < n; ++i) {
    long long t[2][3] = {};  // [ours, replay][no keys, once, twice]
    std::string base = book.dir + "/callgrind." + std::to_string(i);
    std::vector<std::thread> runs;
    for (size_t k = 0; k < passes.size(); ++k) {
      const std::vector<Key> sequence = passes[k] ? *passes[k] : std::vector<Key>{};
      const std::string pass = std::to_string(k);
      runs.emplace_back([&, sequence, pass, k] {
        t[0][k] = callgrind_session({p.pricedesk}, book.dir, base + ".ours." + pass, book.reach, sequence, book.quit);
      });
      runs.emplace_back([&, sequence, pass, k] {
        t[1][k] = callgrind_session({p.replay, keyframes}, book.dir, base + ".replay." + pass, replay_reach, sequence,
                                    {"q"});
      });
    }
    for (auto& r : runs) r.join();
    for (const auto& side : t)
      for (long long total : side)
        if (total < 0) {
          std::printf("instructions per key (%s): a run under valgrind did not finish\n", book.name.c_str());
          report.figure("instructions per key (" + book.name + ")", "", {0}, "replay reference", {0}, 1.15);
          return;
        }
    ours.push_back(static_cast<double>(t[0][2] - t[0][1]) / keys);
    replay.push_back(static_cast<double>(t[1][2] - t[1][1]) / keys);
    ours_first.push_back(static_cast<double>(t[0][1] - t[0][0]) / keys);
    replay_first.push_back(static_cast<double>(t[1][1] - t[1][0]) / keys);
    once_ours.push_back(static_cast<double>((t[0][1] - t[0][0]) - (t[0][2] - t[0][1])));
    once_replay.push_back(static_cast<double>((t[1][1] - t[1][0]) - (t[1][2] - t[1][1])));
  }
  report.figure("instructions per key over the sequence, its second pass (" + book.name + ")", "", ours,
                "replay reference", replay, 1.15);
  report.figure("instructions per key over the sequence, its first pass (" + book.name + ")", "", ours_first,
                "replay reference", replay_first);
  const pricedesk::bench::Spread once = pricedesk::bench::spread_of(once_ours),
                                 replay_once = pricedesk::bench::spread_of(once_replay);
  std::printf("instructions the first pass takes beyond the second, once a session (%s)\n"
              "  ours       min %10.0f  median %10.0f\n  the replay min %10.0f  median %10.0f\n",
              book.name.c_str(), once.min, once.median, replay_once.min, replay_once.median);
}

void startup_and_memory(const Programs& p, const std::string& dir, pricedesk::bench::Report& report) {
  std::vector<double> ours, theirs, ours_kb, theirs_kb, unused_libraries;
  const int n = pricedesk::bench::rounds_wanted(15);  // starts are short and noisy
  for (int i = 0; i < n; ++i) {
    Session s({p.pricedesk}, dir);
    ours.push_back(1000 * s.wait_for("Hit any key"));
    s.settle(100);
    s.key(" ", 200);
    long kb = s.peak_kb();
    unused_libraries.push_back(s.mappings_of({"libsqlite3", "libm.so", "libm-"}));
    s.key(kCtrlF10, 200);
    s.end();
    Session m({p.minimal}, dir);
    theirs.push_back(1000 * m.wait_for("MINIMAL SCREEN"));
    m.settle(100);
    long their_kb = m.peak_kb();
    m.key(" ", 100);
    m.end();
    if (kb > 0 && their_kb > 0) {
      ours_kb.push_back(static_cast<double>(kb));
      theirs_kb.push_back(static_cast<double>(their_kb));
    }
  }
  report.figure("time to the painted title screen", "ms", ours, "minimal ncurses program painting 80x25",
                theirs, 1.3);
  report.figure("peak memory at the main menu (maximum resident set)", "kB", ours_kb,
                "the same minimal program", theirs_kb, 1.2);
  // SQLite (and libm, which only it needs) come when the quotes are used.
  report.figure("mappings of SQLite and libm at the main menu", "", unused_libraries, "none",
                std::vector<double>(unused_libraries.size(), 0), 1);
}

// The bundled data in a folder of its own, with an owner so that the first
// start does not ask for one.
std::string bundled_copy(const std::string& data, const std::string& dir) {
  fs::copy(data, dir, fs::copy_options::recursive);
  std::ofstream(dir + "/config.93", std::ios::app) << "U; 0;Bench Dealer Inc.\n";
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_terminal BENCH-BUILD-DIR DATA-FOLDER\n");
    return 2;
  }
  std::string build = fs::absolute(argv[1]);
  Programs p{build + "/pricedesk", build + "/bench/bench_recorder", build + "/bench/bench_replay",
             build + "/bench/bench_minimal_curses"};
  char tmpl[] = "/tmp/pricedesk-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  fs::create_directory(dir + "/full");
  pricedesk::bench::write_full_catalogue(dir + "/full");

  // The full book: options O000.. in order from the top row of a window of
  // 14; O001 changes the prices of others, O004 needs O011 (a requirement
  // box).  Each sequence ends on the options screen as it began.
  Book full{"full bench book", dir + "/full", [](Session& s) { reach_options(s, 0); },
            join({{{kDown, "Down"}, {kIns, "Ins"}, {kIns, ""}},
                  repeat({kDown, ""}, 3),
                  {{kIns, "Ins refused: the requirement box"}, {kEsc, "the requirement box closed"}},
                  repeat({kDown, ""}, 9),
                  {{kDown, "Down that scrolls"}, {kPgDn, "PgDn"}, {kF1, "F1 open"}, {kEsc, "F1 close"},
                   {kEsc, "options -> style list"}, {kEnter, "style list -> options"}}}),
            {kEsc, kEsc, kEsc, kEsc, kEsc, kCtrlF10}};
  Book fieldhand{"Yarrow Fieldhand", bundled_copy(argv[2], dir + "/bundled"),
                 [](Session& s) { reach_options(s, 2); },
                 // A caption on top; PKG1 below it, then SPTPKG, which needs
                 // an engine of its class.
                 join({{{kDown, "Down"}, {kIns, "Ins"}, {kIns, ""}, {kDown, ""},
                        {kIns, "Ins refused: the requirement box"}, {kEsc, "the requirement box closed"}},
                       repeat({kDown, ""}, 11),
                       {{kDown, "Down that scrolls"}, {kPgDn, "PgDn"}, {kF1, "F1 open"}, {kEsc, "F1 close"},
                        {kEsc, "options -> style list"}, {kEnter, "style list -> options"}}}),
                 {kEsc, kEsc, kEsc, kEsc, kEsc, kCtrlF10}};

  pricedesk::bench::Report report;
  const char* only = getenv("PRICEDESK_BENCH_ONLY");
  auto wanted = [only](const char* part) { return !only || std::strcmp(only, part) == 0; };
  for (const Book* book : {&full, &fieldhand}) {
    if (!wanted("bytes") && !wanted("cpu")) break;
    // The replay needs the frames of a byte round, also for the instructions.
    if (!bytes_per_key(p, *book, report)) return 2;
    if (wanted("cpu")) {
      if (pricedesk::bench::have_valgrind())
        cpu_per_key(p, *book, report);
      else
        std::printf("instructions per key: valgrind is not installed, not measured\n");
    }
  }
  if (wanted("start")) startup_and_memory(p, dir + "/full", report);
  if (!getenv("PRICEDESK_BENCH_KEEP")) fs::remove_all(dir);
  return report.finish();
}
