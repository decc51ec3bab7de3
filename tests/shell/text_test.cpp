// The one trim: the same blanks taken off a field, a name or a line
// wherever it is taken apart.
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

}  // namespace
}  // namespace pricedesk
