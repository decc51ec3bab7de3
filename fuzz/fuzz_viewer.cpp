// The text viewer over any file: its line index, paging and printing with
// keys drawn from the input.
#include "platform/dosfile.h"
#include "support.h"
#include "ui/viewer.h"

using namespace pricedesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  FuzzedDataProvider in(data, size);
  size_t nkeys = in.ConsumeIntegralInRange<size_t>(0, 40);
  for (size_t i = 0; i < nkeys && in.remaining_bytes() > 0; ++i)
    fuzz::keys().push(fuzz::key_for(in.ConsumeIntegral<uint8_t>()));
  fuzz::keys().push(key::Esc);
  fuzz::write_file("guide.txt", in.ConsumeRemainingBytesAsString());
  DosFile* dfp = dos_open("guide.txt", "r");
  if (!dfp) return 0;
  fuzz::run_screen([dfp] { dispfile(dfp, 's'); });
  dos_close(dfp);
  return 0;
}
