// Key sequences no keyboard sends but a line, a paste or a confused
// terminal can: the decoder takes each as one whole sequence, gives a
// valid key code and reads nothing outside the sequence's parameters.
#include <string>

#include "platform/keydecode.h"
#include "support/harness.h"

namespace pricedesk::test {
namespace {

bool valid_key(int k) { return k == 0 || (k >= 1 && k <= 255) || (k >= 300 && k <= 555); }

TEST(HostileKeys, SequencesWithManyParametersAreTakenWhole) {
  const std::u32string cases[] = {
      U"\x1bO;;P",          U"\x1bO;;;;;;;;;;Q",  U"\x1bO1;2;3;4R", U"\x1b[1;2;3;4A",
      U"\x1b[;;;;;;;;;;~", U"\x1b[99;99;99;99;5~", U"\x1bO;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5S",
  };
  for (const auto& in : cases) {
    KeyParse p = parse_key_input(in.data(), in.size(), true);
    ASSERT_EQ(p.status, KeyParse::Key);
    EXPECT_EQ(p.used, in.size()) << "sequence of " << in.size() << " characters";
    EXPECT_TRUE(valid_key(p.key)) << p.key;
  }
}

}  // namespace
}  // namespace pricedesk::test
