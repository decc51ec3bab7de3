// The universal option file: whatever it holds, every text it leaves in
// the table lies inside the text block and ends there.
#include <cstdlib>
#include <cstring>

#include "engine/univfile.h"
#include "pricebook/pricebook.h"
#include "support.h"

using namespace pricedesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset();
  fuzz::write_file("option.93", std::string(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < 8; ++i) fuzz::keys().push(key::Esc);
  fuzz::run_screen([] { load_univfile(book, catalogue, config); });
  if (!book.univdata) return 0;
  const char* first = book.univdata;
  const char* last = book.univdata + kUnivDataSize;
  for (int16_t xr = 1; xr < 255; ++xr) {
    const char* text = datapt(book, xr);
    if (!text) continue;
    if (text < first || text >= last) std::abort();
    if (!std::memchr(text, 0, static_cast<size_t>(last - text))) std::abort();
  }
  return 0;
}
