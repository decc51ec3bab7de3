// Loading a full price book and pricing it, each against the plain work
// underneath it, measured side by side in one run: the load in time and in
// instructions per byte of the file (callgrind), which does not move with
// the machine.
//   bench_pricebook [DATA-FOLDER]   prints the figures; exit 1 when a goal is missed
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bigstyle.h"
#include "callgrind.h"
#include "engine/engine.h"
#include "engine/optionprices.h"
#include "engine/univfile.h"
#include "measure.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "pricebook/pricebook.h"
#include "shell/notices.h"
#include "support/loadmodel.h"
#include "timing.h"

extern char** environ;

using namespace pricedesk;
using bench::micros_per_call_each;

namespace {


volatile long sink;

// Any notice the load gives is taken at once; the first is told, since a
// full book that loads with a complaint measures the wrong thing.
class TellFirstNotice : public NoticeSink {
 public:
  void take(const Notice& n) override {
    if (told_) return;
    told_ = true;
    std::fprintf(stderr, "a notice during the benchmark: %s %s\n", n.line1 ? n.line1 : "",
                 n.line2 ? n.line2 : "");
  }

 private:
  bool told_ = false;
};

// The floor of reading a data file: its bytes in one read and its lines
// found with memchr.
void read_and_find_lines(const char* name) {
  static std::vector<char> buffer(1 << 20);
  int fd = ::open(name, O_RDONLY);
  ssize_t got = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  long lines = 0;
  const char* p = buffer.data();
  const char* end = p + std::max<ssize_t>(got, 0);
  while (const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    p = static_cast<const char*>(nl) + 1;
    ++lines;
  }
  sink = lines;
}

// Load against its floor, interleaved round by round so that both see the
// same machine.
void load_against_floor(bench::Report& report, const std::string& what, const std::string& file,
                        double goal) {
  std::vector<double> load, floor;
  const int rounds = bench::rounds_wanted(9);
  for (int r = 0; r < rounds; ++r) {
    load.push_back(micros_per_call_each([&] { test::load_style_file(file); }, 100, 1)[0]);
    floor.push_back(micros_per_call_each([&] { read_and_find_lines(file.c_str()); }, 100, 1)[0]);
  }
  report.figure(what, "us", load, "read + memchr of the same bytes", floor, goal);
}

// Instructions per byte of the file: a run of this program under callgrind
// that collects only `kCountedCalls` loads (or floors) of the file, for
// ours and for the floor, and the figure their ratio.  Counted once: the
// count is the same from run to run.
constexpr int kCountedCalls = 20;
// The time goal (4x) in instructions: the floor's time is mostly its three
// system calls (about 4.5 us), ours those and about 16 instructions a
// nanosecond; 4x leaves about 13.5 us, some 210,000 instructions for the
// full book's 15,467 bytes, 13.7 a byte, 12 times the floor's 1.15.
constexpr double kInstructionsGoal = 12;
const char kCountSwitch[] = "--count-instructions";

// In the run under callgrind: the calls, collected alone.
int count_calls(const std::string& what, const std::string& file) {
  auto call = [&] {
    if (what == "load") test::load_style_file(file);
    else read_and_find_lines(file.c_str());
  };
  call();  // the first call's one-time work (buffers, the universal file) is not the load's
  CALLGRIND_TOGGLE_COLLECT;
  for (int i = 0; i < kCountedCalls; ++i) call();
  CALLGRIND_TOGGLE_COLLECT;
  return 0;
}

double instructions_per_byte(const std::string& what, const std::string& file) {
  const std::string out = "callgrind." + what;
  std::vector<std::string> argv = {bench::kValgrind, "--tool=callgrind", "-q", "--collect-atstart=no",
                                   "--callgrind-out-file=" + out,
                                   std::filesystem::read_symlink("/proc/self/exe").string(),
                                   kCountSwitch, what, file};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  const long long total = bench::callgrind_total(out);
  const auto bytes = static_cast<double>(std::filesystem::file_size(file));
  return total < 0 ? -1 : static_cast<double>(total) / kCountedCalls / bytes;
}

void instructions_against_floor(bench::Report& report, const std::string& what, const std::string& file,
                                double goal) {
  if (!bench::have_valgrind()) {
    std::printf("%s: valgrind is not installed, not measured\n", what.c_str());
    return;
  }
  const double ours = instructions_per_byte("load", file), floor = instructions_per_byte("floor", file);
  if (ours < 0 || floor < 0) {
    std::printf("%s: the run under callgrind failed\n", what.c_str());
    report.figure(what, "instr/B", {1}, "read + memchr of the same bytes", {0}, goal);
    return;
  }
  report.figure(what, "instr/B", {ours}, "read + memchr of the same bytes", {floor}, goal);
}

// What any pricing must do at least: look at every record once.
void plain_pass() {
  const bigbuf& b = *book.base;
  long cost = 0, list = 0;
  for (int i = b.stylecnt; i < b.optcnt; ++i) {
    const option& o = b.options[i];
    if (o.stat == 'S' || o.stat == 's') {
      cost += o.discost;
      list += o.dislist;
    }
  }
  sink = cost + list;
}

}  // namespace

// bench_pricebook [DATA-FOLDER]: the bundled data, for its largest model.
// bench_pricebook --count-instructions load|floor FILE: the run under
// callgrind (above), FILE a whole path.
// A what-if is a copy of an engine holding the full book: against copying
// the same bytes (both price books, the text area, the lists and positions)
// into blocks already there.
void copy_against_memcpy(bench::Report& report) {
  PricingEngine engine;
  if (!alloc_pricebooks(engine.book())) return;
  *engine.book().base = *book.base;
  *engine.book().base2 = *book.base2;
  std::copy_n(book.stringpt, kTextAreaSize, engine.book().stringpt);
  engine.book().stringxr = book.stringxr;
  const size_t bytes = 2 * sizeof(bigbuf) + kTextAreaSize + sizeof(PriceBookState) + sizeof(CatalogueState) +
                       sizeof(Config);
  std::vector<char> from(bytes, 1), to(bytes);
  long kept = 0;
  const int rounds = bench::rounds_wanted(9);
  std::vector<double> copy, floor;
  for (int r = 0; r < rounds; ++r) {
    copy.push_back(micros_per_call_each([&] {
      PricingEngine what_if(engine);
      kept += what_if.build().optcnt;
    }, 20000, 1)[0]);
    floor.push_back(micros_per_call_each([&] {
      std::memcpy(to.data(), from.data(), bytes);
      kept += to[bytes / 2];
    }, 20000, 1)[0]);
  }
  if (kept == 0) std::printf("(nothing copied)\n");
  report.figure("a copy of the engine for a what-if (" + std::to_string(bytes / 1024) + " kB), per copy", "us",
                copy, "memcpy of the same bytes", floor, 3.0);
}

int main(int argc, char** argv) {
  const bool counting = argc == 4 && std::string(argv[1]) == kCountSwitch;
  std::string bundled = argc > 1 && !counting ? std::filesystem::absolute(argv[1]).string() : "";
  char tmpl[] = "/tmp/pricedesk-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::filesystem::current_path(tmpl);
  bench::write_full_catalogue(".");
  TellFirstNotice notices;
  set_notice_sink(&notices);
  disp_open();
  load_univfile(book, catalogue, config);

  if (counting) {
    int rc = count_calls(argv[2], argv[3]);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(tmpl);
    return rc;
  }
  if (!test::load_style_file("FULLS")) return 1;
  const bigbuf& b = *book.base;
  int info = 0;
  while (info < kInfoTableSize && book.infoxrtbl[info]) ++info;
  std::printf("full book: %d records (%d styles), %d relations, %d price changes, %d information lines, %ld bytes\n",
              b.optcnt, b.stylecnt, b.iecnt, b.pccnt, info,
              static_cast<long>(std::filesystem::file_size("FULLS")));

  bench::Report report;
  load_against_floor(report, "load of the full book (both passes), per load", "FULLS", 4);
  const std::string fieldhand = bundled + "/styles/YARFIELDHANDS";
  if (!bundled.empty())
    load_against_floor(report, "load of the largest bundled model (Yarrow Fieldhand), per load", fieldhand, 4);
  instructions_against_floor(report, "load of the full book, instructions per byte of the file",
                             std::filesystem::absolute("FULLS").string(), kInstructionsGoal);
  if (!bundled.empty())
    instructions_against_floor(report, "load of the largest bundled model (Yarrow Fieldhand), instructions per byte",
                               fieldhand, kInstructionsGoal);
  if (!test::load_style_file("FULLS")) return 1;

  test::choose_style(0);
  int selected = 0;
  for (int i = b.stylecnt; i < b.optcnt && selected < 40; i += 4) {
    book.base->options[i].stat = 'S';
    ++selected;
  }
  const int rounds = bench::rounds_wanted(9);
  std::vector<double> price, pass;
  for (int r = 0; r < rounds; ++r) {
    price.push_back(micros_per_call_each([] { priceopt(*book.base); }, 20000, 1)[0]);
    pass.push_back(micros_per_call_each(plain_pass, 200000, 1)[0]);
  }
  report.figure("priceopt with " + std::to_string(selected) + " options selected, per call", "us",
                price, "one plain pass summing the selected records", pass);
  copy_against_memcpy(report);

  std::filesystem::current_path("/");
  std::filesystem::remove_all(tmpl);
  return report.finish();
}
