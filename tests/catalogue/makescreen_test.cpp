// The make-file menu and the make and model screen, on lists set up by
// hand (the make file reader has tests of its own).
#include "catalogue/makescreen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_scenario.h"
#include "catalogue/state.h"
#include "platform/mouse.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/startup.h"

namespace pricedesk::test {
namespace {

// Code page 437 double-line box characters. They lie above 127, so they are held and compared as
// unsigned char.
constexpr unsigned char kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188,
                        kVertical = 186, kHorizontal = 205;

// The lists are filled by hand, so add_make has to keep the layout the screen code relies on: each
// make's models in one unbroken run of catalogue.models, from modxr for modcnt entries. Screens
// are checked either live, with text_at and attr_at, or as recorded at a key wait, with
// last_shown.
class MakeScreen : public CatalogueScenario {
 protected:
  void SetUp() override {
    CatalogueScenario::SetUp();
    read_colour_scheme();  // distinct attributes: 07 back, 17 box, 47 lines
  }

  // Appends one make and its models; call it before draw_screen, which sizes the box by the number
  // of makes. In three_makes modxr comes out as 0, 3 and 3, because the empty make does not move
  // next_model_ on.
  void add_make(const char* name, std::vector<std::pair<const char*, int>> models) {
    makeinfo& m = catalogue.makelist[catalogue.makecnt++];
    std::snprintf(m.make, sizeof m.make, "%s", name);
    m.modxr = next_model_;
    m.modcnt = static_cast<int16_t>(models.size());
    for (auto& [model, kprice] : models) {
      modellist& e = catalogue.models[next_model_++];
      std::snprintf(e.model, sizeof e.model, "%s", model);
      e.kprice = static_cast<int8_t>(kprice);
    }
  }
  void three_makes() {
    add_make("Avalon", {{"Sedan 4dr", 15}, {"Coupe 2dr", 13}, {"Roadster", 22}});
    add_make("Empty Make", {});
    add_make("Brightline", {{"Wagon 5dr", 17}, {"Van 3dr", 19}});
  }
  void make_file_entries(int n) {
    const char* titles[] = {"Domestic Cars", "Import Cars", "Trucks"};
    const char* names[] = {"domestic", "import", "trucks"};
    for (int i = 0; i < n; ++i) {
      std::snprintf(config.makelst[i].title, sizeof config.makelst[i].title, "%s", titles[i]);
      std::snprintf(config.makelst[i].filename, sizeof config.makelst[i].filename, "%s", names[i]);
    }
    config.makefilecnt = static_cast<int16_t>(n);
  }
  // The make screen as the pricing driver draws it.
  void draw_screen() {
    bldmakescr();
    dispmake();
    hilitemake();
  }
  // The screen as it stood at the latest key wait; the test must have caused one. The reference
  // points into recorder_.screens, so a further wait may leave it dangling.
  const ShownScreen& last_shown() {
    EXPECT_FALSE(recorder_.screens.empty());
    return recorder_.screens.back();
  }
  // A double-line frame with these corners is on the screen.
  static void expect_frame(int top, int left, int bottom, int right) {
    EXPECT_EQ(char_at(top, left), kTopLeft);
    EXPECT_EQ(char_at(top, right), kTopRight);
    EXPECT_EQ(char_at(bottom, left), kBottomLeft);
    EXPECT_EQ(char_at(bottom, right), kBottomRight);
  }
  uint8_t highlight() const { return revatr(static_cast<uint8_t>(colours.selectatr)); }

  int16_t next_model_ = 0;
};

// ---- make-file menu -------------------------------------------------------

TEST_F(MakeScreen, MakeFileMenuWithThreeEntriesSpansRowsNineToThirteen) {
  make_file_entries(3);
  keys({key::Esc});
  EXPECT_EQ(detmake(), -1);
  // The menu is read from the recording made while it waited for Esc. Three entries fill rows 10
  // to 12, with the help text set into the bottom edge in row 13.
  const ShownScreen& s = last_shown();
  expect_frame(9, 25, 13, 55);
  EXPECT_EQ(s.rows[10].substr(27, 13), "Domestic Cars");
  EXPECT_EQ(s.rows[11].substr(27, 11), "Import Cars");
  EXPECT_EQ(s.rows[12].substr(27, 6), "Trucks");
  EXPECT_EQ(s.rows[13].substr(27, 26), "Up/Down=move  ENTER=choice");
  EXPECT_EQ(s.attrs[13][27], colours.selectboxatr);
  EXPECT_EQ(s.attrs[10][27], highlight());
  EXPECT_EQ(s.attrs[11][27], colours.selectatr);
  EXPECT_EQ(s.attrs[11][54], colours.selectatr);  // inside filled to column 54
  EXPECT_EQ(s.rows[8], std::string(80, ' '));      // the rest of the screen blank
  EXPECT_EQ(s.attrs[8][0], colours.backatr);
}

// opt_after is catalogue.detmake_opt, the entry the menu reopens on. It follows the highlight even
// when the result is -1: Down then Esc gives -1 and 1.
struct MenuCase {
  const char* name;
  std::vector<int> keys;
  int16_t result;
  int16_t opt_after;
  const char* makefile;  // "" when the menu was left with Esc
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MenuCase; it makes failures show the case name.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MakeFileMenuKeys : public MakeScreen, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MakeFileMenuKeys, MovesWithoutWrappingAndBuildsTheName) {
  const MenuCase& c = GetParam();
  make_file_entries(3);
  for (int k : c.keys) keys({k});
  EXPECT_EQ(detmake(), c.result);
  EXPECT_EQ(catalogue.detmake_opt, c.opt_after);
  EXPECT_STREQ(catalogue.makefile, c.makefile);
  if (c.result >= 0) {
    EXPECT_EQ(catalogue.mmmsgnum, c.result);
  }
  EXPECT_EQ(keys_left(), 0u);
}

// The highlight stops at both ends: three Downs from entry 0 go 1, 2, 2, and Enter then builds
// "trucks" plus the year ".93". The case names become test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, MakeFileMenuKeys,
    ::testing::Values(MenuCase{"UpOnFirstDoesNothing", {key::Up, key::Enter}, 0, 0, "domestic.93"},
                      MenuCase{"DownStopsAtLast", {key::Down, key::Down, key::Down, key::Enter}, 2, 2,
                               "trucks.93"},
                      MenuCase{"SecondEntry", {key::Down, key::Enter}, 1, 1, "import.93"},
                      MenuCase{"OtherKeysIgnored", {'x', key::Right, key::Enter}, 0, 0, "domestic.93"},
                      MenuCase{"EscLeaves", {key::Down, key::Esc}, -1, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeScreen, MakeFileMenuEscKeepsTheNameAndMessageOfTheLastChoice) {
  make_file_entries(3);
  keys({key::Down, key::Enter});
  ASSERT_EQ(detmake(), 1);
  keys({key::Esc});
  EXPECT_EQ(detmake(), -1);
  EXPECT_STREQ(catalogue.makefile, "import.93");
  EXPECT_EQ(catalogue.mmmsgnum, 1);
  // and it reopens on the entry chosen last
  EXPECT_EQ(last_shown().attrs[11][27], highlight());
}

TEST_F(MakeScreen, WithOneMakeFileOrNoneNoMenuIsShown) {
  for (int n : {1, 0}) {
    SCOPED_TRACE(n);
    // Clears the entry left by the first pass, so that with none the name is the bare year, ".93".
    config = Config{};
    make_file_entries(n);
    catalogue.detmake_opt = 2;
    screen_reset();
    EXPECT_EQ(detmake(), 0);
    EXPECT_EQ(catalogue.detmake_opt, 0);
    EXPECT_STREQ(catalogue.makefile, n ? "domestic.93" : ".93");
    EXPECT_EQ(row_text(10), std::string(80, ' '));
    EXPECT_TRUE(recorder_.screens.empty());  // no key was waited for
  }
}

TEST_F(MakeScreen, MakeFileNameUsesTheYearInForce) {
  make_file_entries(1);
  std::strcpy(config.autoyear, ".94");
  detmake();
  EXPECT_STREQ(catalogue.makefile, "domestic.94");
}

TEST_F(MakeScreen, MakeFileNameThatDoesNotFitIsNotCut) {
  make_file_entries(1);
  // 27 characters and ".93" need 31 bytes; 26 and ".93" fit exactly.
  std::strcpy(config.makelst[0].filename, "abcdefghijklmnopqrstuvwxyz1");
  detmake();
  EXPECT_STREQ(catalogue.makefile, "");
  std::strcpy(config.makelst[0].filename, "abcdefghijklmnopqrstuvwxyz");
  detmake();
  EXPECT_STREQ(catalogue.makefile, "abcdefghijklmnopqrstuvwxyz.93");
}

// ---- screen frame and boxes ----------------------------------------------

TEST_F(MakeScreen, FrameShowsTitleHelpAndTheMessageOfTheMakeFile) {
  std::strcpy(config.mmmsg[0].mmsg, "Domestic prices effective October 1, 1992\n");
  catalogue.mmmsgnum = 0;
  bldmakescr();
  // The title's year is built from config.autoyear, ".93" giving 1993.
  EXPECT_EQ(text_at(0, 25, 27), "SELECT MAKE AND MODEL  1993");
  EXPECT_EQ(text_at(24, 10, 56), "UP/Down=Select    ENTER=choice    Esc/Left=previous menu");
  expect_frame(0, 0, 24, 79);
  // 42 characters as stored, newline included: column 40 - 21
  EXPECT_EQ(text_at(2, 19, 41), "Domestic prices effective October 1, 1992");
  EXPECT_EQ(text_at(15, 1, 10), "          ");
  EXPECT_EQ(attr_at(12, 40), colours.backatr);
}

TEST_F(MakeScreen, FrameWithoutAMessageOrWithAnEntryBeyondTheMessages) {
  for (int16_t msg : {int16_t{1}, int16_t{4}}) {
    catalogue.mmmsgnum = msg;
    bldmakescr();
    EXPECT_EQ(text_at(2, 1, 78), std::string(78, ' ')) << msg;
  }
}

TEST_F(MakeScreen, FrameShowsTheNoPriceNoteForTheAlternativeMakeFile) {
  catalogue.nofile = 1;
  bldmakescr();
  EXPECT_EQ(text_at(15, 1, 52), "No Price data for these Auto on this disk/directory.");
}

TEST_F(MakeScreen, MakeBoxIsCentredAndTheFirstMakeHighlighted) {
  three_makes();
  draw_screen();
  // three makes: first = (26 - 3) / 2 = 11, frame rows 10 and 14
  EXPECT_EQ(catalogue.mktop, 11);
  expect_frame(10, 10, 14, 30);
  EXPECT_EQ(text_at(10, 18, 4), "MAKE");
  EXPECT_EQ(text_at(11, 12, 6), "Avalon");
  EXPECT_EQ(text_at(13, 12, 10), "Brightline");
  EXPECT_EQ(attr_at(11, 12), highlight());
  EXPECT_EQ(attr_at(12, 12), colours.selectatr);
  EXPECT_EQ(attr_at(12, 29), colours.selectatr);
}

TEST_F(MakeScreen, ModelBoxListsTheModelsOfTheHighlightedMake) {
  three_makes();
  draw_screen();
  EXPECT_EQ(dispmodel(), 3);
  // three models: modtop = 11, frame rows 10 and 14, columns 45 and 70
  EXPECT_EQ(catalogue.modtop, 11);
  EXPECT_EQ(catalogue.modelxr, 0);
  expect_frame(10, 45, 14, 70);
  EXPECT_EQ(text_at(10, 53, 5), "MODEL");
  // A line fills the 24 columns 46 to 69: 19 for the name, a space, 3 for the price and the K.
  EXPECT_EQ(text_at(11, 46, 24), "Sedan 4dr            15K");
  EXPECT_EQ(text_at(13, 46, 24), "Roadster             22K");
  EXPECT_EQ(attr_at(13, 46), colours.selectatr);
  EXPECT_EQ(attr_at(10, 53), colours.selectboxatr);
}

TEST_F(MakeScreen, AMakeWithoutModelsShowsNoModels) {
  three_makes();
  draw_screen();
  // Brightline is shown first so that the next dispmodel has a box to wipe. Its two models start
  // at row (26 - 2) / 2 = 12, which puts its top edge in row 11, checked below.
  catalogue.makexr = 2;
  dispmodel();
  catalogue.makexr = 1;
  EXPECT_EQ(dispmodel(), 0);
  EXPECT_EQ(text_at(12, 50, 9), "NO MODELS");
  EXPECT_EQ(text_at(13, 49, 10), "AVAILABLEL");
  expect_frame(10, 45, 15, 70);
  EXPECT_EQ(attr_at(10, 45), colours.selectatr);
  EXPECT_EQ(attr_at(12, 50), colours.selectboxatr);
  EXPECT_EQ(text_at(11, 46, 10), "          ");  // Brightline's box is gone
}

TEST_F(MakeScreen, MakeFileWithoutMakesDrawsNothingOverTheFrame) {
  draw_screen();
  // With no makes, first = (26 - 0) / 2 = 13, so the edges are rows 12 and 13 with no line between
  // them. A make name drawn all the same would overwrite the bottom edge, which the next check
  // rules out.
  expect_frame(12, 10, 13, 30);
  EXPECT_EQ(char_at(13, 12), kHorizontal);
  // Down and Up have nothing to wrap around in an empty list, so makexr must stay 0; Enter still
  // returns 13.
  keys({key::Down, Flush, key::Up, Flush, key::Enter});
  EXPECT_EQ(selmake(), 13);
  EXPECT_EQ(catalogue.makexr, 0);
  EXPECT_EQ(dispmodel(), 0);
}

// ---- make list keys -------------------------------------------------------

struct MoveCase {
  const char* name;
  int16_t from;
  std::vector<int> keys;
  int16_t to;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MakeListKeys : public MakeScreen, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MakeListKeys, WrapsAroundAndPreviewsTheModels) {
  const MoveCase& c = GetParam();
  three_makes();
  draw_screen();
  // draw_screen has highlighted make 0. Its line is redrawn plain before makexr changes, or two
  // rows would be highlighted when the case starts elsewhere.
  chgchoice('N', static_cast<int16_t>(catalogue.mktop), 12, catalogue.makelist[0].make);
  catalogue.makexr = c.from;
  hilitemake();
  // Flush after each key holds the next one back until the loop has caught up; keys already
  // waiting would be thrown away, as the held-down key test shows.
  for (int k : c.keys) keys({k, Flush});
  keys({key::Enter});
  EXPECT_EQ(selmake(), 13);
  EXPECT_EQ(catalogue.makexr, c.to);
  for (int16_t i = 0; i < 3; ++i)
    EXPECT_EQ(attr_at(catalogue.mktop + i, 12), i == c.to ? highlight() : colours.selectatr) << i;
  EXPECT_EQ(text_at(24, 10, 56), "UP/Down=Select ENTER/Right=choice Esc/BkSp=previous menu");
  // the model box that was shown last belongs to the make highlighted
  const ShownScreen& s = last_shown();
  std::string first_model = c.to == 1 ? "NO MODELS" : catalogue.models[catalogue.makelist[c.to].modxr].model;
  EXPECT_NE(s.rows[c.to == 1 ? 12 : catalogue.modtop].find(first_model), std::string::npos);
}

// Moves wrap: the wheel takes three steps, 1 to 2 to 0 to 1. A click picks row minus 11, so row 13
// is make 2, and only moves the highlight; the test's Enter makes the choice.
INSTANTIATE_TEST_SUITE_P(Keys, MakeListKeys,
                         ::testing::Values(MoveCase{"UpOnFirstGoesToLast", 0, {key::Up}, 2},
                                           MoveCase{"DownOnLastGoesToFirst", 2, {key::Down}, 0},
                                           MoveCase{"DownOnce", 0, {key::Down}, 1},
                                           MoveCase{"DownTwiceUpOnce", 0, {key::Down, key::Down, key::Up}, 1},
                                           MoveCase{"OtherKeysIgnored", 0, {'a', key::PgDn}, 0},
                                           MoveCase{"LetterGoesToTheMakeStartingWithIt", 0, {'b'}, 2},
                                           MoveCase{"LetterInEitherCase", 0, {'E'}, 1},
                                           // the make box's rows are 11 to 13, its inside columns 11 to 29
                                           MoveCase{"ClickHighlights", 0, {mouse::code(mouse::Action::Click, 13, 20)}, 2},
                                           MoveCase{"ClickOutsideDoesNothing", 0, {mouse::code(mouse::Action::Click, 13, 40)}, 0},
                                           MoveCase{"WheelMovesThreeAndWraps", 1, {mouse::code(mouse::Action::WheelDown, 5, 5)}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeScreen, MakeListLeavesWithTheKeysOfTheHelpLine) {
  three_makes();
  draw_screen();
  // The results are the codes of Enter and Esc: Right and a double click count as 13, Backspace as
  // 27.
  const std::pair<int, int16_t> cases[] = {{key::Enter, 13},
                                           {key::Right, 13},
                                           {key::Esc, 27},
                                           {key::Backspace, 27},
                                           {mouse::code(mouse::Action::DoubleClick, 12, 15), 13}};
  for (auto [k, result] : cases) {
    keys({k});
    EXPECT_EQ(selmake(), result) << k;
  }
}

TEST_F(MakeScreen, HeldDownKeyMovesOneMakePerPassAndThePreviewWaits) {
  three_makes();
  draw_screen();
  // The first Down moves from 0 to 1; the two waiting behind it are discarded, as three moves
  // would have wrapped back to 0.
  keys({key::Down, key::Down, key::Down, Flush, key::Enter});
  EXPECT_EQ(selmake(), 13);
  EXPECT_EQ(catalogue.makexr, 1);
  // No preview while keys were pending; the empty make's box once they stopped.
  ASSERT_GE(recorder_.screens.size(), 2u);
  // Leaves out the last screen, the one that shows the preview. Avalon's first model would appear
  // in row 11, the NO MODELS text in row 12.
  for (size_t i = 0; i + 1 < recorder_.screens.size(); ++i) {
    EXPECT_EQ(recorder_.screens[i].rows[11].substr(46, 9), "         ") << i;
    EXPECT_EQ(recorder_.screens[i].rows[12].substr(50, 9), "         ") << i;
  }
  EXPECT_EQ(last_shown().rows[12].substr(50, 9), "NO MODELS");
}

// ---- model list keys -----------------------------------------------------

class ModelListKeys : public MakeScreen, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ModelListKeys, WrapsAroundWithinTheMake) {
  const MoveCase& c = GetParam();
  three_makes();
  draw_screen();
  // selmodel works on the box dispmodel has drawn and starts from the modelxr it set, so this call
  // comes first.
  ASSERT_EQ(dispmodel(), 3);
  // No Flush here: unlike the make list, the model list acts on each queued key, so three Downs
  // count as three.
  for (int k : c.keys) keys({k});
  keys({key::Esc});
  EXPECT_EQ(selmodel(), 27);
  EXPECT_EQ(catalogue.ln, c.to);
  // modelxr indexes the whole model list, so it equals the place within the make only because make
  // 0 starts at entry 0.
  EXPECT_EQ(catalogue.modelxr, c.to);
  const ShownScreen& s = last_shown();  // waiting for Esc
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(s.attrs[11 + i][46], i == c.to ? highlight() : colours.selectatr) << i;
  EXPECT_EQ(attr_at(11 + c.to, 46), colours.selectatr);  // Esc leaves it plain
}

// Three Downs go 1, 2 and back to 0. The letter search wraps too: 'c' finds Coupe 2dr, then 's'
// finds Sedan 4dr above it. Right is ignored here, although it makes the choice in the make list.
INSTANTIATE_TEST_SUITE_P(Keys, ModelListKeys,
                         ::testing::Values(MoveCase{"UpOnFirstGoesToLast", 0, {key::Up}, 2},
                                           MoveCase{"DownOnLastGoesToFirst", 0,
                                                    {key::Down, key::Down, key::Down}, 0},
                                           MoveCase{"DownOnce", 0, {key::Down}, 1},
                                           MoveCase{"OtherKeysIgnored", 0, {key::Right, 'x'}, 0},
                                           MoveCase{"LetterGoesToTheModelStartingWithIt", 0, {'r'}, 2},
                                           MoveCase{"LetterAgainGoesToTheNextOne", 0, {'c', 's'}, 0},
                                           // the model lines are rows 11 to 13, columns 46 to 69
                                           MoveCase{"ClickHighlights", 0, {mouse::code(mouse::Action::Click, 12, 69)}, 1},
                                           MoveCase{"ClickOnTheFrameDoesNothing", 0, {mouse::code(mouse::Action::Click, 12, 70)}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeScreen, ModelListOfTheSecondMakeCountsFromItsFirstModel) {
  three_makes();
  catalogue.makexr = 2;
  draw_screen();
  ASSERT_EQ(dispmodel(), 2);
  // Up from the first of Brightline's two models wraps to the second, entry 3 + 1 = 4, and not
  // into Avalon's models; Left leaves like Esc.
  keys({key::Up, key::Left});
  EXPECT_EQ(selmodel(), 27);
  EXPECT_EQ(catalogue.modelxr, 4);  // Van 3dr
  EXPECT_EQ(catalogue.ln, 1);
}

TEST_F(MakeScreen, PlusAndMinusChangeTheModelYear) {
  three_makes();
  draw_screen();
  dispmodel();
  keys({'+', key::Backspace});
  selmodel();
  EXPECT_STREQ(config.autoyear, ".94");
  EXPECT_EQ(text_at(0, 25, 27), "SELECT MAKE AND MODEL  1994");
  EXPECT_EQ(attr_at(0, 25), colours.selectatr);
  // Counts on from the .94 left by the first call: 93, then 92.
  keys({'-', '-', key::Esc});
  selmodel();
  EXPECT_STREQ(config.autoyear, ".92");
  EXPECT_EQ(text_at(0, 25, 27), "SELECT MAKE AND MODEL  1992");
}

// ---- more models than the box holds ---------------------------------------

class BigMake : public MakeScreen {
 protected:
  void SetUp() override {
    MakeScreen::SetUp();
    for (int i = 0; i < 30; ++i) names_.push_back("Model " + std::to_string(i + 1));
    std::vector<std::pair<const char*, int>> models;
    // The pointers refer to strings inside names_, which must not grow until add_make has copied
    // the names.
    for (auto& n : names_) models.push_back({n.c_str(), 10});
    add_make("Bigline", models);
    draw_screen();
  }
  // Nothing but the box may stand in columns 45 to 70, and its frame stays.
  void expect_box_intact(const ShownScreen& s) {
    for (int r = 1; r <= 23; ++r) {
      EXPECT_EQ(static_cast<unsigned char>(s.rows[r][45]), kVertical) << r;
      EXPECT_EQ(static_cast<unsigned char>(s.rows[r][70]), kVertical) << r;
    }
  }
  std::vector<std::string> names_;
};

TEST_F(BigMake, ShowsTheFirstTwentyThreeInTheLargestBox) {
  // The count is of all the make's models, though only 23 are drawn: (26 - 23) / 2 = 1 puts them
  // in rows 1 to 23.
  EXPECT_EQ(dispmodel(), 30);
  EXPECT_EQ(catalogue.modtop, 1);
  expect_frame(0, 45, 24, 70);
  EXPECT_EQ(text_at(1, 46, 8), "Model 1 ");
  EXPECT_EQ(text_at(23, 46, 8), "Model 23");
}

TEST_F(BigMake, TheHighlightPagesThroughTheModelsWithinTheBox) {
  dispmodel();
  for (int i = 0; i < 24; ++i) keys({key::Down});  // to model 25
  keys({key::Esc});
  selmodel();
  EXPECT_EQ(catalogue.modelxr, 24);
  const ShownScreen& s = last_shown();
  EXPECT_EQ(s.rows[1].substr(46, 8), "Model 24");
  EXPECT_EQ(s.rows[2].substr(46, 8), "Model 25");
  EXPECT_EQ(s.attrs[2][46], highlight());
  EXPECT_EQ(s.rows[7].substr(46, 8), "Model 30");
  EXPECT_EQ(s.rows[8].substr(46, 24), std::string(24, ' '));
  EXPECT_EQ(s.attrs[8][46], colours.selectatr);
  expect_box_intact(s);
}

TEST_F(BigMake, UpOnTheFirstModelShowsTheLastPage) {
  dispmodel();
  // Up wraps from entry 0 to 29, at row 1 + 29 - 23 = 7 of the last page; Down wraps back to the
  // first page.
  keys({key::Up, key::Down, key::Esc});
  selmodel();
  EXPECT_EQ(catalogue.modelxr, 0);
  // One screen is recorded per key wait: the last waited for Esc, the one before it for Down.
  const ShownScreen& on_last = recorder_.screens[recorder_.screens.size() - 2];
  EXPECT_EQ(on_last.rows[7].substr(46, 8), "Model 30");
  EXPECT_EQ(on_last.attrs[7][46], highlight());
  const ShownScreen& back = last_shown();
  EXPECT_EQ(back.rows[1].substr(46, 8), "Model 1 ");
  EXPECT_EQ(back.attrs[1][46], highlight());
  expect_box_intact(back);
}

TEST_F(MakeScreen, ModelLinesNeverRunOverTheFrame) {
  // The widest cases are names of 19 characters with 115K and with -100, whose fourth character
  // takes the place of the K; each line still ends in column 69.
  add_make("Luxe", {{"Limousine Long Body", 115}, {"Grand Touring Coupe", -100}, {"Town Car", 9}});
  draw_screen();
  dispmodel();
  EXPECT_EQ(text_at(11, 46, 24), "Limousine Long Body 115K");
  EXPECT_EQ(text_at(12, 46, 24), "Grand Touring Coupe -100");
  EXPECT_EQ(text_at(13, 46, 24), "Town Car              9K");
  for (int r = 11; r <= 13; ++r) EXPECT_EQ(char_at(r, 70), kVertical) << r;
  // chgmodchoice redraws a single line by itself, so it must keep off the frame as well.
  chgmodchoice('R', 12, 46, 1);
  EXPECT_EQ(char_at(12, 70), kVertical);
}

}  // namespace
}  // namespace pricedesk::test
