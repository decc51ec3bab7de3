// Whole pricing runs, from "Price Auto" to the end of the run, on the
// fixture catalogue.
#include "catalogue/pricedriver.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_scenario.h"
#include "catalogue/state.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"

namespace pricedesk::test {
namespace {

class PricingRun : public CatalogueScenario {
 protected:
  void SetUp() override {
    CatalogueScenario::SetUp();
    use_catalogue();
  }
  void expect_released() {
    EXPECT_EQ(catalogue.makesfp, nullptr);
    EXPECT_EQ(book.base, nullptr);
    EXPECT_EQ(book.base2, nullptr);
    EXPECT_EQ(book.stringpt, nullptr);
    EXPECT_EQ(book.univdata, nullptr);
    EXPECT_EQ(book.univdataflg, 0);
  }
  // Visits of the make-file menu with n entries (a visit may wait for
  // several keys).
  int menus_shown(int n) const {
    int count = 0;
    bool in_menu = false;
    int help_row = 10 - n / 2 + n + 1;
    for (const ShownScreen& s : recorder_.screens) {
      bool menu = s.rows[help_row].compare(27, 26, "Up/Down=move  ENTER=choice") == 0;
      if (menu && !in_menu) ++count;
      in_menu = menu;
    }
    return count;
  }
  // Keys read on the make and model screen.
  int make_screens_shown() const {
    int count = 0;
    for (const ShownScreen& s : recorder_.screens)
      if (s.rows[0].compare(25, 21, "SELECT MAKE AND MODEL") == 0) ++count;
    return count;
  }
  bool message_shown(const char* text) const { return recorder_.find(23, 3, text) != nullptr; }
  uint8_t highlight() const { return revatr(static_cast<uint8_t>(colours.selectatr)); }
};

TEST_F(PricingRun, WithoutTheUniversalOptionFileTheRunDoesNotStart) {
  std::filesystem::remove("option.93");
  press({' '});
  EXPECT_EQ(price(), -1);
  EXPECT_TRUE(message_shown("IO error on option."));
  EXPECT_EQ(menus_shown(2), 0);
  EXPECT_EQ(keys_left(), 0u);
  expect_released();
}

TEST_F(PricingRun, UniversalTextsAlreadyLoadedAreNotReadAgain) {
  std::filesystem::remove("option.93");
  book.univdataflg = 1;
  press({key::Esc});
  EXPECT_EQ(price(), 0);
  expect_released();
}

struct LeaveCase {
  const char* name;
  int16_t makefiles;  // entries of the configuration kept
  std::vector<int> keys;
  int menus;          // times the make-file menu is shown
  int make_screens;   // keys read on the make and model screen
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingTheRun : public PricingRun, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheRun, ReleasesEverything) {
  const LeaveCase& c = GetParam();
  config.makefilecnt = c.makefiles;
  for (int k : c.keys) press({k});
  EXPECT_EQ(price(), 0);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(menus_shown(2), c.menus);
  EXPECT_EQ(make_screens_shown(), c.make_screens);
  expect_released();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LeavingTheRun,
    ::testing::Values(LeaveCase{"EscOnTheMakeFileMenu", 2, {key::Esc}, 1, 0},
                      LeaveCase{"EscOnTheMakeListReopensTheMenu", 2, {key::Enter, key::Esc, key::Esc}, 2, 1},
                      LeaveCase{"BackspaceOnTheMakeListReopensTheMenu", 2,
                                {key::Down, key::Enter, key::Backspace, key::Esc}, 2, 1},
                      LeaveCase{"OneMakeFileEscEndsAtOnce", 1, {key::Esc}, 0, 1},
                      LeaveCase{"OneMakeFileBackspaceEndsAtOnce", 1, {key::Backspace}, 0, 1},
                      // Enter on the empty make leaves the keys with the make list
                      LeaveCase{"EnterOnAMakeWithoutModels", 1, {key::Down, key::Enter, key::Esc}, 0, 3},
                      LeaveCase{"BackFromTheModelListToTheMakeList", 1,
                                {key::Enter, key::Esc, key::Esc}, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PricingRun, TheFirstMakeOfTheMakeFileIsHighlighted) {
  press({key::Enter, key::Esc, key::Esc});
  price();
  const ShownScreen* s = recorder_.find(11, 12, "Avalon");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->attrs[11][12], highlight());
  EXPECT_EQ(s->rows[13].substr(12, 10), "Brightline");
  EXPECT_EQ(s->rows[2].substr(19, 41), "Domestic prices effective October 1, 1992");
}

TEST_F(PricingRun, TheAlternativeMakeFileShowsTheNoPriceNote) {
  press({key::Down, key::Enter, key::Esc, key::Esc});
  price();
  // The model preview clears columns 45 to 70 and so covers the note's end.
  const ShownScreen* s = recorder_.find(15, 1, "No Price data for these Auto on this disk/di");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rows[12].substr(12, 7), "Kestrel");
  EXPECT_EQ(s->rows[13].substr(12, 6), "Osprey");
  EXPECT_EQ(catalogue.nofile, 1);
  EXPECT_STREQ(catalogue.makefile, "import.93b");
}

TEST_F(PricingRun, PlusOnTheModelListOpensTheNextMakeFileWithTheNewYear) {
  press({key::Enter,             // make-file menu: Domestic Cars
        key::Enter,             // make list: Avalon
        '+', key::Esc,          // model list: 1994, back
        key::Esc,               // make list: back to the menu
        key::Enter,             // Domestic Cars again
        key::Esc, key::Esc});   // make list, menu
  price();
  EXPECT_STREQ(config.autoyear, ".94");
  EXPECT_STREQ(catalogue.makefile, "domestic.94");
  const ShownScreen* s = recorder_.find(12, 12, "Avalon 1994");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rows[0].substr(25, 27), "SELECT MAKE AND MODEL  1994");
  expect_released();
}

TEST_F(PricingRun, AYearWithoutItsFilesGoesBackToTheConfigurationsYear) {
  // "+" on the model list, then a file of 1994 is missing: the message
  // names it, the year is 1993 again and the pricing goes on with it.
  struct Case {
    const char* missing;
    std::vector<int> keys;  // after "+" on the model list
    int runs, menus;
    const char* message;
  } cases[] = {
      // The run is left; the next one goes on to the make-file menu.
      {"option.94", {key::Esc, key::Esc, key::Esc, ' ', key::Esc}, 2, 2,
       "IO error on option.94 file."},
      // Back to the menu in the same run: Domestic Cars shows its 1993 lists.
      {"domestic.94", {key::Esc, key::Esc, key::Enter, ' ', key::Esc, key::Esc}, 1, 3,
       "IO error on domestic.94 file."},
  };
  for (const Case& c : cases) {
    use_catalogue();
    recorder_.screens.clear();
    std::filesystem::remove(c.missing);
    press({key::Enter, key::Enter, '+'});
    for (int k : c.keys) press({k});
    for (int run = 0; run < c.runs; ++run) EXPECT_EQ(price(), 0) << c.missing;
    EXPECT_EQ(keys_left(), 0u) << c.missing;
    const ShownScreen* s = recorder_.find(23, 3, c.message);
    ASSERT_NE(s, nullptr) << c.missing;
    EXPECT_EQ(s->rows[24].substr(3, 22), "The year is 1993 again") << c.missing;
    EXPECT_EQ(std::string(config.autoyear).substr(0, 3), ".93") << c.missing;
    EXPECT_EQ(menus_shown(2), c.menus) << c.missing;
    const ShownScreen& last = recorder_.screens.back();
    if (last.rows[0].compare(25, 21, "SELECT MAKE AND MODEL") == 0) {
      EXPECT_EQ(last.rows[0].substr(25, 27), "SELECT MAKE AND MODEL  1993") << c.missing;
      EXPECT_EQ(last.rows[12].substr(12, 7), "Avalon ") << c.missing;
    }
    expect_released();
  }
}

TEST_F(PricingRun, TheNextRunReadsTheUniversalFileOfTheYearInForce) {
  std::vector<std::string> texts;
  recorder_.on_present = [&] { texts.push_back(book.univpt[12] ? book.univpt[12] : "(none)"); };
  press({key::Enter, key::Enter, '+', key::Esc, key::Esc, key::Esc});
  price();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Tinted Glass");
  texts.clear();
  press({key::Esc});
  price();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts.front(), "Tinted Glass 1994");
}

TEST_F(PricingRun, AMakeFileThatCannotBeOpenedKeepsTheListsShown) {
  use_catalogue("three");
  press({key::Enter, key::Esc,               // Domestic Cars, back to the menu
        key::Down, key::Down, key::Enter,   // Trucks: neither file exists
        ' ',                                // "IO error on make file."
        key::Down, key::Down, key::Enter,  // Brightline
        key::Enter,                         // Wagon 5dr: its data is in the closed file
        ' ', key::Esc, key::Esc, key::Esc});
  price();
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(message_shown("IO error on make file."));
  EXPECT_TRUE(message_shown("NO INFORMATION FOR THIS MODEL"));
  EXPECT_EQ(menus_shown(3), 3);
  EXPECT_STREQ(catalogue.makefile, "trucks.93b");
  expect_released();
}

TEST_F(PricingRun, AfterAModelTheSameMakeAndModelAreHighlighted) {
  press({key::Enter,                              // Domestic Cars
        key::Down, key::Down,      // Brightline
        key::Enter, key::Down,                   // Van 3dr
        key::Enter,                              // its style list
        key::Esc,                                // back to the model list
        key::Esc, key::Esc, key::Esc});
  price();
  EXPECT_EQ(keys_left(), 0u);
  size_t style_list = 0;
  while (style_list < recorder_.screens.size() &&
         recorder_.screens[style_list].rows[0].compare(30, 18, "SELECT MODEL STYLE") != 0)
    ++style_list;
  ASSERT_LT(style_list + 1, recorder_.screens.size());
  const ShownScreen& back = recorder_.screens[style_list + 1];
  // Brightline is the third make (rows 11-13); its two models are on rows 12-13.
  EXPECT_EQ(back.rows[13].substr(12, 10), "Brightline");
  EXPECT_EQ(back.attrs[13][12], highlight());
  EXPECT_EQ(back.attrs[11][12], colours.selectatr);
  EXPECT_EQ(back.rows[13].substr(46, 24), "Van 3dr              19K");
  EXPECT_EQ(back.attrs[13][46], highlight());
  EXPECT_EQ(back.attrs[12][46], colours.selectatr);
  EXPECT_EQ(back.rows[24].substr(10, 56), "UP/Down=Select    ENTER=choice    Esc/Left=previous menu");
}

}  // namespace
}  // namespace pricedesk::test
