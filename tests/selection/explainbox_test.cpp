// The options screen's ? box, headless: a repair that drops a status the
// dealer forced rebuilds the build from its steps without that one, and
// leaves the build's log as the steps a replay takes again.
#include <string>
#include <vector>

#include "output/screen_fixture.h"
#include "platform/keyboard.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "selection/explainbox.h"
#include "selection/optionscreen.h"
#include "support/loadmodel.h"

namespace pricedesk {
namespace {

using test::text_at;

class ExplainBoxTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("rules/repairs.sty");
    ASSERT_TRUE(test::load_screen_model("repairs.sty"));
    *book.base2 = *book.base;
    start_build_log();
  }
  void run(std::initializer_list<int> codes) {
    test::push_each_after_flush(keys_, codes);
    bigbuf& b = *book.base;
    b.selstyxr = 0;
    b.options[0].stat = b.options[0].orgstat = 'S';
    EXPECT_THROW(procoptions(0), KeysExhausted);
  }
  static char stat_of(const char* code) { return book.base->options[test::record_index(code)].stat; }
};

TEST_F(ExplainBoxTest, ARepairThatDropsAForcedStatusRebuildsTheBuild) {
  // TINT1 (row 13) forced excluded; ROOF (row 12) then refused, as its
  // tint class has no member; ? offers TINT2 first (one change), then
  // dropping the forced TINT1 (two); the second is taken.
  run({key::Down, key::Down, key::Down, key::AltE, key::Up, key::Ins, key::Esc, kExplainKey, key::Down,
       key::Enter});
  EXPECT_EQ(stat_of("ROOF"), 'S');
  EXPECT_EQ(stat_of("TINT1"), 'S');
  std::string kinds;
  for (const BuildAction& a : buildlog.actions) kinds += std::string(1, a.kind) + a.code[0] + a.code[4] + " ";
  EXPECT_EQ(kinds, "AR  AT1 AR  ");
  EXPECT_TRUE(buildlog.unsaved);
  // 20000 + 500 shipping + TINT1 200 + ROOF 1200.
  EXPECT_NE(text_at(6, 1, 78).find("21900"), std::string::npos) << text_at(6, 1, 78);
}

TEST_F(ExplainBoxTest, TheBoxNamesTheReasonAndEscLeavesTheBuild) {
  run({key::Down, key::Down, key::Down, key::AltE, key::Up, kExplainKey});
  EXPECT_EQ(text_at(10, 4, 70).substr(0, 24), "ROOF (#5): Power roof   ");
  EXPECT_EQ(text_at(11, 4, 72).find("optional (status 'O' of its line in the data); selecting it needs one of"), 0u)
      << text_at(11, 4, 72);
  EXPECT_EQ(text_at(16, 4, 40), "It can be had with one of these changes:");
  EXPECT_EQ(text_at(17, 4, 28), "1. select TINT2, then ROOF  ");
  EXPECT_EQ(text_at(18, 4, 72),
            "2. drop your change by hand to TINT1; select TINT1, then ROOF           ");
  // 20000 + 500 + TINT2 250 + ROOF 1200; the invoice at 80 %: 16000 + 500
  // + 200 + 960.
  EXPECT_EQ(text_at(21, 4, 51), "After it: invoice 17660 (+1160), list 21950 (+1450)");
}

TEST_F(ExplainBoxTest, NoChangeHereNamesTheStylesThatOfferIt) {
  // SUN is not available on the coupe (style relation E); Alt-L lists it,
  // the last of the sixteen options.
  std::vector<int> codes{key::AltL};
  codes.insert(codes.end(), 15, key::Down);
  codes.push_back(kExplainKey);
  for (int k : codes) test::push_each_after_flush(keys_, {k});
  run({});
  EXPECT_EQ(text_at(10, 4, 11), "SUN (#18): ");
  EXPECT_EQ(text_at(16, 4, 33), "No change in this style gives it.");
  EXPECT_EQ(text_at(17, 4, 28), "Styles that offer it: ST2.  ");
}

}  // namespace
}  // namespace pricedesk
