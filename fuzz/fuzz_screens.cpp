// The style list and the options screen over any style file, driven by
// keys from the input: selections, hand settings, overrides, the relation
// displays, help, the information viewer, the printouts and the loan table
// as a user reaches them.
#include "engine/catalogue.h"
#include "engine/univfile.h"
#include "pricebook/pricebook.h"
#include "selection/stylelist.h"
#include "shell/state.h"
#include "support.h"
#include "support/loadmodel.h"

using namespace pricedesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  FuzzedDataProvider in(data, size);
  switches.debug = in.ConsumeBool();
  switches.List = in.ConsumeBool();
  book.list_only = switches.List != 0;
  size_t nkeys = in.ConsumeIntegralInRange<size_t>(0, 200);
  for (size_t i = 0; i < nkeys && in.remaining_bytes() > 0; ++i)
    fuzz::keys().push(fuzz::key_for(in.ConsumeIntegral<uint8_t>()));
  fuzz::write_file("model.sty", in.ConsumeRemainingBytesAsString());
  fuzz::copy_data_file("option.93");
  fuzz::copy_data_file("helpfile.txt");
  // The screens run until they return or the script runs out; a screen
  // left that way gives back what it holds (files, print jobs) as it goes.
  fuzz::run_screen([] {
    load_univfile(book, catalogue, config);
    if (!test::load_style_file("model.sty")) return;
    std::snprintf(catalogue.stylefile, sizeof catalogue.stylefile, "model.sty");
    swap_pricebooks(book);
    // As the model loading runs the style list, a bounded number of times.
    for (int shown = 0; shown < 20; ++shown) {
      refresh_working_pricebook(book);
      displaystyle(0);
      if (selectstyle() == 0) break;
    }
  });
  return 0;
}
