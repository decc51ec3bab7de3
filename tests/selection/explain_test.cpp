// Reasons and repairs on the bundled catalogue, worked out by hand from the
// style files' lines (list prices; the invoice figures are the pricing's
// own, checked against a fresh build of the repaired selections).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pricebook/pricebook.h"
#include "selection/explain.h"
#include "selection/repairs.h"
#include "selection/screenengine.h"
#include "support/harness.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

using StepList = std::vector<std::pair<char, const char*>>;

struct ExpectedRepair {
  const char* words;
  int32_t list_total;
};

struct BundledCase {
  const char* name;
  const char* file;  // under data/styles/
  int16_t style;
  StepList steps;
  const char* target;
  const char* reason;  // the start of the reason's words
  Orderable verdict;
  std::vector<ExpectedRepair> repairs;
  const char* offering;  // the styles that offer it, by code
};

const std::vector<BundledCase> kCases = {
    // CW5 (list 10795, shipping 475): PKG2 "excl ; e ; PKG1".  Taking PKG2
    // (1425) back and choosing PKG1 (685): 10795 + 475 + 685.
    {"ExcludedByAPackage", "TOLCORSAWS", 0, {{'A', "PKG2"}}, "PKG1",
     "excluded by PKG2 (its relation e), which you chose", Orderable::with_repair,
     {{"remove PKG2; select PKG1", 11955}}, "CW5"},
    // C2D (9475, shipping 490): CDPLAY (340) "req one ; n ; RADIO2; RADIO3".
    // With RADIO2 (155): 10460; with RADIO3 (255): 10560, the larger change.
    {"NeedsOneOfAClass", "TOLCORSAS", 0, {}, "CDPLAY",
     "optional (status 'O' of its line in the data); selecting it needs one of RADIO2, RADIO3 (its class 'n')",
     Orderable::with_repair,
     {{"select RADIO2, then CDPLAY", 10460}, {"select RADIO3, then CDPLAY", 10560}}, "C2D C4D C4DGL"},
    // F1R "n/a ; E ; SUNRF": no change gives it; the other styles do.
    {"OnlyOtherStylesOfferIt", "YARFIELDHANDS", 0, {}, "SUNRF",
     "not available: the style F1R makes it so (its relation E)", Orderable::not_here, {},
     "F1L F1X F1X4 F2R F2X4 F3R4 F3CC"},
    // RADDEL (-90) excludes RADIO2 and CDPLAY, and CDPLAY needs RADIO2:
    // both go, CDPLAY first.  9475 + 490 - 90.
    {"MustRemoveTwo", "TOLCORSAS", 0, {{'A', "RADIO2"}, {'A', "CDPLAY"}}, "RADDEL",
     "optional (status 'O' of its line in the data)", Orderable::with_repair,
     {{"remove CDPLAY, RADIO2; select RADDEL", 9875}}, "C2D C4D C4DGL"},
    // PWRLK forced to 'e' by hand; KEYLESS (120) "req ; N ; PWRLK" (185).
    {"RefusedAfterAForcedStatus", "TOLCORSAS", 0, {{'e', "PWRLK"}}, "KEYLESS",
     "optional (status 'O' of its line in the data); selecting it needs PWRLK (its relation N)",
     Orderable::with_repair,
     {{"drop your change by hand to PWRLK; select PWRLK, then KEYLESS", 10270}},
     "C2D C4D C4DGL"},
};

BuildAction step_on(const bigbuf& b, char kind, int16_t xr) {
  BuildAction a;
  a.kind = kind;
  std::snprintf(a.code, sizeof a.code, "%.7s", b.options[xr].id);
  a.ref = b.options[xr].ref;
  // A typed price, when a step types one.
  if (kind == 'P') std::snprintf(a.typed, sizeof a.typed, "150");
  return a;
}

// The style file loaded, as loaded, and the steps named by code.
std::unique_ptr<bigbuf> loaded_with(const std::string& path, const StepList& named,
                                    std::vector<BuildAction>& steps) {
  if (!load_style_file(path)) return nullptr;
  keep_as_loaded();
  auto loaded = std::make_unique<bigbuf>(*book.base);
  for (auto [kind, code] : named) steps.push_back(step_on(*loaded, kind, record_index(code)));
  return loaded;
}

void PrintTo(const BundledCase& c, std::ostream* os) { *os << c.name; }

class BundledExplain : public ProgramTest, public testing::WithParamInterface<BundledCase> {};

TEST_P(BundledExplain, ReasonRepairsAndStyles) {
  const BundledCase& c = GetParam();
  std::vector<BuildAction> steps;
  auto loaded = loaded_with(std::string(PRICEDESK_DATA) + "/styles/" + c.file, c.steps, steps);
  ASSERT_TRUE(loaded);
  const int16_t target = record_index(c.target);
  ASSERT_GE(target, 0);
  WhatIfBuilds room(screen_engine(), c.style, steps);
  Reason why = reason_of(room.build(), *loaded, steps, target);
  EXPECT_EQ(reason_words(why, room.build(), false), c.reason);
  RepairAnswer answer = find_repairs(room, target);
  EXPECT_EQ(answer.verdict, c.verdict);
  ASSERT_EQ(answer.repairs.size(), c.repairs.size());
  for (size_t k = 0; k < c.repairs.size(); ++k) {
    const Repair& r = answer.repairs[k];
    EXPECT_EQ(repair_words(r, *loaded), c.repairs[k].words);
    EXPECT_EQ(r.after.list, c.repairs[k].list_total);
    EXPECT_EQ(r.list_change, c.repairs[k].list_total - totals_of(room.build()).list);
    // The repaired build made afresh from its selections gives the same totals.
    const bigbuf& made = room.instead(repaired_steps(steps, r, *loaded), {});
    EXPECT_EQ(totals_of(made).invoice, r.after.invoice);
    EXPECT_EQ(totals_of(made).list, r.after.list);
    EXPECT_TRUE(is_present(made.options[target].stat));
  }
  std::string offering;
  for (int16_t s : styles_offering(screen_engine(), target))
    offering += (offering.empty() ? "" : " ") + record_code(loaded->options[s]);
  EXPECT_EQ(offering, c.offering);
}

INSTANTIATE_TEST_SUITE_P(Cases, BundledExplain, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BundledCase>& info) { return info.param.name; });

// Every kind of reason, one row each, on the rule fixtures.
struct ReasonCase {
  const char* name;
  const char* fixture;  // under tests/fixtures/rules/
  int16_t style;
  StepList steps;
  const char* code;
  const char* words;
};

const std::vector<ReasonCase> kReasons = {
    {"ChosenByYou", "package.sty", 1, {{'A', "PKG"}}, "PKG", "chosen by you"},
    {"IncludedByAPackage", "package.sty", 1, {{'A', "PKG"}}, "P1",
     "included by PKG (its relation i), which you chose"},
    {"SelectedWithAPackage", "package.sty", 1, {{'A', "PKG"}}, "PS",
     "selected with PKG (its relation s), which you chose"},
    {"MadeOptionalByAPackage", "package.sty", 1, {{'A', "PKG"}}, "PO",
     "made optional by PKG (its relation o), which you chose"},
    {"StandardByTheStyleAtItsPrice", "package.sty", 1, {}, "STDX",
     "standard: the style ST2 makes it so (its relation I); price 40/50 set by the style ST2 (its price change $)"},
    // The style makes it package only, and nothing in the style brings it in.
    {"PackageOnlyAndNothingBringsItIn", "package.sty", 1, {}, "SPK",
     "not available: the style ST2 makes it package only (its relation p), and no option available in this "
     "style brings it in"},
    {"UnavailableInTheStyle", "package.sty", 1, {}, "GONE",
     "not available: the style ST2 makes it so (its relation E)"},
    {"OnlyInAPackageNoneAvailable", "package.sty", 1, {}, "P3",
     "not available: it comes only in a package, and no option available in this style brings it in"},
    {"OptionalByItsLine", "package.sty", 0, {}, "PS", "optional (status 'O' of its line in the data)"},
    {"ExcludedByAChoice", "exclude.sty", 0, {{'A', "XHI"}}, "YLO",
     "excluded by XHI (its relation e), which you chose"},
    {"ForcedByHand", "exclude.sty", 0, {{'e', "SW"}}, "SW", "forced to 'e' by you (Alt-E)"},
    {"KeptByATypedPrice", "exclude.sty", 0, {{'P', "SW"}}, "SW",
     "optional, kept as it stood when you typed its price; price 120/150 typed by you (Alt-P)"},
    {"ChosenAndRequiredByAnother", "exclude.sty", 0, {{'A', "RQ"}, {'A', "RN"}}, "RQ",
     "chosen by you; required by RN, which you chose"},
    {"PricedByTheOptionsOnTheVehicle", "prices.sty", 0, {{'A', "CA"}, {'A', "CB"}}, "AMP",
     "optional (status 'O' of its line in the data); price 480/600 because CA, CB are on the vehicle "
     "(its price change &)"},
    {"PriceSetByAnOption", "prices.sty", 0, {{'A', "DOL"}}, "TGT2",
     "optional (status 'O' of its line in the data); price 40/50 set by DOL (its price change $)"},
    {"NeedsItsRequirement", "require.sty", 0, {}, "NEED",
     "optional (status 'O' of its line in the data); selecting it needs RA (its relation N)"},
    {"ChosenAsOneOfAClass", "require.sty", 0, {{'A', "RB"}, {'A', "CLN"}}, "RB",
     "chosen by you; one of class 'n' of CLN, which you chose"},
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class ReasonKinds : public ProgramTest, public testing::WithParamInterface<ReasonCase> {};

TEST_P(ReasonKinds, InWords) {
  const ReasonCase& c = GetParam();
  std::vector<BuildAction> steps;
  auto loaded = loaded_with(std::string(PRICEDESK_FIXTURES) + "/rules/" + c.fixture, c.steps, steps);
  ASSERT_TRUE(loaded);
  WhatIfBuilds room(screen_engine(), c.style, steps);
  const int16_t xr = record_index(c.code);
  ASSERT_GE(xr, 0);
  EXPECT_EQ(reason_words(reason_of(room.build(), *loaded, steps, xr), room.build(), false), c.words);
  // One record's reason is the one the whole build's reasons give it.
  EXPECT_EQ(reason_words(build_reasons(room.build(), *loaded, steps)[static_cast<size_t>(xr)], room.build(), false),
            c.words);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReasonKinds, testing::ValuesIn(kReasons),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pricedesk::test
