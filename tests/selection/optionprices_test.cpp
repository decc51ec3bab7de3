// Option pricing: price changes, totals, destination charges and the
// list-price override, played on small style files with hand-worked figures.
#include <gtest/gtest.h>

#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "selection/rules_steps.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

// prices.sty, options at 80 %, shipping 500:
//   ST1 16000/20000: $ TGT 240/300, & (no conditions) 20000/25000
//   ST2 17600/22000
//   AMP #3 800/1000 & 480/600 if CA and CB     CA #4, CB #5 80/100
//   BAR #6 800/1000 | 560/700 if CB or CA      DOL #7 400/500 $ TGT2 40/50
//   TGT2 #8 320/400   AMP0 #9 & 240/300 (none)  BAR0 #10 | 240/300 (none)
//   TGT #11 800/1000  SELR #12 80/100 s SDOL   SDOL #13 400/500 $ TGT2 48/60
//   STYC #14 800/1000 | 640/800 if ST1   DDOL #15 (d) 720/900 $ TGT2 56/70
//   IST #16 (I) 80/100
constexpr const char* kPricesBase = "OOOOOOOOOOOOdI";
const std::vector<RuleScenario> kPriceScenarios = {
    {"ChosenStyle", "prices.sty", 0,
     {
         {'-', nullptr, nullptr, kPricesBase, "",
          "ST1=16000/20000 AMP=800/1000 BAR=800/1000 AMP0=240/300 BAR0=800/1000 TGT=240/300 "
          "STYC=640/800 TGT2=320/400",
          0, 0, 500, 500, ""},
     }},
    {"OtherStyle", "prices.sty", 1,
     {
         {'-', nullptr, nullptr, kPricesBase, "",
          "ST2=17600/22000 TGT=800/1000 STYC=800/1000 AMP0=240/300", 0, 0, 500, 500, ""},
     }},
    {"AndOrConditions", "prices.sty", 0,
     {
         {'A', "CA", nullptr, "OSOOOOOOOOOOdI", "BAR=4", "AMP=800/1000 BAR=560/700", 80, 100, 500,
          500, ""},
         {'A', "CB", nullptr, "OSSOOOOOOOOOdI", "AMP=4 BAR=5", "AMP=480/600 BAR=560/700", 160, 200,
          500, 500, ""},
         {'D', "CA", nullptr, "OOSOOOOOOOOOdI", "BAR=5", "AMP=800/1000 BAR=560/700", 80, 100, 500,
          500, ""},
         {'A', "AMP", nullptr, "SOSOOOOOOOOOdI", "BAR=5", "AMP=800/1000", 880, 1100, 500, 500, ""},
     }},
    {"ConditionMetByForcedInclusion", "prices.sty", 0,
     {
         {'i', "CA", nullptr, "OiOOOOOOOOOOdI", "CA=999 BAR=4", "BAR=560/700", 0, 0, 500, 500, ""},
         {'A', "CB", nullptr, "OiSOOOOOOOOOdI", "AMP=4 CA=999 BAR=5", "AMP=480/600", 80, 100, 500,
          500, ""},
     }},
    {"SetPriceOfSelectedOption", "prices.sty", 0,
     {
         {'A', "DOL", nullptr, "OOOOSOOOOOOOdI", "TGT2=7", "TGT2=40/50", 400, 500, 500, 500, ""},
         {'A', "TGT2", nullptr, "OOOOSSOOOOOOdI", "TGT2=7", "TGT2=40/50", 440, 550, 500, 500, ""},
         {'D', "DOL", nullptr, "OOOOOSOOOOOOdI", "", "TGT2=320/400", 320, 400, 500, 500, ""},
     }},
    {"SetPriceOnlyFromUserSelection", "prices.sty", 0,
     {
         // SELR comes first, so SDOL is already "s" when its turn comes
         {'A', "SELR", nullptr, "OOOOOOOOOSsOdI", "SDOL=12", "TGT2=320/400", 480, 600, 500, 500,
          ""},
         {'A', "DDOL", nullptr, "OOOOOOOOOSsODI", "SDOL=12", "TGT2=320/400", 480, 600, 720, 900,
          ""},
         {'D', "DDOL", nullptr, "OOOOOOOOOSsOdI", "SDOL=12", "", 480, 600, 500, 500, ""},
     }},
    {"PriceChangesReplaceAnOverride", "prices.sty", 0,
     {
         {'P', "BAR", "900", kPricesBase, "BAR=999", "BAR=720/900", 0, 0, 500, 500, ""},
         {'A', "CA", nullptr, "OSOOOOOOOOOOdI", "BAR=4", "BAR=560/700", 80, 100, 500, 500, ""},
         {'D', "CA", nullptr, kPricesBase, "", "BAR=800/1000", 0, 0, 500, 500, ""},
         {'P', "TGT2", "1000", kPricesBase, "TGT2=999", "TGT2=800/1000", 0, 0, 500, 500, ""},
         {'A', "DOL", nullptr, "OOOOSOOOOOOOdI", "TGT2=7", "TGT2=40/50", 400, 500, 500, 500, ""},
         {'D', "DOL", nullptr, kPricesBase, "", "TGT2=320/400", 0, 0, 500, 500, ""},
     }},
};

// dest.sty, options at 80 %, shipping 500: STX 875/1000 (ratio 875 tenths);
//   DST1 #2 640/800, DST2 #3 720/900, DSTN #4 480/600 N DST2 (all "d");
//   O90 #5 900/1000 (ratio 90), O100 #6 1000/1000 (100), ONL #7 100/0 (-1).
const std::vector<RuleScenario> kDestinationScenarios = {
    {"LastSelectedDestinationWins", "dest.sty", 0,
     {
         {'-', nullptr, nullptr, "dddOOO", "", "STX=875/1000", 0, 0, 500, 500, ""},
         {'A', "DST1", nullptr, "DddOOO", "", "", 0, 0, 640, 800, ""},
         {'A', "DST2", nullptr, "DDdOOO", "", "", 0, 0, 720, 900, ""},
         {'A', "DSTN", nullptr, "DDDOOO", "", "", 0, 0, 480, 600, ""},
         // a destination charge that is only "d" still meets a requirement
         {'D', "DST2", nullptr, "DdDOOO", "", "", 0, 0, 480, 600, ""},
         {'D', "DSTN", nullptr, "DddOOO", "", "", 0, 0, 640, 800, ""},
         {'D', "DST1", nullptr, "dddOOO", "", "", 0, 0, 500, 500, ""},
     }},
    {"ShippingIsSixteenBits", "dest.sty", 0,
     {
         {'P', "DST1", "40000", "dddOOO", "DST1=999", "DST1=32000/40000", 0, 0, 500, 500, ""},
         {'A', "DST1", nullptr, "DddOOO", "DST1=999", "", 0, 0, 32000, -25536, ""},
     }},
    {"Overrides", "dest.sty", 0,
     {
         {'P', "O90", "1000", "dddOOO", "O90=999", "O90=900/1000", 0, 0, 500, 500, ""},
         {'P', "O100", "1000", "dddOOO", "O90=999 O100=999", "O100=1000/1000", 0, 0, 500, 500,
          ""},
         // no ratio: the invoice price is taken equal to the list price
         {'P', "ONL", "500", "dddOOO", "O90=999 O100=999 ONL=999", "ONL=500/500", 0, 0, 500, 500,
          ""},
         {'P', "O90", "", "dddOOO", "O90=999 O100=999 ONL=999", "O90=0/0", 0, 0, 500, 500, ""},
         {'P', "O90", "-200x", "dddOOO", "O90=999 O100=999 ONL=999", "O90=-179/-200", 0, 0, 500,
          500, ""},
         // at most nine characters are taken; the tenth is not
         {'P', "O90", "1234567890", "dddOOO", "O90=999 O100=999 ONL=999",
          "O90=111111110/123456789", 0, 0, 500, 500, ""},
         {'A', "O90", nullptr, "dddSOO", "O90=999 O100=999 ONL=999", "", 111111110, 123456789, 500,
          500, ""},
         // three typed prices of nine digits carry the totals past the 32-bit
         // range, where they wrap: 2899999997 and 2999999997 less 2^32
         {'P', "O100", "999999999", "dddSOO", "O90=999 O100=999 ONL=999",
          "O100=999999999/999999999", 111111110, 123456789, 500, 500, ""},
         {'A', "O100", nullptr, "dddSSO", "O90=999 O100=999 ONL=999", "", 1111111109, 1123456788,
          500, 500, ""},
         {'P', "ONL", "999999999", "dddSSO", "O90=999 O100=999 ONL=999",
          "ONL=999999999/999999999", 1111111109, 1123456788, 500, 500, ""},
         {'A', "ONL", nullptr, "dddSSS", "O90=999 O100=999 ONL=999", "", 2111111108, 2123456787,
          500, 500, ""},
         {'P', "O90", "999999999", "dddSSS", "O90=999 O100=999 ONL=999",
          "O90=899999999/999999999", -1394967299, -1294967299, 500, 500, ""},
     }},
};

INSTANTIATE_TEST_SUITE_P(PriceChanges, RuleTables, testing::ValuesIn(kPriceScenarios),
                         scenario_name);
INSTANTIATE_TEST_SUITE_P(Destinations, RuleTables, testing::ValuesIn(kDestinationScenarios),
                         scenario_name);

// The conditions of AMP's entry (480/600 in place of 800/1000) rewritten
// to each kind and each set of condition records: a letter other than "|"
// behaves as "&", a missing record counts as met for "&" and not for "|",
// and the REL figure names the first present condition that is an option.
TEST_F(RuleScenarioTest, ConditionKindsAndTheirRelFigure) {
  struct Row {
    char type;
    const char* refs[3];  // nullptr: no record
    std::vector<const char*> selected;
    bool applies;
    int16_t refline;
  };
  const Row rows[] = {
      {'&', {"CA", "CB", nullptr}, {}, false, 0},
      {'&', {"CA", "CB", nullptr}, {"CA"}, false, 0},
      {'&', {"CA", "CB", nullptr}, {"CA", "CB"}, true, 4},
      {'&', {nullptr, "CB", nullptr}, {"CB"}, true, 5},
      {'#', {"CA", "CB", nullptr}, {"CB"}, false, 0},
      {'#', {"CA", "CB", nullptr}, {"CA", "CB"}, true, 4},
      {'#', {nullptr, nullptr, nullptr}, {}, true, 0},
      {'|', {"CA", "CB", nullptr}, {}, false, 0},
      {'|', {"CA", "CB", nullptr}, {"CB"}, true, 5},
      {'|', {nullptr, "CA", "CB"}, {"CA", "CB"}, true, 4},
      // the chosen style is present but sets no REL figure
      {'|', {"ST1", "CA", nullptr}, {}, true, 0},
      {'|', {"ST1", "CA", nullptr}, {"CA"}, true, 4},
      {'&', {"ST1", "CA", nullptr}, {"CA"}, true, 4},
      // a style that is not the chosen one is not present
      {'&', {"ST2", nullptr, nullptr}, {}, false, 0},
      {'|', {"ST2", "CB", nullptr}, {}, false, 0},
  };
  for (const Row& row : rows) {
    load("prices.sty", 0);
    bigbuf& b = *book.base;
    const int16_t amp = record_index("AMP");
    pchange& pc = b.pchg[b.options[amp].prxr];
    pc.type = row.type;
    uint8_t* refs[3] = {&pc.ref, &pc.ref1, &pc.ref2};
    for (int k = 0; k < 3; ++k)
      *refs[k] = row.refs[k] ? static_cast<uint8_t>(record_index(row.refs[k])) : kNoRecord;
    for (const char* code : row.selected) optsel(*book.base, 'A', record_index(code));
    priceopt(*book.base);
    const option& rec = b.options[amp];
    SCOPED_TRACE(testing::Message() << row.type << " " << (row.refs[0] ? row.refs[0] : "-") << " "
                                    << (row.refs[1] ? row.refs[1] : "-") << " "
                                    << (row.refs[2] ? row.refs[2] : "-") << " selected "
                                    << row.selected.size());
    EXPECT_EQ(rec.discost, row.applies ? 480 : 800);
    EXPECT_EQ(rec.dislist, row.applies ? 600 : 1000);
    EXPECT_EQ(rec.refline, row.refline);
  }
}

TEST(OverrideInvoice, RatioInPercentOrTenths) {
  struct Row {
    int32_t list;
    int16_t costper;
    int32_t invoice;
  };
  const Row rows[] = {{1000, 90, 900},  {1000, 875, 875}, {1000, 100, 1000}, {0, 90, 0},
                      {999, 85, 849},   {1000, 883, 883}, {500, -1, 500},    {-100, 90, -89},
                      {150, -13, -19}, {1000, 101, 101}, {1000, 200, 200},
                      {2000000000, 3000, 2147483647}};
  for (const Row& row : rows)
    EXPECT_EQ(override_invoice(row.list, row.costper), row.invoice)
        << row.list << " at " << row.costper;
}

// The style's "$" change rewrites the target's base prices for the visit;
// a style's own conditional prices are gone after the first recomputation.
TEST_F(RuleScenarioTest, StylePriceChangesAndTheirLifetime) {
  load("prices.sty", 0);
  const bigbuf& b = *book.base;
  const option& tgt = b.options[record_index("TGT")];
  EXPECT_EQ(tgt.cost, 240);
  EXPECT_EQ(tgt.list, 300);
  EXPECT_EQ(b.options[0].discost, 16000);
  EXPECT_EQ(b.options[0].dislist, 20000);
  EXPECT_EQ(b.options[0].cost, 16000);
}

TEST_F(RuleScenarioTest, StyleOverrideChangesBasePrices) {
  load("dest.sty", 0);
  ASSERT_NE(book.base->options[0].aprox, '*');
  recorder_.type("1000\r\r");
  chgprice('S', 0);
  const option& stx = book.base->options[0];
  EXPECT_EQ(stx.list, 1000);
  EXPECT_EQ(stx.cost, 875);
  EXPECT_EQ(stx.aprox, '*');
  recorder_.type("2000\r\r");
  chgprice('S', 0);
  priceopt(*book.base);
  EXPECT_EQ(stx.discost, 1750);
  EXPECT_EQ(stx.dislist, 2000);
}

// The override dialog on screen: what it shows while it reads, and the
// screen it leaves behind.
class OverrideDialog : public ProgramTest {};

std::vector<int> typed(const std::string& text) { return {text.begin(), text.end()}; }

TEST_F(OverrideDialog, PromptsReadsAndRestores) {
  copy_fixture("rules/dest.sty");
  ASSERT_TRUE(load_style_file("dest.sty"));
  choose_style(0);
  disp_fillbox(0x1E << 8 | 'x', 0, 0, 24, 79);
  disp_hidecursor();
  ScreenShotKeys keys(typed("75\r\r"));
  keyboard_set_source(&keys);
  chgprice('O', record_index("O90"));
  keyboard_set_source(&keys_);

  ASSERT_EQ(keys.shots(), 4u);
  EXPECT_EQ(keys.flushes, 1);
  auto inside = [](std::string text) { return " " + text + std::string(38 - text.size(), ' '); };
  EXPECT_EQ(keys.text(0, 13, 21, 39), inside("Enter new List Price:  "));
  EXPECT_EQ(keys.text(2, 13, 21, 39), inside("Enter new List Price:  75"));
  // the second prompt covers the typed figure
  EXPECT_EQ(keys.text(3, 13, 21, 39), inside("Enter to continue.         "));
  const unsigned char corners[] = {keys.chr(0, 12, 20), keys.chr(0, 12, 60), keys.chr(0, 14, 20),
                                   keys.chr(0, 14, 60)};
  EXPECT_EQ(std::vector<unsigned char>(corners, corners + 4),
            (std::vector<unsigned char>{201, 187, 200, 188}));
  for (int row = 12; row <= 14; ++row)
    for (int col = 20; col <= 60; ++col) ASSERT_EQ(keys.attr(0, row, col), 0x70) << row << "," << col;
  EXPECT_EQ(keys.hidden(0), 0);
  EXPECT_EQ(keys.current_attr(0), 0x70);

  EXPECT_EQ(screen_state().hidden, 1);
  EXPECT_EQ(disp_getattr(), 0x07);
  EXPECT_TRUE(rect_has_attr(0, 0, 24, 79, 0x1E)) << screen_dump();
  EXPECT_EQ(text_at(13, 20, 41), std::string(41, 'x'));
  const option& o90 = book.base->options[record_index("O90")];
  EXPECT_EQ(o90.dislist, 75);
  EXPECT_EQ(o90.discost, 68);
}

// Esc in either line of the dialog leaves it with the prices as they were;
// the screen comes back as after an Enter.
TEST_F(OverrideDialog, EscLeavesThePricesAlone) {
  copy_fixture("rules/dest.sty");
  ASSERT_TRUE(load_style_file("dest.sty"));
  choose_style(0);
  const option& o90 = book.base->options[record_index("O90")];
  const option before = o90;
  for (const char* keys_typed : {"75\x1b", "75\r\x1b", "\x1b"}) {
    ScreenShotKeys keys(typed(keys_typed));
    keyboard_set_source(&keys);
    chgprice('O', record_index("O90"));
    keyboard_set_source(&keys_);
    EXPECT_EQ(keys.shots(), std::string(keys_typed).size()) << "every key read";
    EXPECT_EQ(o90.dislist, before.dislist) << keys_typed;
    EXPECT_EQ(o90.discost, before.discost) << keys_typed;
    EXPECT_EQ(o90.aprox, before.aprox) << keys_typed;
    EXPECT_EQ(screen_state().hidden, 1);
    EXPECT_EQ(disp_getattr(), 0x07);
  }
}

}  // namespace
}  // namespace pricedesk::test
