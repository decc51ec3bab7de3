// What a notice sink of its own gets from the rules and the readers: the
// structured event, with nothing drawn and no key waited for (the scripted
// keyboard is empty and would throw).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/makefile.h"
#include "catalogue/state.h"
#include "pricebook/pricebook.h"
#include "selection/optionrules.h"
#include "shell/notices.h"
#include "shell/state.h"
#include "support/harness.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

// Installs the fixture itself as the notice sink, sets off an option rule or a file reader, and
// compares the events that arrive with the expected fields. Each event is copied into a record of
// its own and appended to one list, which the tests read only after the call that raised it has
// returned. The list runs on through a whole test, so a test with several rounds empties it before
// the next one.
struct Taken {
  NoticeKind kind;
  std::string text, file;
  long pos;
  int16_t record, required;
  std::string code, required_code;
  char required_class;
  std::vector<long> figures;
};

class NoticeEvents : public ProgramTest, public NoticeSink {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    set_notice_sink(this);
  }
  // The initialiser is positional, so its order must follow the fields of the record. A null first
  // line becomes an empty text, because a std::string must not be built from a null pointer.
  void take(const Notice& n) override {
    taken.push_back({n.kind, n.line1 ? n.line1 : "", n.file, n.pos, n.record, n.required, n.code,
                     n.required_code, n.required_class, n.figures});
  }
  std::vector<Taken> taken;
};

// The two cases are the two forms of a requirement. A named option arrives with its index and
// code: index 1 reads as "#2" in the text. A class arrives as its letter, with index -1 and an
// empty code.
TEST_F(NoticeEvents, RequirementFailureNamesTheOptionAndWhatItNeeds) {
  struct Case {
    const char* option;
    const char* text;
    int16_t required;
    const char* required_code;
    char required_class;
  } cases[] = {
      {"NEED", "Option #2 is required.", 1, "RA", 0},
      {"CLN", "At lest one option in class 'n' is required.", -1, "", 'n'},
  };
  copy_fixture("rules/require.sty");
  ASSERT_TRUE(load_style_file("require.sty"));
  choose_style(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    taken.clear();
    const int16_t xr = record_index(c.option);
    optsel(*book.base, 'A', xr);
    ASSERT_EQ(taken.size(), 1u);
    const Taken& t = taken[0];
    EXPECT_EQ(t.kind, NoticeKind::RequirementFailed);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.record, xr);
    EXPECT_EQ(t.code, c.option);
    EXPECT_EQ(t.required, c.required);
    EXPECT_EQ(t.required_code, c.required_code);
    EXPECT_EQ(t.required_class, c.required_class);
    EXPECT_EQ(book.base->options[xr].stat, 'O') << "refused";
  }
}

TEST_F(NoticeEvents, ReadersSayWhereAndGiveTheirFigures) {
  const std::string style = ">S\nS1;100;200;Sedan;\n>O\nAC;O;1;2;Air;\nAC;O;1;2;Again;\n";
  write_file("model.sty", style);
  switches.debug = 1;
  ASSERT_TRUE(load_style_file("model.sty"));
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].kind, NoticeKind::DataProblem);
  EXPECT_EQ(taken[0].text, "AC is defined more than once.");
  EXPECT_EQ(taken[0].file, "model.sty");
  // The position is the byte offset of the offending line's start, here 38. The record is 2
  // because the style is 0 and the first AC is 1.
  EXPECT_EQ(taken[0].pos, static_cast<long>(style.find("AC;O;1;2;Again")));
  EXPECT_EQ(taken[0].record, 2);
  EXPECT_EQ(taken[0].code, "AC");
  EXPECT_EQ(taken[1].kind, NoticeKind::LoadFigures);
  EXPECT_EQ(taken[1].figures, (std::vector<long>{3, 254, 0, kMaxRelations, 0, kMaxPriceChanges,
                                                 book.stringxr, kTextAreaSize}));

  taken.clear();
  std::snprintf(catalogue.makefile, sizeof catalogue.makefile, "none.93");
  EXPECT_EQ(makeinit(book, catalogue, config), 0);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, NoticeKind::FileUnreadable);
  EXPECT_EQ(taken[0].text, "IO error on make file.");
  EXPECT_EQ(taken[0].file, "none.93b") << "the last name tried";
}

}  // namespace
}  // namespace pricedesk::test
