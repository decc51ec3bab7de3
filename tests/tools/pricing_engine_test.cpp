// Pricing engines are values: several price at once on several threads
// with the answers one engine alone gives, a copy prices a what-if without
// touching the build it was copied from, and the batch's model cache is
// bounded by the memory its models take.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "lib/commands.h"
#include "lib/quote_engine.h"
#include "lib/session.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

struct Vehicle {
  const char* model;
  const char* style;
  std::vector<std::string> selects;
};

const Vehicle kVehicles[] = {
    {"Corsa", "C2D", {"AC"}},
    {"Corsa Wagon", "CW5", {"SUNRF", "RACK"}},
    {"Meridian", "M2D", {"PWRLK", "KEYLESS"}},
    {"Sentinel", "S4D", {}},
};

tools::QuoteRequest request_for(const Vehicle& v) {
  tools::QuoteRequest q;
  q.make_file = 1;
  q.make = "TOLLAND";
  q.model = v.model;
  q.style = v.style;
  q.selects = v.selects;
  q.form = 3;
  return q;
}

std::string printout(PricingEngine& engine) {
  char* text = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&text, &size);
  engine.write_printout(mem, 3, false);
  std::fclose(mem);
  std::string out(text, size);
  std::free(text);
  return out;
}

// Each vehicle's printout and exit status, priced by one engine of the
// calling thread, `rounds` times over.
std::vector<std::string> price_all(int rounds) {
  tools::start_headless();
  tools::QuoteEngine engine;
  std::vector<std::string> out;
  for (int r = 0; r < rounds; ++r)
    for (const Vehicle& v : kVehicles) {
      tools::QuoteOutcome o = engine.price(request_for(v));
      out.push_back(std::to_string(o.status) + "\n" + (o.priced() ? printout(engine.engine()) : o.error));
    }
  tools::stop_headless();
  return out;
}

}  // namespace

class PricingEngineTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(tools::enter_data_dir(PRICEDESK_DATA), std::nullopt);
  }
};

TEST_F(PricingEngineTest, SeveralThreadsPriceAsOneEngineDoes) {
  const std::vector<std::string> alone = price_all(1);
  ASSERT_EQ(alone.size(), std::size(kVehicles));
  for (const std::string& a : alone) EXPECT_NE(a.find("PRICE SUMMARY"), std::string::npos) << a;
  constexpr size_t kThreads = 4;
  constexpr int kRounds = 100;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) threads.emplace_back([&got, t] { got[t] = price_all(kRounds); });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), alone.size() * kRounds);
    for (size_t i = 0; i < got[t].size(); ++i) EXPECT_EQ(got[t][i], alone[i % alone.size()]) << t;
  }
}

TEST_F(PricingEngineTest, CopyPricesAWhatIfAlone) {
  tools::start_headless();
  tools::QuoteEngine quotes;
  ASSERT_TRUE(quotes.price(request_for(kVehicles[0])).priced());
  PricingEngine& build = quotes.engine();
  const std::string before = printout(build);
  const long total = build.list_total();

  PricingEngine what_if(build);
  const CodeMatch sunroof = what_if.match_option("SUNRF");
  ASSERT_GE(sunroof.record, 0);
  BuildAction add;
  add.kind = 'A';
  StepOutcome o = what_if.take(sunroof.record, add);
  // C2D has no sunroof: the copy is told why, the build is as it was.
  EXPECT_EQ(o.kind, StepOutcome::Refused);
  EXPECT_EQ(o.rule, StepOutcome::Status);
  EXPECT_EQ(refusal_reason(o), "it is not available with this style (status 'E')");
  const CodeMatch tint = what_if.match_option("TINT");
  ASSERT_GE(tint.record, 0);
  EXPECT_TRUE(what_if.take(tint.record, add).done());
  EXPECT_GT(what_if.list_total(), total);
  EXPECT_EQ(build.list_total(), total);
  EXPECT_EQ(printout(build), before);
  EXPECT_NE(printout(what_if), before);
  tools::stop_headless();
}

// The list-prices-only mode is each engine's own: on one thread, a dealer's
// engine and an ordinary one print their own invoice columns, and a what-if
// copy keeps the mode of the build it was copied from.
TEST_F(PricingEngineTest, ListPricesOnlyIsEachEnginesOwn) {
  tools::start_headless();
  tools::QuoteEngine dealer, ordinary;
  tools::QuoteRequest q = request_for(kVehicles[0]);
  q.list_only = true;
  ASSERT_TRUE(dealer.price(q).priced());
  q.list_only = false;
  ASSERT_TRUE(ordinary.price(q).priced());
  const std::string list_only = printout(dealer.engine());
  EXPECT_EQ(list_only.find("INVOICE"), std::string::npos) << list_only;
  EXPECT_NE(printout(ordinary.engine()).find("INVOICE"), std::string::npos);
  PricingEngine what_if(dealer.engine());
  EXPECT_EQ(printout(what_if), list_only);
  tools::stop_headless();
}

// The headless "these steps on a fresh build of this style" gives what
// quote gives for the same selections, and a typed price is asked for.
TEST_F(PricingEngineTest, TryBuildAndTypedPrice) {
  tools::start_headless();
  tools::QuoteEngine quotes;
  tools::QuoteRequest q = request_for(kVehicles[1]);  // Corsa Wagon CW5: SUNRF, then RACK refused
  ASSERT_TRUE(quotes.price(q).priced());
  PricingEngine& priced = quotes.engine();
  const std::string summary = printout(priced);
  std::string statuses;
  for (int i = 0; i < records_in_use(priced.build()); ++i) statuses += priced.build().options[i].stat;

  PricingEngine what_if(priced);
  std::vector<BuildAction> steps(3);
  const char* codes[] = {"SUNRF", "RACK", "NOPE"};
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].kind = 'A';
    std::snprintf(steps[i].code, sizeof steps[i].code, "%-7s", codes[i]);
  }
  PricingEngine::BuildResult r = what_if.try_build(priced.build().selstyxr, steps);
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_TRUE(r.steps[0].done());
  EXPECT_EQ(r.steps[1].kind, StepOutcome::Refused);
  EXPECT_EQ(r.steps[1].status, status::kExcluded);
  EXPECT_EQ(r.steps[2].kind, StepOutcome::NoRecord);
  EXPECT_EQ(r.statuses, statuses);
  EXPECT_EQ(r.list_total, priced.list_total());
  EXPECT_EQ(printout(what_if), summary);

  const int16_t sunroof = what_if.match_option("SUNRF").record;
  StepOutcome ask = what_if.type_price(sunroof, 'P', std::nullopt);
  EXPECT_EQ(ask.kind, StepOutcome::NeedsPrice);
  EXPECT_EQ(ask.list, what_if.build().options[sunroof].dislist);
  EXPECT_TRUE(what_if.type_price(sunroof, 'P', "999").done());
  EXPECT_EQ(what_if.build().options[sunroof].dislist, 999);
  EXPECT_EQ(printout(priced), summary);
  tools::stop_headless();
}

// A style's typed list price is typed on the style list, before Enter
// chooses the style: the build prices the style at it.
TEST_F(PricingEngineTest, TryBuildTakesAStylesTypedPriceBeforeChoosingIt) {
  tools::start_headless();
  tools::QuoteEngine quotes;
  ASSERT_TRUE(quotes.price(request_for(kVehicles[3])).priced());
  PricingEngine what_if(quotes.engine());
  const int16_t style = what_if.build().selstyxr;
  std::vector<BuildAction> steps{make_action(what_if.build(), 'L', style, "20000")};
  PricingEngine::BuildResult r = what_if.try_build(style, steps);
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_TRUE(r.steps[0].done());
  const bigbuf& b = what_if.build();
  EXPECT_EQ(b.options[style].dislist, 20000);
  EXPECT_EQ(r.list_total, 20000L + b.shlist + b.optlist);
  tools::stop_headless();
}

TEST_F(PricingEngineTest, ModelCacheIsBoundedByMemory) {
  tools::start_headless();
  const size_t two_models = 2 * (sizeof(PricingEngine::LoadedModel) + kTextAreaSize);
  struct Case {
    size_t memory;
    std::vector<int> vehicles;  // priced in this order
    long reads;
  };
  // Three models priced twice over in turn: two kept are none kept.  A
  // model priced again is the most recently used, so the other one goes.
  for (const Case& c : {Case{tools::QuoteEngine::kDefaultModelMemory, {0, 1, 2, 0, 1, 2}, 3},
                        Case{1, {0, 1, 2, 0, 1, 2}, 6}, Case{two_models, {0, 1, 2, 0, 1, 2}, 6},
                        Case{two_models, {0, 1, 0, 2, 0, 1}, 4}}) {
    SCOPED_TRACE(c.memory);
    tools::QuoteEngine engine(c.memory);
    for (int v : c.vehicles) EXPECT_TRUE(engine.price(request_for(kVehicles[v])).priced());
    EXPECT_EQ(engine.models_read(), c.reads);
  }
  tools::stop_headless();
}

// Each engine reads a configuration of its own: a second catalogue in one
// run starts from nothing the first one left (its screen messages once
// piled onto the other's).
TEST(EngineConfiguration, EachCatalogueItsOwn) {
  ToolResult d = run_tool(tools::run_diff, {std::string(PRICEDESK_FIXTURES) + "/tools/clean",
                                            std::string(PRICEDESK_FIXTURES) + "/tools/broken"});
  EXPECT_NE(d.out.find("messages catalogue: [\"Test prices.\"] -> []"), std::string::npos) << d.out;
  ToolResult e = run_tool(tools::run_export, {PRICEDESK_DATA, "--json"});
  nlohmann::json doc = nlohmann::json::parse(e.out);
  EXPECT_EQ(doc["messages"].size(), 3u) << doc["messages"].dump();
}

}  // namespace pricedesk::test
