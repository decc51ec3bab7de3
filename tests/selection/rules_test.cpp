// Option status rules, played as user actions on small style files.  Every
// figure below is worked out by hand from the rules; the style files are
// under tests/fixtures/rules/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "selection/rules_steps.h"
#include "selection/state.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

// exclude.sty, style ST1 (16000/20000), shipping 500, options at 80 %:
//   XLO #2 80/100  e YHI        YHI #6 240/300  s SW2
//   YLO #3 800/1000 s SW        SW2 #7 40/50
//   SW  #4 160/200              RQ  #8 320/400
//   XHI #5 1600/2000 e YLO      RN  #9 480/600  N RQ, s RT
//   RT #10 80/100               RZ #11 560/700  e RQ
const std::vector<RuleScenario> kExclusionScenarios = {
    {"LowerIndexExcludedAfterItsRulesRan", "exclude.sty", 0,
     {
         {'D', "SW", nullptr, "OOOOOOOOOO", "", "", 0, 0, 500, 500, "Option not selected"},
         {'A', "YLO", nullptr, "OSsOOOOOOO", "SW=3", "YLO=800/1000 SW=160/200", 960, 1200, 500,
          500, ""},
         // YLO is still "S" when its turn comes, so SW stays "s" this once.
         {'A', "XHI", nullptr, "OesSOOOOOO", "YLO=5 SW=3", "", 1760, 2200, 500, 500, ""},
         {'R', nullptr, nullptr, "OeOSOOOOOO", "YLO=5", "", 1600, 2000, 500, 500, ""},
         {'D', "XHI", nullptr, "OOOOOOOOOO", "", "", 0, 0, 500, 500, ""},
     }},
    {"HigherIndexExcludedBeforeItsRulesRan", "exclude.sty", 0,
     {
         {'A', "YHI", nullptr, "OOOOSsOOOO", "SW2=6", "", 280, 350, 500, 500, ""},
         {'A', "XLO", nullptr, "SOOOeOOOOO", "YHI=2", "", 80, 100, 500, 500, ""},
         {'R', nullptr, nullptr, "SOOOeOOOOO", "YHI=2", "", 80, 100, 500, 500, ""},
         {'D', "XLO", nullptr, "OOOOOOOOOO", "", "", 0, 0, 500, 500, ""},
     }},
    {"DroppedOptionKeepsItsSelectionsUntilNextRecomputation", "exclude.sty", 0,
     {
         {'A', "RQ", nullptr, "OOOOOOSOOO", "", "", 320, 400, 500, 500, ""},
         {'A', "RN", nullptr, "OOOOOOSSsO", "RT=9", "", 880, 1100, 500, 500, ""},
         {'A', "RZ", nullptr, "OOOOOOeOsS", "RQ=11 RT=9", "", 640, 800, 500, 500,
          "Option #8 is required."},
         {'R', nullptr, nullptr, "OOOOOOeOOS", "RQ=11", "", 560, 700, 500, 500, ""},
     }},
    {"HandSetExclusionUntilARuleTakesOver", "exclude.sty", 0,
     {
         {'e', "SW", nullptr, "OOeOOOOOOO", "SW=999", "", 0, 0, 500, 500, ""},
         {'A', "SW", nullptr, "OOeOOOOOOO", "SW=999", "", 0, 0, 500, 500, ""},
         {'R', nullptr, nullptr, "OOeOOOOOOO", "SW=999", "", 0, 0, 500, 500, ""},
         {'A', "YLO", nullptr, "OSsOOOOOOO", "SW=3", "", 960, 1200, 500, 500, ""},
         {'D', "YLO", nullptr, "OOOOOOOOOO", "", "", 0, 0, 500, 500, ""},
     }},
    {"HandSetSelectedAndIncluded", "exclude.sty", 0,
     {
         {'s', "SW2", nullptr, "OOOOOsOOOO", "SW2=999", "", 40, 50, 500, 500, ""},
         {'i', "RT", nullptr, "OOOOOsOOiO", "SW2=999 RT=999", "", 40, 50, 500, 500, ""},
         {'A', "YHI", nullptr, "OOOOSsOOiO", "SW2=6 RT=999", "", 280, 350, 500, 500, ""},
         {'D', "YHI", nullptr, "OOOOOOOOiO", "RT=999", "", 0, 0, 500, 500, ""},
     }},
    {"OverriddenOptionAppliesNoRelations", "exclude.sty", 0,
     {
         {'P', "YLO", "1500", "OOOOOOOOOO", "YLO=999", "YLO=1200/1500", 0, 0, 500, 500, ""},
         {'A', "YLO", nullptr, "OSOOOOOOOO", "YLO=999", "YLO=1200/1500 SW=160/200", 1200, 1500,
          500, 500, ""},
     }},
    {"OverriddenOptionIsNotCheckedAgain", "exclude.sty", 0,
     {
         {'A', "RQ", nullptr, "OOOOOOSOOO", "", "", 320, 400, 500, 500, ""},
         {'P', "RN", "600", "OOOOOOSOOO", "RN=999", "RN=480/600", 320, 400, 500, 500, ""},
         {'A', "RN", nullptr, "OOOOOOSSOO", "RN=999", "", 800, 1000, 500, 500, ""},
         {'D', "RQ", nullptr, "OOOOOOOSOO", "RN=999", "", 480, 600, 500, 500, ""},
     }},
};

// require.sty, style ST1, options at 80 %:
//   RA #2, RB #3, REX #4 (E), PKO #12 (p): 80/100; PKG #13 240/300 i PKO;
//   NEED #5 N RA; CLN #6 n REX RB; CLE #7 n REX; ALL3 #8 n RA, 1 RB, 2 RA;
//   TWO #9 n RA, 1 RB; NFIRST #10 2 RB, N RA, 1 RB; NSELF #11 e RB, N RB;
//   NPK #14 N PKO; CLOS #15 n RA RB; CLSO #16 n RB RA; TWON #17 N RA RB;
//   NEEDP #19 N RA, | 320/400 if RC (#18, 80/100); all others 400/500.
constexpr const char* kRequireBase = "OOEOOOOOOOpOOOOOOO";
const std::vector<RuleScenario> kRequirementScenarios = {
    {"PlainRequirement", "require.sty", 0,
     {
         {'A', "NEED", nullptr, kRequireBase, "", "", 0, 0, 500, 500, "Option #2 is required."},
         {'A', "RA", nullptr, "SOEOOOOOOOpOOOOOOO", "", "", 80, 100, 500, 500, ""},
         {'A', "NEED", nullptr, "SOESOOOOOOpOOOOOOO", "", "", 480, 600, 500, 500, ""},
         // deselecting what it needs drops it at the next recomputation
         {'D', "RA", nullptr, kRequireBase, "", "", 0, 0, 500, 500, "Option #2 is required."},
     }},
    {"ClassN", "require.sty", 0,
     {
         {'A', "CLN", nullptr, kRequireBase, "", "", 0, 0, 500, 500,
          "At lest one option in class 'n' is required."},
         {'A', "RB", nullptr, "OSEOOOOOOOpOOOOOOO", "", "", 80, 100, 500, 500, ""},
         {'A', "CLN", nullptr, "OSEOSOOOOOpOOOOOOO", "", "", 480, 600, 500, 500, ""},
         {'A', "CLE", nullptr, "OSEOSSOOOOpOOOOOOO", "", "", 880, 1100, 500, 500, ""},
     }},
    {"LastFailingClassIsNamed", "require.sty", 0,
     {
         {'A', "ALL3", nullptr, kRequireBase, "", "", 0, 0, 500, 500,
          "At lest one option in class '2' is required."},
         {'A', "TWO", nullptr, kRequireBase, "", "", 0, 0, 500, 500,
          "At lest one option in class '1' is required."},
         {'A', "NFIRST", nullptr, kRequireBase, "", "", 0, 0, 500, 500, "Option #2 is required."},
     }},
    {"PackageOnlyRequirement", "require.sty", 0,
     {
         {'A', "NPK", nullptr, kRequireBase, "", "", 0, 0, 500, 500, "Option #12 is required."},
         {'A', "PKG", nullptr, "OOEOOOOOOOiSOOOOOO", "PKO=13", "", 240, 300, 500, 500, ""},
         {'A', "NPK", nullptr, "OOEOOOOOOOiSSOOOOO", "PKO=13", "", 640, 800, 500, 500, ""},
     }},
    {"OwnExclusionMeetsOwnRequirement", "require.sty", 0,
     {
         {'s', "RB", nullptr, "OsEOOOOOOOpOOOOOOO", "RB=999", "", 80, 100, 500, 500, ""},
         {'A', "NSELF", nullptr, "OeEOOOOOOSpOOOOOOO", "RB=11", "", 400, 500, 500, 500, ""},
         {'R', nullptr, nullptr, "OeEOOOOOOSpOOOOOOO", "RB=11", "", 400, 500, 500, 500, ""},
     }},
    {"ExclusionByHandFailsRequirement", "require.sty", 0,
     {
         {'e', "RA", nullptr, "eOEOOOOOOOpOOOOOOO", "RA=999", "", 0, 0, 500, 500, ""},
         {'A', "NEED", nullptr, "eOEOOOOOOOpOOOOOOO", "RA=999", "", 0, 0, 500, 500,
          "Option #2 is required."},
     }},
    // A class is met by a present member wherever it stands among the
    // others, and stays met once it is.
    {"ClassMemberOrder", "require.sty", 0,
     {
         {'A', "CLOS", nullptr, kRequireBase, "", "", 0, 0, 500, 500,
          "At lest one option in class 'n' is required."},
         {'A', "RB", nullptr, "OSEOOOOOOOpOOOOOOO", "", "", 80, 100, 500, 500, ""},
         {'A', "CLOS", nullptr, "OSEOOOOOOOpOOSOOOO", "", "", 480, 600, 500, 500, ""},
         {'A', "CLSO", nullptr, "OSEOOOOOOOpOOSSOOO", "", "", 880, 1100, 500, 500, ""},
     }},
    // The walk ends at the first plain requirement that fails.
    {"FirstFailingPlainRequirementIsNamed", "require.sty", 0,
     {
         {'A', "TWON", nullptr, kRequireBase, "", "", 0, 0, 500, 500, "Option #2 is required."},
         {'A', "RA", nullptr, "SOEOOOOOOOpOOOOOOO", "", "", 80, 100, 500, 500, ""},
         {'A', "TWON", nullptr, "SOEOOOOOOOpOOOOOOO", "", "", 80, 100, 500, 500,
          "Option #3 is required."},
     }},
    // A dropped option loses its REL figure at once; the price its own
    // condition gave it stays, and the figure comes back with the next pass.
    {"DroppedOptionLosesItsRel", "require.sty", 0,
     {
         {'A', "RA", nullptr, "SOEOOOOOOOpOOOOOOO", "", "", 80, 100, 500, 500, ""},
         {'A', "RC", nullptr, "SOEOOOOOOOpOOOOOSO", "NEEDP=18", "NEEDP=320/400", 160, 200, 500,
          500, ""},
         {'A', "NEEDP", nullptr, "SOEOOOOOOOpOOOOOSS", "NEEDP=18", "NEEDP=320/400", 480, 600, 500,
          500, ""},
         {'D', "RA", nullptr, "OOEOOOOOOOpOOOOOSO", "", "NEEDP=320/400", 80, 100, 500, 500,
          "Option #2 is required."},
         {'R', nullptr, nullptr, "OOEOOOOOOOpOOOOOSO", "NEEDP=18", "NEEDP=320/400", 80, 100, 500,
          500, ""},
     }},
};

// package.sty.  ST1: no relations.  ST2 (17600/22000) makes SPK "p", STDX
// "I", GONE "E", SX "s", DSTF (560/700) "D", PST "i" and then "p", and sets
// STDX to 40/50.
//   PKG #3 800/1000: i P1, s PS (240/300), o PO;  EPK #7 (E): i P2;
//   P3 nothing;  P4 #15 (p): i P5;  P7 #18 (p): i P6;
//   PE #19 (p), which only EXC #20 refers to, with "e";
//   PSX #21 (p), which SWP #22 selects ("s");  OSTY #24: "I" on SX #13;
//   these six 80/100.
const std::vector<RuleScenario> kPackageScenarios = {
    {"PackageContents", "package.sty", 0,
     {
         {'-', nullptr, nullptr, "OpOpEEEOOOOOEEpEEOpOOO", "", "", 0, 0, 500, 500, ""},
         {'A', "P1", nullptr, "OpOpEEEOOOOOEEpEEOpOOO", "", "", 0, 0, 500, 500, ""},
         {'A', "PKG", nullptr, "SisoEEEOOOOOEEpEEOpOOO", "P1=3 PS=3 PO=3",
          "PKG=800/1000 PS=240/300", 1040, 1300, 500, 500, ""},
         {'A', "PO", nullptr, "SisSEEEOOOOOEEpEEOpOOO", "P1=3 PS=3", "", 1120, 1400, 500, 500, ""},
         {'D', "PKG", nullptr, "OpOSEEEOOOOOEEpEEOpOOO", "", "", 80, 100, 500, 500, ""},
     }},
    {"StyleSetsStatusesAndPrices", "package.sty", 1,
     {
         {'-', nullptr, nullptr, "OpOpEEEEIEODEEpEEOpOEO", "", "STDX=40/50 ST2=17600/22000", 0, 0,
          560, 700, ""},
         // the style made it "D": deselecting gives "D" again, silently
         {'D', "DSTF", nullptr, "OpOpEEEEIEODEEpEEOpOEO", "", "", 0, 0, 560, 700, ""},
     }},
    // Only "i", "s" and "o" relations keep a package-only option; a
    // style-section letter held by an option does nothing.
    {"PackageOnlySources", "package.sty", 0,
     {
         {'A', "SWP", nullptr, "OpOpEEEOOOOOEEpEEOsSOO", "PSX=22", "", 160, 200, 500, 500, ""},
         {'A', "OSTY", nullptr, "OpOpEEEOOOOOEEpEEOsSOS", "PSX=22", "", 240, 300, 500, 500, ""},
     }},
};

INSTANTIATE_TEST_SUITE_P(Exclusions, RuleTables, testing::ValuesIn(kExclusionScenarios),
                         scenario_name);
INSTANTIATE_TEST_SUITE_P(Requirements, RuleTables, testing::ValuesIn(kRequirementScenarios),
                         scenario_name);
INSTANTIATE_TEST_SUITE_P(Packages, RuleTables, testing::ValuesIn(kPackageScenarios),
                         scenario_name);

// A plain requirement on each status the target can be in.
TEST_F(RuleScenarioTest, PlainRequirementByTargetStatus) {
  load("require.sty", 0);
  const int16_t need = record_index("NEED"), ra = record_index("RA");
  struct Row {
    char stat;
    int16_t refline;
    int16_t met;
  };
  const Row rows[] = {{'I', 0, 1}, {'i', 0, 1}, {'S', 0, 1},     {'s', 0, 1},
                      {'E', 0, 1}, {'d', 0, 1}, {'D', 0, 1},     {'O', 0, 0},
                      {'o', 0, 0}, {'p', 0, 0}, {'e', 999, 0},   {'e', 3, 0},
                      // excluded by the requiring option itself
                      {'e', static_cast<int16_t>(need + 1), 1}};
  selection.dispreqopt = 0;
  for (const Row& row : rows) {
    book.base->options[ra].stat = row.stat;
    book.base->options[ra].refline = row.refline;
    EXPECT_EQ(checkreq(*book.base, need), row.met) << row.stat << " refline " << row.refline;
  }
}

TEST_F(RuleScenarioTest, PresenceTest) {
  load("package.sty", 1);
  struct Row {
    uint8_t xr;
    int16_t result;
  };
  // ST1 0 (E), ST2 1 (chosen), PKG 2 (O), STDX 10 (I), 199 names no record
  const Row rows[] = {{254, -1}, {0, 0}, {1, 1}, {2, 0}, {10, 1}, {199, 0}};
  for (const Row& row : rows) EXPECT_EQ(inclchk(*book.base, row.xr), row.result) << int(row.xr);
}

// A style's own "o", "e", "i" and "s" relations hold only until the first
// recomputation, which comes before the options are first shown.
TEST_F(RuleScenarioTest, StyleDynamicRelationLastsUntilFirstRecomputation) {
  copy_fixture("rules/package.sty");
  ASSERT_TRUE(load_style_file("package.sty"));
  bigbuf& b = *book.base;
  const int16_t sx = record_index("SX");
  b.selstyxr = 1;
  b.options[1].stat = b.options[1].orgstat = 'S';
  modstat(*book.base, 1);
  EXPECT_EQ(b.options[sx].stat, 's');
  EXPECT_EQ(b.options[sx].refline, 2);
  priceopt(*book.base);
  EXPECT_EQ(b.options[sx].stat, 'O');
  EXPECT_EQ(b.options[sx].refline, 0);
}

TEST_F(RuleScenarioTest, SameSelectionsGiveSameResult) {
  load("exclude.sty", 0);
  for (const char* code : {"YLO", "XHI", "RQ", "RN", "RZ"}) optsel(*book.base, 'A', record_index(code));
  priceopt(*book.base);
  priceopt(*book.base);
  const bigbuf once = *book.base;
  priceopt(*book.base);
  EXPECT_EQ(std::memcmp(&once, book.base, sizeof once), 0);
}

// A price book filled to capacity: 200 records, 1000 relations, 130 price
// changes, 40 options selected.
void fill_to_capacity(bigbuf& b) {
  b = bigbuf{};
  b.stylecnt = 2;
  b.optcnt = kMaxRecords;
  b.orgshcost = b.orgshlist = 500;
  for (int16_t i = 0; i < kMaxRecords; ++i) {
    option& r = b.options[i];
    std::snprintf(r.id, sizeof r.id, "C%03d   ", i);
    r.ref = static_cast<int16_t>(i + 1);
    r.cost = r.discost = 80 + i;
    r.list = r.dislist = 100 + i;
    r.stat = r.orgstat = i < 2 ? 'E' : 'O';
  }
  b.options[0].stat = 'S';
  const char types[] = "ioeNn1s2";
  int16_t ie = 0;
  for (int16_t i = 2; i < kMaxRecords && ie < kMaxRelations; ++i) {
    option& r = b.options[i];
    r.iexr = ie;
    int16_t n = i == 2 ? 10 : 5;
    for (int16_t k = 0; k < n; ++k, ++ie) {
      b.ie[ie].type = types[(i + k) % 8];
      b.ie[ie].ref = static_cast<uint8_t>(2 + (i * 7 + k * 13) % 198);
    }
    r.iecnt = n;
  }
  b.iecnt = ie;
  int16_t pc = 0;
  for (int16_t i = 2; pc < kMaxPriceChanges; ++i) {
    option& r = b.options[i];
    r.prxr = pc;
    r.prcnt = 2;
    b.pchg[pc++] = pchange{'&', static_cast<uint8_t>(2 + i % 40 * 5), 50, 60,
                           static_cast<uint8_t>(3 + i % 30), kNoRecord};
    b.pchg[pc++] = pchange{'$', static_cast<uint8_t>(100 + i % 90), 70, 90, kNoRecord, kNoRecord};
  }
  b.pccnt = pc;
  for (int16_t i = 2; i < kMaxRecords; i += 5) b.options[i].stat = 'S';
}

TEST_F(RuleScenarioTest, PricingAFullPriceBookTakesWellUnderAMillisecond) {
  ASSERT_TRUE(alloc_pricebooks(book));
  fill_to_capacity(*book.base);
  selection.dispreqopt = 0;  // requirement failures in this book open no display
  priceopt(*book.base);
  constexpr int kRuns = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) priceopt(*book.base);
  auto took = std::chrono::steady_clock::now() - start;
  double micros = std::chrono::duration<double, std::micro>(took).count() / kRuns;
  RecordProperty("priceopt_microseconds", std::to_string(micros));
  std::printf("priceopt on a full price book: %.1f us\n", micros);
  EXPECT_LT(micros, 1000.0);
}

}  // namespace
}  // namespace pricedesk::test
