#include "platform/keyboard.h"

#include "support/harness.h"
#include "support/reset.h"

namespace pricedesk::test {
namespace {

TEST(DosKeys, ExtendedKeysComeAsZeroThenScanCode) {
  ScriptedKeys script({key::F1, 'x', key::CtrlF10});
  keyboard_set_source(&script);
  EXPECT_EQ(kb_getch(), 0);
  EXPECT_TRUE(kb_hit());  // the scan code is waiting
  EXPECT_EQ(kb_getch(), 59);
  EXPECT_EQ(kb_getch(), 'x');
  EXPECT_EQ(kb_getch(), 0);
  kb_flush();  // drops the pending scan code with everything else
  EXPECT_FALSE(kb_hit());
  keyboard_set_source(nullptr);
}

// A test that ends between the two halves of an extended key leaves no
// scan code for the next one to read as a key.
TEST(DosKeys, TheTestResetDropsAHalfReadKey) {
  ScriptedKeys script({key::F1});
  keyboard_set_source(&script);
  EXPECT_EQ(kb_getch(), 0);
  reset_program_state();
  EXPECT_FALSE(kb_hit());
  EXPECT_EQ(keyboard_source(), &script) << "the source is the caller's";
  keyboard_set_source(nullptr);
}

}  // namespace
}  // namespace pricedesk::test
