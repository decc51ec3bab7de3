// The replay of a saved build over a bundled model, with action logs from
// the input: steps of every kind and of none, on codes the model carries
// and codes it does not, numbers that match and numbers that do not.  A
// replay must be repeatable: the log it leaves, replayed again, gives the
// same price book and loses no step.
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/catalogue.h"
#include "engine/univfile.h"
#include "pricebook/pricebook.h"
#include "quotes/replay.h"
#include "selection/screenengine.h"
#include "selection/buildlog.h"
#include "support.h"
#include "support/loadmodel.h"

using namespace pricedesk;

namespace {

const char* const kModels[] = {"styles/KASARDENS", "styles/TOLCORSAS", "styles/YARFIELDHANDS",
                               "styles/MARBROUGHAMS", "styles/VARLUMOS"};

void take_code(FuzzedDataProvider& in, char (&code)[8]) {
  const int16_t cnt = records_in_use(*book.base2);
  if (cnt > 0 && in.ConsumeBool()) {
    std::memcpy(code, book.base2->options[in.ConsumeIntegralInRange<int>(0, cnt - 1)].id, 8);
    code[7] = '\0';
  } else {
    std::string s = in.ConsumeBytesAsString(7);
    std::snprintf(code, sizeof code, "%s", s.c_str());
  }
}

bool same_records(const bigbuf& a, const bigbuf& b) {
  for (int i = 0; i < records_in_use(a); ++i) {
    const option &x = a.options[i], &y = b.options[i];
    if (x.stat != y.stat || x.refline != y.refline || x.discost != y.discost ||
        x.dislist != y.dislist || x.aprox != y.aprox)
      return false;
  }
  return a.optcost == b.optcost && a.optlist == b.optlist && a.shcost == b.shcost &&
         a.shlist == b.shlist;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  FuzzedDataProvider in(data, size);
  const char* model = kModels[in.ConsumeIntegralInRange<size_t>(0, std::size(kModels) - 1)];
  std::filesystem::create_directories("styles");
  fuzz::copy_data_file("option.93");
  fuzz::copy_data_file(model);
  static fuzz::QuietNotices quiet;  // the loads' reports; the replay takes its own
  set_notice_sink(&quiet);
  load_univfile(book, catalogue, config);
  if (!test::load_style_file(model)) return 0;
  std::snprintf(catalogue.stylefile, sizeof catalogue.stylefile, "%s", model);
  swap_pricebooks(book);

  SavedQuote q;
  char style[8];
  take_code(in, style);
  q.style_code = style;
  static const char kKinds[] = "ADTeisPLx";
  while (in.remaining_bytes() > 0 && q.actions.size() < 64) {
    BuildAction a;
    a.kind = kKinds[in.ConsumeIntegralInRange<size_t>(0, sizeof kKinds - 2)];
    take_code(in, a.code);
    a.ref = in.ConsumeIntegral<int16_t>();
    std::string typed = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, kPriceInputMax));
    std::snprintf(a.typed, sizeof a.typed, "%s", typed.c_str());
    a.refused = in.ConsumeBool();
    q.actions.push_back(a);
  }
  ReplayResult first = replay_build(screen_engine(), q, buildlog);
  quote_differences(q, first);
  if (!first.priced) return 0;
  auto after_first = std::make_unique<bigbuf>(*book.base);
  SavedQuote again = q;
  again.actions = buildlog.actions;
  ReplayResult second = replay_build(screen_engine(), again, buildlog);
  if (!second.priced || !second.lost_steps.empty() || !(second.figures == first.figures) ||
      !same_records(*after_first, *book.base))
    __builtin_trap();
  return 0;
}
