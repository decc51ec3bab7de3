// The terminal key decoder: any run of characters a terminal may send is
// taken apart into keys, each a valid key code, without reading past the
// input or getting stuck.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "support.h"

namespace {

bool valid_key(int k) { return k == 0 || (k >= 1 && k <= 255) || (k >= 300 && k <= 300 + 255); }

void decode_all(const std::vector<char32_t>& input) {
  size_t at = 0;
  while (at < input.size()) {
    size_t n = input.size() - at;
    pricedesk::KeyParse p = pricedesk::parse_key_input(input.data() + at, n, true);
    if (p.status != pricedesk::KeyParse::Key) std::abort();  // at_end: no more is coming
    if (p.used == 0 || p.used > n || !valid_key(p.key)) std::abort();
    // Without at_end the decoder may wait for more, but must never take more.
    pricedesk::KeyParse q = pricedesk::parse_key_input(input.data() + at, n, false);
    if (q.status == pricedesk::KeyParse::Key && (q.used == 0 || q.used > n || !valid_key(q.key)))
      std::abort();
    at += p.used;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string name = in.ConsumeRandomLengthString(40);
  if (!valid_key(pricedesk::key_from_curses_name(name.c_str()))) std::abort();
  std::vector<char32_t> input;
  while (in.remaining_bytes() > 0) {
    // Mostly bytes a terminal really sends; now and then any code point.
    char32_t c = in.ConsumeBool() ? in.ConsumeIntegral<uint8_t>()
                                  : in.ConsumeIntegralInRange<char32_t>(0, 0x10FFFF);
    if (!valid_key(pricedesk::key_from_char(c))) std::abort();
    input.push_back(c);
  }
  decode_all(input);
  return 0;
}
