// The worksheet's stable text form, as a saved quote will hand it back: any
// text either is refused or gives inputs whose figures can be worked and
// printed, and that write themselves out again as the same text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "loan/deal.h"

using namespace pricedesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  DealInputs in;
  if (deal_inputs_from_text(text, in)) return 0;
  DealFigures f;
  compute_deal(in, f);
  if (f.amount_financed > 0 && f.schedule.rows[static_cast<size_t>(f.schedule.count - 1)].balance != 0)
    std::abort();
  FILE* out = std::fopen("/dev/null", "w");
  write_worksheet(out, in, f);
  write_schedule(out, f.schedule);
  std::fclose(out);
  DealInputs back;
  std::string written = deal_inputs_text(in);
  if (deal_inputs_from_text(written, back) || deal_inputs_text(back) != written) std::abort();
  return 0;
}
