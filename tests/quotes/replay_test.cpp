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
#include "quotes/replay.h"
#include "quotes/store.h"
#include "selection/buildlog.h"
#include "selection/stylelist.h"
#include "shell/notices.h"

namespace pricedesk::test {
namespace {

// A random build on the loaded model, the way the style list and the
// options screen take their steps.  False when the model has no style.
bool random_build(std::mt19937& rng, int steps) {
  refresh_working_pricebook();
  start_build_log();
  const int16_t stylecnt = book.base->stylecnt, cnt = records_in_use(*book.base);
  if (stylecnt <= 0 || cnt <= stylecnt) return false;
  auto pick = [&](int lo, int hi) { return static_cast<int16_t>(lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo))); };
  auto typed = [&] { return std::to_string(rng() % 40000); };
  if (rng() % 3 == 0) {
    int16_t s = pick(0, stylecnt);
    BuildAction a = make_action('L', s, typed().c_str());
    apply_action_at(s, a);
    record_action(a);
  }
  select_style_headless(pick(0, stylecnt));
  static const char kinds[] = "AAAADDTTTeisP";
  for (int i = 0; i < steps; ++i) {
    int16_t xr = pick(stylecnt, cnt);
    char kind = kinds[rng() % (sizeof kinds - 1)];
    BuildAction a = make_action(kind, xr, kind == 'P' ? typed().c_str() : "");
    a.refused = apply_action_at(xr, a) == ActionOutcome::refused;
    record_action(a);
  }
  return true;
}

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
  std::string why;
  auto store = QuoteStore::open("quotes.db", why);
  ASSERT_TRUE(store) << why;
  std::mt19937 rng(14);
  auto snapshot = std::make_unique<bigbuf>();
  int builds = 0;
  for (const ModelRef& m : every_model()) {
    ASSERT_TRUE(load(m)) << m.name;
    for (int round = 0; round < 4; ++round) {
      if (!random_build(rng, 4 + round * 6)) break;
      SavedQuote q = capture_build();
      *snapshot = *book.base;
      ASSERT_EQ(store->save(q), std::nullopt);
      auto back = store->get(q.id, why);
      ASSERT_TRUE(back) << why;
      std::string what = m.name + " round " + std::to_string(round);
      ReplayResult r = replay_build(*back);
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

struct ChangedData {
  const char* what;
  const char* from;  // text in the style file, and what it becomes
  const char* to;
  std::vector<std::string> differences;  // each must be among those reported
};

class ChangedDataTest : public QuotesTest, public ::testing::WithParamInterface<ChangedData> {};

// The refusals are told by the replay's own notices: with the program's
// sink in place and no key to give, a replay draws nothing and waits for
// nothing.
TEST_P(ChangedDataTest, ReplayNamesEachDifference) {
  const ChangedData& c = GetParam();
  open_bundled_catalogue();
  build_arden();
  SavedQuote q = capture_build();

  std::string style = read_file("styles/KASARDENS");
  size_t at = style.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  write_file("styles/KASARDENS", style.replace(at, std::string(c.from).size(), c.to));
  std::string why;
  ASSERT_EQ(open_quote_model(q), std::nullopt);
  const std::string screen = screen_dump();
  std::vector<std::string> diffs = quote_differences(q, replay_build(q));
  EXPECT_EQ(screen_dump(), screen) << c.what;
  EXPECT_EQ(notice_sink(), nullptr) << "the program's boxes are back after a replay";
  std::string all;
  for (const std::string& d : diffs) all += d + "\n";
  EXPECT_NE(all.find("Data changed: "), std::string::npos) << all;
  for (const std::string& d : c.differences) EXPECT_NE(all.find(d), std::string::npos) << c.what << "\n" << all;
}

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

}  // namespace
}  // namespace pricedesk::test
