// Loading a full price book and pricing it, each against the plain work
// underneath it, measured side by side in one run.
//   bench_pricebook            prints the figures
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bigstyle.h"
#include "timing.h"
#include "catalogue/univfile.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "shell/notices.h"
#include "support/loadmodel.h"

using namespace pricedesk;
using bench::micros_per_call;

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

void read_with_dos_gets(const char* name) {
  DosFile* fp = dos_open(name, "r");
  char line[kStyleLineSize];
  long n = 0;
  while (dos_gets(line, sizeof line, fp)) n += line[0];
  dos_close(fp);
  sink = n;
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

void report(const char* what, double ratio, double goal) {
  std::printf("%-58s %8.2fx  goal <= %gx  %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main() {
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

  double load = micros_per_call([] { test::load_style_file("FULLS"); }, 200);
  double gets = micros_per_call([] { read_with_dos_gets("FULLS"); }, 200);
  std::printf("load (both passes)            %9.1f us\n", load);
  std::printf("dos_gets over the same file   %9.1f us\n", gets);
  report("load / dos_gets", load / gets, 10);
  report("load / dos_gets twice (the passes read the file twice)", load / (2 * gets), 10);

  test::choose_style(0);
  int selected = 0;
  for (int i = b.stylecnt; i < b.optcnt && selected < 40; i += 4) {
    book.base->options[i].stat = 'S';
    ++selected;
  }
  double price = micros_per_call([] { priceopt(); }, 20000);
  double pass = micros_per_call(plain_pass, 200000);
  std::printf("priceopt, %d selected          %9.2f us   goal < 50 us  %s\n", selected, price,
              price < 50 ? "met" : "MISSED");
  std::printf("one plain pass over records   %9.3f us\n", pass);
  std::printf("priceopt / plain pass         %9.1fx\n", price / pass);

  std::filesystem::current_path("/");
  std::filesystem::remove_all(tmpl);
  return 0;
}
