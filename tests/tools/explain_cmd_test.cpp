// explain on the whole bundled catalogue and as a command: every style of
// every model, as chosen and after a few selections, every option it cannot
// take is looked for; each repair found, priced by quote with the repair's
// selections, gives the option with every rule holding and the repair's
// totals; and what no style can give is exactly what the lint reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "lib/quote_batch.h"
#include "lib/quote_engine.h"
#include "lib/session.h"
#include "pricebook/pricebook.h"
#include "selection/explain.h"
#include "selection/repairs.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {
namespace {

bool chosen(char s) { return s == 'S' || s == 'D'; }
bool obtained(char s) { return is_present(s) || s == 'D'; }
bool by_design(char s) { return s == status::kCaption || s == status::kHidden || s == status::kNote; }

BuildAction select_step(const bigbuf& b, int16_t xr) {
  BuildAction a;
  a.kind = 'A';
  std::snprintf(a.code, sizeof a.code, "%.7s", b.options[xr].id);
  a.ref = b.options[xr].ref;
  return a;
}

std::string code_of(const option& rec) { return record_code(rec); }

class ExplainBundled : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_FALSE(tools::enter_data_dir(PRICEDESK_DATA));
    tools::start_headless();
  }
  void TearDown() override {
    tools::stop_headless();
    ProgramTest::TearDown();
  }

  // Up to `count` selections that take and stay, picked by a fixed sequence.
  std::vector<BuildAction> some_selections(const PricingEngine& engine, int16_t style, unsigned seed, int count) {
    const bigbuf& loaded = engine.as_loaded();
    std::vector<BuildAction> steps;
    const int16_t first = loaded.stylecnt, cnt = records_in_use(loaded);
    for (int tries = 0; tries < 40 && static_cast<int>(steps.size()) < count; ++tries) {
      seed = seed * 1103515245u + 12345u;
      int16_t xr = static_cast<int16_t>(first + static_cast<int>((seed >> 8) % static_cast<unsigned>(cnt - first)));
      if (!is_selectable(WhatIfBuilds(engine, style, steps).build().options[xr].stat)) continue;
      std::vector<BuildAction> trial = steps;
      trial.push_back(select_step(loaded, xr));
      WhatIfBuilds room(engine, style, trial);
      bool all_stay = true;
      for (const BuildAction& a : trial)
        all_stay = all_stay && chosen(room.build().options[find_action_record(room.build(), a, first, cnt)].stat);
      if (all_stay) steps = trial;
    }
    return steps;
  }
};

TEST_F(ExplainBundled, EveryRepairQuotesAsItSays) {
  tools::QuoteEngine engine;
  ASSERT_FALSE(engine.open());
  struct Check {
    tools::QuoteRequest q;
    std::string target;
    BuildTotals after;
  };
  std::vector<Check> checks;
  int models = 0;
  engine.each_model([&](const tools::ListedModel& m) {
    if (!m.loaded) return;
    ++models;
    const auto loaded = std::make_unique<bigbuf>(engine.engine().as_loaded());
    const int16_t first = loaded->stylecnt, cnt = records_in_use(*loaded);
    for (int16_t s = 0; s < loaded->stylecnt; ++s)
      for (unsigned round = 0; round < 3; ++round) {
        std::vector<BuildAction> steps =
            round == 0 ? std::vector<BuildAction>{} : some_selections(engine.engine(), s, round * 7919u + static_cast<unsigned>(s), 3);
        WhatIfBuilds room(engine.engine(), s, steps);
        for (int16_t i = first; i < cnt; ++i) {
          char stat = room.build().options[i].stat;
          if (obtained(stat) || by_design(stat)) continue;
          RepairAnswer answer = find_repairs(room, i, 1);
          EXPECT_TRUE(answer.searched_all) << m.model << " " << code_of(loaded->options[s]) << " " << code_of(loaded->options[i]) << " after " << steps.size() << (steps.empty() ? "" : steps[0].code) << (steps.size() > 1 ? steps[1].code : "") << (steps.size() > 2 ? steps[2].code : "");
          if (answer.repairs.empty()) continue;
          const Repair& r = answer.repairs.front();
          Check c;
          c.q.make_file = m.make_file;
          c.q.make = m.make;
          c.q.model = m.model;
          c.q.style = code_of(loaded->options[s]);
          for (const BuildAction& a : steps) {
            int16_t xr = find_action_record(*loaded, a, first, cnt);
            if (std::find(r.remove.begin(), r.remove.end(), xr) == r.remove.end())
              c.q.selects.push_back(code_of(loaded->options[xr]));
          }
          for (int16_t x : r.add) c.q.selects.push_back(code_of(loaded->options[x]));
          c.target = code_of(loaded->options[i]);
          c.after = r.after;
          checks.push_back(c);
        }
      }
  });
  EXPECT_GE(models, 30);
  ASSERT_GT(checks.size(), 100u);
  for (const Check& c : checks) {
    SCOPED_TRACE(c.q.model + " " + c.q.style + " " + c.target);
    tools::QuoteOutcome o = engine.price(c.q);
    ASSERT_TRUE(o.priced()) << o.error;
    EXPECT_TRUE(o.notices.empty()) << o.notices.front().code << ": " << o.notices.front().reason;
    const bigbuf& b = engine.engine().build();
    int16_t xr = -1;
    for (int16_t i = b.stylecnt; i < records_in_use(b) && xr < 0; ++i)
      if (code_of(b.options[i]) == c.target) xr = i;
    ASSERT_GE(xr, 0);
    EXPECT_TRUE(obtained(b.options[xr].stat));
    EXPECT_EQ(totals_of(b).invoice, c.after.invoice);
    EXPECT_EQ(totals_of(b).list, c.after.list);
  }
}

// What no style offers is what the lint reports as never ordered.
TEST_F(ExplainBundled, LintAgreesWithNoRepairInAnyStyle) {
  tools::QuoteEngine engine;
  ASSERT_FALSE(engine.open());
  std::vector<std::string> never;
  engine.each_model([&](const tools::ListedModel& m) {
    if (!m.loaded) return;
    const auto loaded = std::make_unique<bigbuf>(engine.engine().as_loaded());
    for (int16_t i = loaded->stylecnt; i < records_in_use(*loaded); ++i)
      if (!by_design(loaded->options[i].orgstat) && styles_offering(engine.engine(), i).empty())
        never.push_back(m.model + " " + code_of(loaded->options[i]));
  });
  engine.close();
  tools::stop_headless();
  ToolResult lint = run_tool(tools::run_lint, {PRICEDESK_DATA});
  tools::start_headless();
  size_t reported = 0;
  for (const std::string& line : lines_of(lint.out))
    if (line.find("can never be ordered") != std::string::npos) ++reported;
  EXPECT_EQ(reported, never.size()) << lint.out;
  EXPECT_EQ(lint.status, never.empty() ? 0 : 1) << lint.out;
}

}  // namespace

class ExplainCommand : public ProgramTest {};

TEST_F(ExplainCommand, AnswersExitStatusesAndJson) {
  const std::string data = PRICEDESK_DATA;
  const tools::Args corsa = {data, "--make-file", "1", "--make", "TOLLAND", "--model", "Corsa", "--style", "C2D"};
  auto with = [&](std::vector<std::string> more) {
    tools::Args a = corsa;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* verdict;  // nullptr: no document
  };
  const std::vector<Row> rows = {
      {with({"--select", "CALEM", "HIALT", "--json"}), 0, "with_repair"},
      {with({"PNT01", "--json"}), 0, "orderable"},
      {with({"SUNRF", "--json"}), 1, "not_in_style"},
      {with({"NOSUCH", "--json"}), 1, nullptr},
      {{"--make-file", "1", "--make", "TOLLAND", "--model", "Corsa", "--style", "C2D", "--json"}, 2, nullptr},
      {{data, "--make-file", "1", "--make", "TOLLAND", "--model", "Corsa", "--style", "ZZZ", "SUNRF"}, 2, nullptr},
      {with({"--frobnicate", "SUNRF"}), 2, nullptr},
  };
  for (const Row& row : rows) {
    ToolResult r = run_tool(tools::run_explain, row.args);
    SCOPED_TRACE(row.args.back());
    EXPECT_EQ(r.status, row.status) << r.err;
    if (!row.verdict) {
      EXPECT_TRUE(r.out.empty());
      continue;
    }
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["verdict"], row.verdict);
    for (const char* key : {"code", "status", "reason", "repairs", "other_styles"}) EXPECT_TRUE(doc.contains(key)) << key;
  }
  ToolResult r = run_tool(tools::run_explain, with({"--select", "CALEM", "HIALT", "--json"}));
  nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["reason"]["kind"], "relation");
  EXPECT_EQ(doc["reason"]["by"], "CALEM");
  EXPECT_EQ(doc["reason"]["rule"], "e");
  ASSERT_EQ(doc["repairs"].size(), 1u);
  const nlohmann::json& repair = doc["repairs"][0];
  EXPECT_EQ(repair["remove"], nlohmann::json::array({"CALEM"}));
  EXPECT_EQ(repair["add"], nlohmann::json::array({"HIALT"}));
  EXPECT_EQ(repair["list_total"], 9965);
  EXPECT_EQ(repair["list_change"], -89);
  EXPECT_EQ(doc["other_styles"], nlohmann::json::array({"C2D", "C4D", "C4DGL"}));
  // The list-prices-only mode shows no invoice figure, in words or figures.
  ToolResult listed = run_tool(tools::run_explain, with({"--list-only", "--select", "CALEM", "HIALT", "--json"}));
  nlohmann::json list_doc = nlohmann::json::parse(listed.out);
  EXPECT_TRUE(list_doc["repairs"][0]["invoice_total"].is_null());
  EXPECT_TRUE(list_doc["repairs"][0]["invoice_change"].is_null());
  EXPECT_EQ(list_doc["repairs"][0]["list_total"], 9965);
  ToolResult listed_text = run_tool(tools::run_explain, with({"--list-only", "--select", "CALEM", "HIALT"}));
  EXPECT_EQ(listed_text.out.find("invoice"), std::string::npos) << listed_text.out;
  ToolResult text = run_tool(tools::run_explain, with({"--select", "CALEM", "HIALT"}));
  EXPECT_NE(text.out.find("1. remove CALEM; select HIALT: invoice 8610 (-76), list 9965 (-89)"), std::string::npos)
      << text.out;
}

}  // namespace pricedesk::test

namespace pricedesk::test {
namespace {

ToolResult batch_of(const std::string& input) {
  FILE* in = std::tmpfile();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  ToolResult r = run_tool(
      [in](const tools::Args& a, FILE* out, FILE* err) { return tools::run_quote_batch(a, in, out, err); },
      {PRICEDESK_DATA, "--batch"});
  std::fclose(in);
  return r;
}

}  // namespace

// quote --json --reasons gives every record its reason; a batch request
// asks for repairs with "explain" (and for the reasons with "reasons").
TEST_F(ExplainCommand, QuoteRecordsAndBatchRequests) {
  ToolResult q = run_tool(tools::run_quote, {PRICEDESK_DATA, "--make-file", "1", "--make", "TOLLAND", "--model",
                                             "Corsa", "--style", "C2D", "--select", "CALEM", "--json", "--reasons"});
  ASSERT_EQ(q.status, 0) << q.err;
  nlohmann::json doc = nlohmann::json::parse(q.out);
  for (const nlohmann::json& rec : doc["records"]) {
    ASSERT_TRUE(rec.contains("reason")) << rec["code"];
    if (rec["stored_code"] == "HIALT") {
      EXPECT_EQ(rec["reason"]["text"], "excluded by CALEM (its relation e), which you chose");
    }
    if (rec["stored_code"] == "CALEM") {
      EXPECT_EQ(rec["reason"]["kind"], "chosen");
    }
  }
  const std::string corsa = R"("make_file":1,"make":"TOLLAND","model":"Corsa","style":"C2D","select":["CALEM"])";
  ToolResult r = batch_of("{" + corsa + R"(,"explain":["HIALT","NOSUCH"]})" + "\n" + "{" + corsa +
                          R"(,"explain":"HIALT"})" + "\n{" + corsa + "}\n");
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  nlohmann::json asked = nlohmann::json::parse(lines[0]);
  ASSERT_EQ(asked["explain"].size(), 2u);
  EXPECT_EQ(asked["explain"][0]["repairs"][0]["remove"], nlohmann::json::array({"CALEM"}));
  EXPECT_EQ(asked["explain"][0]["repairs"][0]["list_total"], 9965);
  EXPECT_EQ(asked["explain"][1]["error"], "no option carries this code");
  EXPECT_FALSE(asked["records"][0].contains("reason"));
  nlohmann::json wrong = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(wrong["error"]["field"], "explain");
  EXPECT_FALSE(nlohmann::json::parse(lines[2]).contains("explain"));
}

}  // namespace pricedesk::test

namespace pricedesk::test {

// What POST /v1/quote answers with: the batch's answer to one request.
TEST_F(ExplainCommand, TheServersAnswerCarriesTheRepairs) {
  ASSERT_FALSE(tools::enter_data_dir(PRICEDESK_DATA));
  tools::start_headless();
  {
    tools::QuoteEngine engine;
    tools::QuoteOutcome outcome;
    nlohmann::json doc = tools::answer_request(
        R"({"make_file":1,"make":"TOLLAND","model":"Corsa","style":"C2D","explain":["KEYLESS"]})", engine, outcome);
    ASSERT_EQ(doc["explain"].size(), 1u) << doc.dump();
    EXPECT_EQ(doc["explain"][0]["repairs"][0]["add"], nlohmann::json::array({"PWRLK", "KEYLESS"}));
    EXPECT_EQ(doc["explain"][0]["repairs"][0]["list_total"], 10270);
    engine.close();
  }
  tools::stop_headless();
}

}  // namespace pricedesk::test
