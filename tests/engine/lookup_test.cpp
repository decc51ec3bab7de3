// A typed code names a record by its stored code or by the code the
// screens show for it, case not mattering; records shown alike are named
// by none, and a near miss is offered.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/lookup.h"

namespace pricedesk::test {

namespace {

// A price book of two styles and five options with these codes.
bigbuf book_of(const std::vector<const char*>& codes, int16_t stylecnt) {
  bigbuf b{};
  b.stylecnt = stylecnt;
  b.optcnt = static_cast<int16_t>(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) std::snprintf(b.options[i].id, sizeof b.options[i].id, "%-7s", codes[i]);
  return b;
}

}  // namespace

TEST(MatchCode, ByStoredOrShownCodeInAnyCase) {
  const bigbuf b = book_of({"M2D-SP", "M2-GT", "KEYLESS", "CONSOLE", "TWOTONE", "TWOTON1", "#123"}, 2);
  struct Case {
    const char* typed;
    int from, to;
    int16_t record;
    std::vector<int16_t> alike;
    const char* near;
  };
  const Case cases[] = {
      {"M2D-SP", 0, 2, 0, {}, ""},         // stored
      {"m2d-sp", 0, 2, 0, {}, ""},         // in lower case
      {"M2D", 0, 2, 0, {}, ""},            // as the style list shows it
      {"m2", 0, 2, 1, {}, ""},             // shown, in lower case
      {"KEYLES", 2, 7, 2, {}, ""},         // six columns of the options screen
      {"consol", 2, 7, 3, {}, ""},
      {"TWOTON", 2, 7, -1, {4, 5}, ""},    // two options shown alike
      {"TWOTONE", 2, 7, 4, {}, ""},        // but each by its stored code
      {"KEYLESS", 0, 2, -1, {}, ""},       // an option is no style
      {"KEYLEZ", 2, 7, -1, {}, "KEYLESS"}, // near miss
      {"C2E", 0, 2, -1, {}, ""},           // nothing near
      {"123", 2, 7, -1, {}, ""},           // a hidden code has no shown form
      {"#123", 2, 7, 6, {}, ""},
      {"", 0, 7, -1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CodeMatch m = match_code(b, c.from, c.to, c.typed, "#i?");
    EXPECT_EQ(m.record, c.record);
    EXPECT_EQ(m.alike, c.alike);
    EXPECT_EQ(m.near, c.near);
  }
  CodeMatch two = match_code(b, 2, 7, "twoton", "#i?");
  EXPECT_EQ(code_match_hint(b, two, "twoton"), "the screens show 2 records as TWOTON: TWOTONE, TWOTON1");
}

TEST(SameName, CaseAndTheBlanksAroundDoNotMatter) {
  struct Case {
    const char* stored;
    const char* wanted;
    bool same;
  };
  for (const Case& c : {Case{"YARROW TRUCKS", "yarrow trucks", true}, Case{"Fieldhand   ", "  fieldhand", true},
                        Case{"\tFieldhand\r\n", "FIELDHAND", true}, Case{"   ", "", true},
                        Case{"Fieldhand", "Fieldhand Pickup", false}, Case{"Fieldhand Pickup", "Fieldhand", false},
                        Case{"A B", "A  B", false}, Case{"", "A", false}}) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.wanted);
    EXPECT_EQ(same_name(c.stored, c.wanted), c.same);
  }
}

TEST(NearestName, AtMostTwoCharactersOffAndFewerThanTyped) {
  const std::vector<std::string> names = {"TOLLAND", "MARSDEN", "Corsa", "AC"};
  struct Case {
    const char* typed;
    const char* near;
  };
  for (const Case& c : {Case{"toland", "TOLLAND"}, Case{"MARSDON", "MARSDEN"}, Case{"Corsaa", "Corsa"},
                        Case{"AX", "AC"}, Case{"X", ""}, Case{"TOLLANDXYZ", ""}, Case{"QQQQQQ", ""}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(nearest_name(names, c.typed), c.near);
  }
}

}  // namespace pricedesk::test
