// The diagnostic dump: every record with its relations (Ctrl-F8) or its
// price changes (Ctrl-F9), asked for from the style list.
#include <string>

#include "output/dump.h"
#include "output/screen_fixture.h"
#include "selection/stylelist.h"
#include "shell/state.h"

namespace pricedesk {
namespace {


class DumpTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("screens/sedan.sty");
    ASSERT_TRUE(test::load_screen_model("sedan.sty"));
    switches.debug = 1;  // after loading: the load report would wait for a key
    displaystyle(0);
  }
};

TEST_F(DumpTest, EachKeyPrintsItsDumpFromTheStyleList) {
  struct Case {
    int key;
    const char* expected;
  } cases[] = {{key::CtrlF8, "sedan_dump_relations.txt"}, {key::CtrlF9, "sedan_dump_pricechanges.txt"}};
  for (const Case& c : cases) {
    clear_printed();
    keys({c.key, key::Esc});
    EXPECT_EQ(selectstyle(), 0);
    EXPECT_EQ(printed(), test::with_crlf(test::screens_fixture_text(c.expected))) << c.expected;
  }
}

TEST_F(DumpTest, TwoDumpsInARowBothReachThePrinter) {
  keys({key::CtrlF8, key::CtrlF9, key::Esc});
  selectstyle();
  EXPECT_EQ(printed(), test::with_crlf(test::screens_fixture_text("sedan_dump_relations.txt") +
                                 test::screens_fixture_text("sedan_dump_pricechanges.txt")));
}

TEST_F(DumpTest, NothingWithoutTheDebugSwitch) {
  switches.debug = 0;
  keys({key::CtrlF8, key::CtrlF9, key::Esc});
  EXPECT_EQ(selectstyle(), 0);
  EXPECT_EQ(printed(), "");
}

TEST_F(DumpTest, NoPrinterWritesAndSaysNothing) {
  printer_unavailable();
  std::string before = test::screen_dump();
  dbugprint(key::CtrlF8);
  dbugprint(key::CtrlF9);
  EXPECT_EQ(test::screen_dump(), before);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(printed(), "");
}

}  // namespace
}  // namespace pricedesk
