// Loading a full price book and pricing it, each against the plain work
// underneath it, measured side by side in one run.
//   bench_pricebook [DATA-FOLDER]   prints the figures; exit 1 when a goal is missed
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bigstyle.h"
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
int main(int argc, char** argv) {
  std::string bundled = argc > 1 ? std::filesystem::absolute(argv[1]).string() : "";
  char tmpl[] = "/tmp/pricedesk-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::filesystem::current_path(tmpl);
  bench::write_full_catalogue(".");
  TellFirstNotice notices;
  set_notice_sink(&notices);
  disp_open();
  load_univfile();

  if (!test::load_style_file("FULLS")) return 1;
  const bigbuf& b = *book.base;
  int info = 0;
  while (info < kInfoTableSize && book.infoxrtbl[info]) ++info;
  std::printf("full book: %d records (%d styles), %d relations, %d price changes, %d information lines, %ld bytes\n",
              b.optcnt, b.stylecnt, b.iecnt, b.pccnt, info,
              static_cast<long>(std::filesystem::file_size("FULLS")));

  bench::Report report;
  load_against_floor(report, "load of the full book (both passes), per load", "FULLS", 6);
  if (!bundled.empty())
    load_against_floor(report, "load of the largest bundled model (Yarrow Fieldhand), per load",
                       bundled + "/styles/YARFIELDHANDS", 0);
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
    price.push_back(micros_per_call_each([] { priceopt(); }, 20000, 1)[0]);
    pass.push_back(micros_per_call_each(plain_pass, 200000, 1)[0]);
  }
  report.figure("priceopt with " + std::to_string(selected) + " options selected, per call", "us",
                price, "one plain pass summing the selected records", pass);

  std::filesystem::current_path("/");
  std::filesystem::remove_all(tmpl);
  return report.finish();
}
