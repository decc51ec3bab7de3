// The one line editor of every prompt: what it takes, how it echoes, where
// it stops and what Enter and Esc do.
#include "ui/lineedit.h"

#include <string>

#include "platform/keyboard.h"
#include "support/harness.h"

namespace pricedesk::test {
namespace {

class LineInput : public ProgramTest {
 protected:
  // Reads a line at row 5, column 10 in attribute 1E; "<cancelled>" when
  // Esc left it.
  std::string read_at(int limit, EscKey esc = EscKey::Cancels, int* length = nullptr) {
    disp_move(5, 10);
    disp_setattr(0x1E);
    std::string text;
    bool entered = read_line(text, static_cast<size_t>(limit), esc);
    if (length) *length = static_cast<int>(text.size());
    return entered ? text : "<cancelled>";
  }
};

TEST_F(LineInput, EchoesWhatIsTypedAndEndsAtEnter) {
  type("Smith Motors\r");
  int n = 0;
  EXPECT_EQ(read_at(30, EscKey::Cancels, &n), "Smith Motors");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(text_at(5, 10, 13), "Smith Motors ");
  EXPECT_EQ(attr_at(5, 10), 0x1E);
  EXPECT_EQ(screen_state().col, 22);
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(LineInput, LineFeedEndsTooAndExtendedKeysAreNotText) {
  keys({'a', key::F1, key::Down, 'b', '\n'});
  EXPECT_EQ(read_at(30), "ab");
  EXPECT_EQ(text_at(5, 10, 3), "ab ");
}

TEST_F(LineInput, NeverTakesMoreThanTheLimit) {
  type("abcdef\r");
  EXPECT_EQ(read_at(3), "abc");
  EXPECT_EQ(text_at(5, 10, 4), "abc ");
  type("xyz\r");
  EXPECT_EQ(read_at(0), "");
}

TEST_F(LineInput, BackspaceRubsOutTheLastCharacterOnly) {
  keys({key::Backspace, 'a', 'b', 'x', key::Backspace, 127, 'c', '\r'});
  EXPECT_EQ(read_at(30), "ac");
  EXPECT_EQ(text_at(5, 9, 5), " ac  ");  // nothing left of the start was touched
  EXPECT_EQ(screen_state().col, 12);
  // After a rub-out at the limit there is room again.
  keys({'a', 'b', 'c', key::Backspace, 'd', 'e', '\r'});
  EXPECT_EQ(read_at(3), "abd");
}

// One rule for every prompt: a blank up to 255 is text, DEL and control
// keys are not; Esc cancels unless the prompt must be answered.
TEST_F(LineInput, WhichKeysAreTextAndWhatEscDoes) {
  keys({0x80, 0xFF, 31, 127, 'z', 1, '\r'});
  EXPECT_EQ(read_at(30), "\x80z");
  keys({'a', key::Esc});
  EXPECT_EQ(read_at(30), "<cancelled>");
  keys({'a', key::Esc, 'b', '\r'});
  EXPECT_EQ(read_at(30, EscKey::Ignored), "ab");
  for (int k : {int{' '}, int{'~'}, 128, 255}) EXPECT_TRUE(line_takes(k)) << k;
  for (int k : {0, 8, 13, 27, 31, 127, 256, key::F1}) EXPECT_FALSE(line_takes(k)) << k;
}

// A line given to the editor goes on from what it holds: the field of a
// reopened quote, its text shown by the caller.
TEST_F(LineInput, EditsOnFromTheTextItIsGiven) {
  disp_move(5, 10);
  disp_puts("Ann");
  std::string text = "Ann";
  keys({key::Backspace, 'a', 'x', '\r'});
  EXPECT_TRUE(read_line(text, 5));
  EXPECT_EQ(text, "Anax");
  EXPECT_EQ(text_at(5, 10, 5), "Anax ");
  std::string form = "12";
  EXPECT_EQ(edit_key(form, 5, '3', EscKey::Cancels, Echo::None), LineKey::Editing);
  EXPECT_EQ(form, "123");
  EXPECT_EQ(text_at(5, 10, 5), "Anax ") << "no echo";
}

}  // namespace
}  // namespace pricedesk::test
