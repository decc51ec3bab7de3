// Reopening a saved quote of the largest bundled model: the quote read
// from its file, the model loaded and the steps replayed, against loading
// the model alone.
//   bench_quotes               prints the figures
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/makescreen.h"
#include "catalogue/pricedriver.h"
#include "engine/catalogue.h"
#include "engine/lookup.h"
#include "engine/makefile.h"
#include "engine/modelload.h"
#include "platform/screen.h"
#include "pricebook/pricebook.h"
#include "quotes/replay.h"
#include "selection/screenengine.h"
#include "quotes/store.h"
#include "selection/buildlog.h"
#include "selection/stylelist.h"
#include "shell/config.h"
#include "shell/notices.h"
#include "shell/state.h"
#include "timing.h"

using namespace pricedesk;
namespace fs = std::filesystem;

namespace {

// The build's refused steps are said to no one: the figures are about the
// replay, not the boxes.
class Quiet : public NoticeSink {
 public:
  void take(const Notice&) override {}
};

// The bundled model with the largest style file, loaded; false if none.
bool load_largest(SavedQuote& where, uintmax_t& bytes) {
  bytes = 0;
  for (int e = 0; e < config.makefilecnt; ++e) {
    build_makefile_name(config, static_cast<int16_t>(e), catalogue.makefile, sizeof catalogue.makefile);
    if (catalogue.makesfp) dos_close(catalogue.makesfp), catalogue.makesfp = nullptr;
    makeinit(book, catalogue, config);
    for (int m = 0; m < catalogue.makecnt; ++m) {
      const makeinfo& mk = catalogue.makelist[m];
      for (int j = mk.modxr; j < mk.modxr + mk.modcnt; ++j) {
        char name[30];
        build_stylefile_name(config, catalogue.models[j], name, sizeof name);
        std::error_code ec;
        uintmax_t size = fs::file_size(dos_resolve(name), ec);
        if (ec || size <= bytes) continue;
        bytes = size;
        where.makefile_name = config.makelst[e].filename;
        where.makefile_title = config.makelst[e].title;
        where.make = trimmed(mk.make);
        where.model = trimmed(catalogue.models[j].model);
      }
    }
  }
  return bytes > 0 && !open_quote_model(screen_engine(), where);
}

// Forty steps over the options, as a salesperson would take them.
void build(int steps) {
  refresh_working_pricebook(book);
  start_build_log();
  select_style_headless(*book.base, 0);
  const int16_t first = book.base->stylecnt, cnt = records_in_use(*book.base);
  for (int i = 0; i < steps; ++i) {
    int16_t xr = static_cast<int16_t>(first + (i * 7) % (cnt - first));
    BuildAction a = make_action(*book.base, i % 9 == 8 ? 'P' : (i % 5 == 4 ? 'D' : 'A'), xr, "1234");
    ActionOutcome outcome = apply_action_at(*book.base, xr, a);
    if (outcome == ActionOutcome::not_a_step) continue;  // as the options screen keeps no step
    a.refused = outcome == ActionOutcome::refused;
    record_action(a);
  }
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/pricedesk-bench-quotes-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  fs::copy(PRICEDESK_DATA, tmpl, fs::copy_options::recursive);
  fs::current_path(tmpl);
  Quiet quiet;
  set_notice_sink(&quiet);
  disp_open();
  ConfigScan scan;
  if (!load_config(config, scan) || begin_pricing_run() != 1) return 1;

  SavedQuote where;
  uintmax_t bytes = 0;
  if (!load_largest(where, bytes)) return 1;
  build(40);
  SavedQuote q = capture_build(screen_engine(), buildlog);
  std::unique_ptr<QuoteStore> store;
  Problem cannot = QuoteStore::open("quotes.db", store);
  if (!cannot) cannot = store->save(q);
  if (cannot) {
    std::fprintf(stderr, "%s\n", cannot->c_str());
    return 1;
  }
  std::printf("largest bundled model: %s %s, %ju bytes; quote of %zu steps\n", q.make.c_str(),
              q.model.c_str(), bytes, q.actions.size());

  const int64_t id = q.id;
  bench::Spread load = bench::micros_spread([&] { open_quote_model(screen_engine(), q); }, 200);
  bench::Spread reopen = bench::micros_spread(
      [&] {
        SavedQuote back;
        if (store->get(id, back)) std::abort();
        open_quote_model(screen_engine(), back);
        ReplayResult r = replay_build(screen_engine(), back, buildlog);
        if (!quote_differences(back, r).empty()) std::abort();
      },
      200);
  // Judged on the least time, the least a shared machine adds to it.
  const bool met = reopen.min < 5000;
  std::printf("                                  min / median\n");
  std::printf("load the model alone              %9.1f / %9.1f us\n", load.min, load.median);
  std::printf("reopen: read, load, replay        %9.1f / %9.1f us   goal < 5000 us  %s\n",
              reopen.min, reopen.median, met ? "met" : "MISSED");
  std::printf("reopen / load                     %9.2fx / %8.2fx\n", reopen.min / load.min,
              reopen.median / load.median);
  const int status = met ? 0 : 1;

  end_pricing_run();
  store.reset();
  fs::current_path("/");
  fs::remove_all(tmpl);
  return status;
}
