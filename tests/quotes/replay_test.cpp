// A build saved and replayed on the same data must give back the same
// price book; on changed data the replay must say what changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

#include "catalogue/state.h"
#include "pricebook/builders.h"
#include "pricebook/pricebook.h"
#include "support/quotes_fixture.h"
#include "support/store_reads.h"
#include "loan/deal.h"
#include "quotes/replay.h"
#include "selection/screenengine.h"
#include "quotes/store.h"
#include "selection/buildlog.h"
#include "selection/stylelist.h"
#include "shell/notices.h"

namespace pricedesk::test {
namespace {

// A random build on the loaded model, the way the style list and the
// options screen take their steps.  False when the model has no style.
bool random_build(std::mt19937& rng, int steps) {
  refresh_working_pricebook(book);
  start_build_log();
  const int16_t stylecnt = book.base->stylecnt, cnt = records_in_use(*book.base);
  if (stylecnt <= 0 || cnt <= stylecnt) return false;
  auto pick = [&](int lo, int hi) { return static_cast<int16_t>(lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo))); };
  auto typed = [&] { return std::to_string(rng() % 40000); };
  if (rng() % 3 == 0) {
    int16_t s = pick(0, stylecnt);
    BuildAction a = make_action(*book.base, 'L', s, typed().c_str());
    apply_action_at(*book.base, s, a);
    record_action(a);
  }
  select_style_headless(*book.base, pick(0, stylecnt));
  static const char kinds[] = "AAAADDTTTeisP";
  for (int i = 0; i < steps; ++i) {
    int16_t xr = pick(stylecnt, cnt);
    char kind = kinds[rng() % (sizeof kinds - 1)];
    BuildAction a = make_action(*book.base, kind, xr, kind == 'P' ? typed().c_str() : "");
    ActionOutcome outcome = apply_action_at(*book.base, xr, a);
    if (outcome == ActionOutcome::not_a_step) continue;  // as the options screen keeps no step
    a.refused = outcome == ActionOutcome::refused;
    record_action(a);
  }
  return true;
}

// The ASSERT leaves this function but not its caller, so after a differing option count the test
// still goes on to compare the logs. Records are numbered from 1 in the messages.
void expect_same_book(const bigbuf& was, const bigbuf& now, const std::string& what) {
  ASSERT_EQ(was.optcnt, now.optcnt) << what;
  for (int i = 0; i < records_in_use(was); ++i) {
    const option &a = was.options[i], &b = now.options[i];
    EXPECT_EQ(a.stat, b.stat) << what << " record " << i + 1;
    EXPECT_EQ(a.refline, b.refline) << what << " record " << i + 1;
    EXPECT_EQ(a.discost, b.discost) << what << " record " << i + 1;
    EXPECT_EQ(a.dislist, b.dislist) << what << " record " << i + 1;
    EXPECT_EQ(a.aprox, b.aprox) << what << " record " << i + 1;
  }
  EXPECT_EQ(was.optcost, now.optcost) << what;
  EXPECT_EQ(was.optlist, now.optlist) << what;
  EXPECT_EQ(was.shcost, now.shcost) << what;
  EXPECT_EQ(was.shlist, now.shlist) << what;
}

TEST_F(QuotesTest, RandomBuildsOfEveryBundledModelReplayToTheSamePriceBook) {
  open_bundled_catalogue();
  QuietNotices quiet;
  auto store = open_store("quotes.db");
  ASSERT_TRUE(store);
  std::mt19937 rng(14);
  auto snapshot = std::make_unique<bigbuf>();
  int builds = 0;
  for (const ModelRef& m : every_model()) {
    ASSERT_TRUE(load(m)) << m.name;
    for (int round = 0; round < 4; ++round) {
      if (!random_build(rng, 4 + round * 6)) break;
      SavedQuote q = capture_build(screen_engine(), buildlog);
      *snapshot = *book.base;
      ASSERT_EQ(store->save(q), std::nullopt);
      auto back = read_quote(*store, q.id);
      ASSERT_TRUE(back);
      std::string what = m.name + " round " + std::to_string(round);
      ReplayResult r = replay_build(screen_engine(), *back, buildlog);
      ASSERT_TRUE(r.priced) << what << ": " << r.why;
      EXPECT_TRUE(quote_differences(*back, r).empty()) << what << ": " << quote_differences(*back, r)[0];
      expect_same_book(*snapshot, *book.base, what);
      ASSERT_EQ(buildlog.actions.size(), q.actions.size()) << what;
      for (size_t k = 0; k < q.actions.size(); ++k) {
        EXPECT_EQ(buildlog.actions[k].kind, q.actions[k].kind) << what;
        EXPECT_EQ(buildlog.actions[k].refused, q.actions[k].refused) << what << " step " << k;
      }
      ++builds;
    }
  }
  EXPECT_GT(builds, 0);
}

// RACK refused (SUNRF excludes it) when the quote was saved: on the same
// data the replay refuses it again without a word; once the data would
// let it through, the replay says so and still adds nothing.
TEST_F(QuotesTest, ARefusedSelectIsNeverReplayedAsASelection) {
  open_bundled_catalogue();
  ASSERT_NO_FATAL_FAILURE(build_wagon_with_rack_refused());
  const SavedQuote q = capture_build(screen_engine(), buildlog);
  for (bool data_changed : {false, true}) {
    SCOPED_TRACE(data_changed ? "exclusion taken out" : "same data");
    if (data_changed) {
      ASSERT_NO_FATAL_FAILURE(let_rack_through());
    }
    ASSERT_EQ(open_quote_model(screen_engine(), q), std::nullopt);
    ReplayResult r = replay_build(screen_engine(), q, buildlog);
    ASSERT_TRUE(r.priced) << r.why;
    std::string all;
    for (const std::string& d : quote_differences(q, r)) all += d + "\n";
    EXPECT_EQ(all.find("RACK was refused when saved; it could be added now") != std::string::npos,
              data_changed) << all;
    EXPECT_EQ(all.find("Options"), std::string::npos) << all;
    EXPECT_EQ(r.figures, q.figures);
    BuildAction rack;
    bldid("RACK", rack.code);
    int16_t xr = find_action_record(*book.base, rack, book.base->stylecnt, book.base->optcnt);
    ASSERT_GE(xr, 0);
    EXPECT_NE(book.base->options[xr].stat, status::kSelected);
    ASSERT_EQ(buildlog.actions.size(), 2u);
    EXPECT_TRUE(buildlog.actions[1].refused) << "kept as the refusal it was";
    // The refusal is kept, not lost: the log the replay leaves replays to
    // the same build and names it the same way again.
    EXPECT_TRUE(r.lost_steps.empty());
    SavedQuote again = q;
    again.actions = buildlog.actions;
    ReplayResult second = replay_build(screen_engine(), again, buildlog);
    EXPECT_TRUE(second.lost_steps.empty());
    EXPECT_EQ(second.orderable_now, r.orderable_now);
    EXPECT_EQ(second.figures, r.figures);
  }
}

struct ChangedData {
  const char* what;
  const char* from;  // text in the style file, and what it becomes
  const char* to;
  // These are looked for as pieces of the joined report, so a piece may be just the start or the
  // middle of a line. An empty list leaves only the "Data changed: " check.
  std::vector<std::string> differences;  // each must be among those reported
};
void PrintTo(const ChangedData& c, std::ostream* os) { *os << c.what; }

class ChangedDataTest : public QuotesTest, public ::testing::WithParamInterface<ChangedData> {};

// The refusals are told by the replay's own notices: with the program's
// sink in place and no key to give, a replay draws nothing and waits for
// nothing.
TEST_P(ChangedDataTest, ReplayNamesEachDifference) {
  const ChangedData& c = GetParam();
  open_bundled_catalogue();
  build_arden();
  SavedQuote q = capture_build(screen_engine(), buildlog);

  std::string style = read_file("styles/KASARDENS");
  size_t at = style.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  write_file("styles/KASARDENS", style.replace(at, std::string(c.from).size(), c.to));
  ASSERT_EQ(open_quote_model(screen_engine(), q), std::nullopt);
  const std::string screen = screen_dump();
  std::vector<std::string> diffs = quote_differences(q, replay_build(screen_engine(), q, buildlog));
  EXPECT_EQ(screen_dump(), screen) << c.what;
  EXPECT_EQ(notice_sink(), nullptr) << "the program's boxes are back after a replay";
  std::string all;
  for (const std::string& d : diffs) all += d + "\n";
  EXPECT_NE(all.find("The price data of this model changed since the quote was saved (20"), std::string::npos) << all;
  for (const std::string& d : c.differences) EXPECT_NE(all.find(d), std::string::npos) << c.what << "\n" << all;
}

// Each case edits one place in the style file. Renaming ENG2 to ENG9 leaves the saved step without
// its option, while turning its O into E keeps the code but has the step refused. gtest takes only
// letters, digits and underscores in a case name, hence test_name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedDataTest,
    ::testing::Values(
        ChangedData{"style list price raised", "AR4; 11972; 13895;", "AR4; 11972; 14895;",
                    {"Style list: 13895 -> 14895", "Total list: "}},
        ChangedData{"option price raised", "ENG2; O; 565; 660;", "ENG2; O; 565; 760;",
                    {"Options list: ", "Total list: "}},
        ChangedData{"option code gone", "ENG2; O; 565; 660;", "ENG9; O; 565; 660;",
                    {"ENG2 (#", "no option carries this code", "Options invoice: "}},
        ChangedData{"option now unavailable", "ENG2; O; 565; 660;", "ENG2; E; 565; 660;",
                    {"ENG2 (#", "not taken now: it is not available with this style"}},
        ChangedData{"option now requires another", "#069;\n", "#069;\n req ; N ; CRUISE;\n",
                    {"ENG2 (#", "not taken now: requirement: Option #", "is required. (CRUISE)"}},
        ChangedData{"comment only", "prices rise by about", "prices go up by about", {}}),
    [](const ::testing::TestParamInfo<ChangedData>& info) { return test_name(info.param.what); });

// The worksheet as it shows the deal, for comparing two deals' figures.
std::string worksheet_text(const DealInputs& in) {
  DealFigures f;
  compute_deal(in, f);
  char* text = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&text, &size);
  write_worksheet(mem, in, f);
  // The memory stream sets text and size for good only when it is flushed or closed, so it is
  // closed before they are read. The buffer then belongs to the caller and is released with free.
  std::fclose(mem);
  std::string out(text, size);
  std::free(text);
  return out;
}

struct DealRoundTrip {
  const char* what;
  bool opened;  // the worksheet was used in the visit
  bool price_typed;
  const char* inputs;  // the fields typed, as the stable text form has them
};
void PrintTo(const DealRoundTrip& c, std::ostream* os) { *os << c.what; }

class DealRoundTripTest : public QuotesTest, public ::testing::WithParamInterface<DealRoundTrip> {};

// Saved with the quote and reopened on the same data, the deal comes back
// as the build's deal with the same inputs and the same figures.
TEST_P(DealRoundTripTest, ReopeningGivesTheSameDeal) {
  const DealRoundTrip& c = GetParam();
  open_and_build_arden();
  buildlog.deal.opened = c.opened;
  buildlog.deal.price_typed = c.price_typed;
  ASSERT_EQ(deal_inputs_from_text(c.inputs, buildlog.deal.inputs), std::nullopt) << c.what;
  SavedQuote q = capture_build(screen_engine(), buildlog);
  ASSERT_EQ(q.deal.has_value(), c.opened);
  auto store = open_store("quotes.db");
  ASSERT_TRUE(store);
  ASSERT_EQ(store->save(q), std::nullopt);
  std::optional<SavedQuote> back = read_quote(*store, q.id);
  ASSERT_TRUE(back);

  ASSERT_EQ(open_quote_model(screen_engine(), *back), std::nullopt);
  ReplayResult r = replay_build(screen_engine(), *back, buildlog);
  EXPECT_TRUE(quote_differences(*back, r).empty()) << c.what << ": " << quote_differences(*back, r)[0];
  ASSERT_EQ(r.deal.has_value(), c.opened) << c.what;
  EXPECT_EQ(buildlog.deal.opened, c.opened) << c.what;
  if (!c.opened) return;
  EXPECT_EQ(buildlog.deal.price_typed, c.price_typed) << c.what;
  EXPECT_EQ(deal_inputs_text(buildlog.deal.inputs), deal_inputs_text(q.deal->inputs)) << c.what;
  EXPECT_EQ(worksheet_text(buildlog.deal.inputs), worksheet_text(q.deal->inputs)) << c.what;
  EXPECT_EQ(buildlog.deal.inputs.list_total, r.figures.total_list * 100) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DealRoundTripTest,
    ::testing::Values(
        DealRoundTrip{"no deal", false, false, "apr=6\n"},
        DealRoundTrip{"loan deal", true, false,
                      "apr=6.9\nterm=72\ndown=2500\ntax=7.125\ndoc-fee=399\nfees=187.50\n"
                      "rebate=1000\nrebate-reduces-tax=yes\n"},
        DealRoundTrip{"lease deal with tax up front", true, true,
                      "price=14250.00\nlease=39\nresidual=8125.00\nlease-apr=4.8\n"
                      "acq-fee=695\ntax=6\ntax-upfront=yes\ndown=1500\n"},
        DealRoundTrip{"negative equity", true, false,
                      "trade=4000\npayoff=7250.25\ntrade-reduces-tax=no\napr=29.99\nterm=96\n"
                      "residual-percent=55\nmoney-factor=0.00205\n"}),
    [](const auto& info) { return test_name(info.param.what); });

struct DealReprice {
  const char* what;
  bool price_typed;
  std::vector<std::string> differences;  // each must be among those reported
  std::vector<std::string> absent;       // and none of these
};
void PrintTo(const DealReprice& c, std::ostream* os) { *os << c.what; }

class DealRepriceTest : public QuotesTest, public ::testing::WithParamInterface<DealReprice> {};

// A raised list price moves an untyped selling price and its payments; a
// typed selling price stays as typed, so only the lease (whose residual is
// a percentage of the list total) moves.
TEST_P(DealRepriceTest, ARaisedPriceMovesThePaymentsThatFollowIt) {
  const DealReprice& c = GetParam();
  open_and_build_arden();
  buildlog.deal.opened = true;
  buildlog.deal.price_typed = c.price_typed;
  ASSERT_EQ(deal_inputs_from_text("price=14000\napr=6\nterm=60\nresidual-percent=55\n"
                                  "money-factor=0.00125\n",
                                  buildlog.deal.inputs),
            std::nullopt);
  SavedQuote q = capture_build(screen_engine(), buildlog);
  std::string style = read_file("styles/KASARDENS");
  style.replace(style.find("AR4; 11972; 13895;"), 18, "AR4; 11972; 14895;");
  write_file("styles/KASARDENS", style);
  ASSERT_EQ(open_quote_model(screen_engine(), q), std::nullopt);
  ReplayResult r = replay_build(screen_engine(), q, buildlog);
  std::string all;
  for (const std::string& d : quote_differences(q, r)) all += d + "\n";
  for (const std::string& d : c.differences) EXPECT_NE(all.find(d), std::string::npos) << c.what << "\n" << all;
  for (const std::string& d : c.absent) EXPECT_EQ(all.find(d), std::string::npos) << c.what << "\n" << all;
  ASSERT_TRUE(r.deal);
  EXPECT_EQ(r.deal->inputs.price, c.price_typed ? 1'400'000 : q.deal->inputs.price + 100'000) << c.what;
}

// With the price typed, the loan has nothing that moves, so its payment must be absent from the
// report. The lease still moves: 55 percent of a list 1000 higher makes the residual 550 higher.
INSTANTIATE_TEST_SUITE_P(
    Cases, DealRepriceTest,
    ::testing::Values(DealReprice{"price follows the list total", false,
                                  {"Deal selling price (the list total): ", "Deal loan payment: ",
                                   "Deal lease payment: "},
                                  {}},
                      DealReprice{"price typed", true,
                                  {"Deal lease payment: "},
                                  {"Deal selling price", "Deal loan payment"}}),
    [](const auto& info) { return test_name(info.param.what); });

}  // namespace
}  // namespace pricedesk::test
