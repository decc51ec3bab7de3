// A style file through both passes, then what a user does with its rules
// on the options screen (select, deselect, set by hand, override a price,
// look at what an option brings in), each step followed by the pricing,
// and at the end the printed summary in all three forms and both dumps.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/catalogue.h"
#include "engine/optionprices.h"
#include "engine/optionrules.h"
#include "engine/univfile.h"
#include "output/dump.h"
#include "output/printout.h"
#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/reldisplays.h"
#include "selection/state.h"
#include "shell/state.h"
#include "support.h"
#include "support/loadmodel.h"

using namespace pricedesk;

namespace {

enum Action : uint8_t { Select, Deselect, ByHand, Override, Trial, kActions };

int16_t any_entry(FuzzedDataProvider& in) {
  // Mostly records of the book, now and then one just outside it.
  return in.ConsumeIntegralInRange<int16_t>(-2, kMaxRecords + 2);
}

void act(FuzzedDataProvider& in) {
  bigbuf& b = *book.base;
  auto what = static_cast<Action>(in.ConsumeIntegralInRange<uint8_t>(0, kActions - 1));
  int16_t entry = any_entry(in);
  switch (what) {
    case Select: optsel(*book.base, 'A', entry); break;
    case Deselect: optsel(*book.base, 'D', entry); break;
    case ByHand:
      if (entry >= 0 && entry < b.optcnt && entry < kMaxRecords) {
        static constexpr char kStats[] = {'e', 'i', 's'};
        b.options[entry].stat = kStats[in.ConsumeIntegralInRange<int>(0, 2)];
        b.options[entry].refline = 999;
      }
      break;
    case Override: {
      std::string price = std::to_string(in.ConsumeIntegral<int32_t>());
      fuzz::keys().push_text(price.c_str());
      fuzz::keys().push(key::Enter);
      fuzz::keys().push(key::Enter);
      chgprice(in.ConsumeBool() ? 'O' : 'B', entry);
      if (entry >= 0 && entry < b.optcnt && entry < kMaxRecords) b.options[entry].refline = 999;
      break;
    }
    case Trial:
      fuzz::keys().push(key::Esc);
      dispinclopt(entry);
      break;
    default: break;
  }
  priceopt(*book.base);
}

void print_everything() {
  char* out = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&out, &len);
  for (int16_t form = 1; form <= 3; ++form) print_summary(book, f, form, selection.Eover != 0);
  write_dump(f, 401);
  write_dump(f, 402);
  std::fclose(f);
  std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  FuzzedDataProvider in(data, size);
  switches.debug = in.ConsumeBool();
  book.list_only = in.ConsumeBool();
  size_t nactions = in.ConsumeIntegralInRange<size_t>(0, 24);
  size_t style_pick = in.ConsumeIntegral<uint8_t>();
  std::string actions = in.ConsumeBytesAsString(nactions * 8);
  fuzz::write_file("model.sty", in.ConsumeRemainingBytesAsString());
  fuzz::copy_data_file("option.93");
  fuzz::QuietNotices quiet;  // diagnostics and the requirement failure
  set_notice_sink(&quiet);
  fuzz::run_screen([&] {
    load_univfile(book, catalogue, config);
    if (!test::load_style_file("model.sty")) return;
    int16_t styles = book.base->stylecnt;
    test::choose_style(styles > 0 && styles <= kMaxRecords
                           ? static_cast<int16_t>(style_pick % static_cast<size_t>(styles))
                           : int16_t{0});
    FuzzedDataProvider steps(reinterpret_cast<const uint8_t*>(actions.data()), actions.size());
    while (steps.remaining_bytes() > 0) act(steps);
    print_everything();
  });
  set_notice_sink(nullptr);
  return 0;
}
