// The make file: the make and model lists stay inside their tables and
// their texts end inside their fields; then the make and model screen runs
// over them with keys from the input (choosing a model finds no style file).
#include <cstdlib>
#include <cstring>

#include "catalogue/makescreen.h"
#include "engine/catalogue.h"
#include "engine/makefile.h"
#include "pricebook/pricebook.h"
#include "support.h"

using namespace pricedesk;

namespace {

void check_lists() {
  if (catalogue.makecnt < 0 || catalogue.makecnt > kMaxMakes) std::abort();
  int models = 0;
  for (int i = 0; i < catalogue.makecnt; ++i) {
    const makeinfo& m = catalogue.makelist[i];
    if (!std::memchr(m.make, 0, sizeof m.make)) std::abort();
    if (m.modcnt < 0 || m.modxr < 0 || m.modxr + m.modcnt > kMaxModels) std::abort();
    models += m.modcnt;
  }
  if (models > kMaxModels) std::abort();
  for (const modellist& m : catalogue.models) {
    if (!std::memchr(m.model, 0, sizeof m.model)) std::abort();
    if (!std::memchr(m.lstname, 0, sizeof m.lstname)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  FuzzedDataProvider in(data, size);
  size_t nkeys = in.ConsumeIntegralInRange<size_t>(0, 30);
  std::vector<int> screen_keys;
  for (size_t i = 0; i < nkeys && in.remaining_bytes() > 0; ++i)
    screen_keys.push_back(fuzz::key_for(in.ConsumeIntegral<uint8_t>()));
  fuzz::write_file("domestic.93", in.ConsumeRemainingBytesAsString());
  std::strcpy(catalogue.makefile, "domestic.93");
  for (int i = 0; i < 8; ++i) fuzz::keys().push(key::Esc);
  fuzz::run_screen([] { makeinit(book, catalogue, config); });
  check_lists();
  if (catalogue.makecnt == 0) return 0;
  fuzz::keys().clear();
  for (int k : screen_keys) fuzz::keys().push(k);
  for (int i = 0; i < 24; ++i) fuzz::keys().push(key::Esc);
  fuzz::run_screen([] {
    if (!alloc_pricebooks(book)) return;
    bldmakescr();
    selmake();
  });
  return 0;
}
