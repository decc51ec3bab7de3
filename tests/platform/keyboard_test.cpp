#include "platform/keyboard.h"

#include <string>

#include "support/harness.h"

namespace pricedesk::test {
namespace {

class LineInput : public ProgramTest {
 protected:
  // Reads a line at row 5, column 10 in attribute 1E.
  std::string read_line(int limit, int* length = nullptr) {
    disp_move(5, 10);
    disp_setattr(0x1E);
    char buf[64] = {};
    int n = kb_getline(buf, limit);
    if (length) *length = n;
    return buf;
  }
};

TEST_F(LineInput, EchoesWhatIsTypedAndEndsAtEnter) {
  type("Smith Motors\r");
  int n = 0;
  EXPECT_EQ(read_line(30, &n), "Smith Motors");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(text_at(5, 10, 13), "Smith Motors ");
  EXPECT_EQ(attr_at(5, 10), 0x1E);
  EXPECT_EQ(screen_state().col, 22);
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(LineInput, LineFeedEndsTooAndExtendedKeysAreNotText) {
  keys({'a', key::F1, key::Down, 'b', '\n'});
  EXPECT_EQ(read_line(30), "ab");
  EXPECT_EQ(text_at(5, 10, 3), "ab ");
}

TEST_F(LineInput, NeverTakesMoreThanTheLimit) {
  type("abcdef\r");
  EXPECT_EQ(read_line(3), "abc");
  EXPECT_EQ(text_at(5, 10, 4), "abc ");
  type("xyz\r");
  EXPECT_EQ(read_line(0), "");
}

TEST_F(LineInput, BackspaceRubsOutTheLastCharacterOnly) {
  keys({key::Backspace, 'a', 'b', 'x', key::Backspace, 127, 'c', '\r'});
  EXPECT_EQ(read_line(30), "ac");
  EXPECT_EQ(text_at(5, 9, 5), " ac  ");  // nothing left of the start was touched
  EXPECT_EQ(screen_state().col, 12);
  // After a rub-out at the limit there is room again.
  keys({'a', 'b', 'c', key::Backspace, 'd', 'e', '\r'});
  EXPECT_EQ(read_line(3), "abd");
}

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

}  // namespace
}  // namespace pricedesk::test
