// The one trim: the same blanks taken off a field, a name or a line
// wherever it is taken apart; and text broken between words.
#include "shell/text.h"

#include <gtest/gtest.h>

namespace pricedesk {
namespace {

TEST(TrimTest, TakesTheSameBlanksOffEitherEnd) {
  struct Case { const char* text; const char* both; const char* right; };
  for (Case c : {Case{"  Ann Adams \t\r\n", "Ann Adams", "  Ann Adams"},
                 {"\f\vcode\v", "code", "\f\vcode"},
                 {"a b", "a b", "a b"},
                 {" \t\r\n", "", ""},
                 {"", "", ""}}) {
    EXPECT_EQ(trimmed(c.text), c.both) << '"' << c.text << '"';
    EXPECT_EQ(trimmed_right(c.text), c.right) << '"' << c.text << '"';
  }
}

TEST(TextTest, WrapsBetweenWords) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(wrap_words("No lease: the residual value", 12), (Lines{"No lease:", "the residual", "value"}));
  EXPECT_EQ(wrap_words("  two  spaces ", 20), (Lines{"two  spaces "}));
  EXPECT_EQ(wrap_words("abcdefghij", 4), (Lines{"abcd", "efgh", "ij"}));
  EXPECT_EQ(wrap_words("", 4), Lines{});
}

}  // namespace
}  // namespace pricedesk
