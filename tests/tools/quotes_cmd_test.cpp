// The quotes command on a data folder with saved quotes: each action's
// output and exit status, names with hostile bytes shown safely, JSON that
// parses back, and reprice on changed data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quotes/replay.h"
#include "selection/screenengine.h"
#include "quotes/store.h"
#include "support/pg_server.h"
#include "support/quotes_fixture.h"
#include "support/store_reads.h"
#include "tools/tool_run.h"

namespace pricedesk::test {
namespace {

// The ESC, the quotes and the BEL each need different handling: the text views must replace the
// control bytes, while JSON must escape them and give them back exactly.
const std::string kHostile = "Ann \x1b[2J; \"O'Hara\"\x07";

class QuotesCommandTest : public QuotesTest {
 protected:
  void SetUp() override {
    QuotesTest::SetUp();
    open_and_build_arden();
    SavedQuote q = capture_build(screen_engine(), buildlog);
    q.customer = kHostile;
    q.note = "stock 77\n";
    // A loan on the list total as it was: repricing moves its payment.
    q.deal = DealVisit{true, false, {}};
    ASSERT_EQ(deal_inputs_from_text("apr=6\nterm=60\ndown=2000\ntax=6.25\n", q.deal->inputs), std::nullopt);
    follow_list_total(*q.deal, q.figures.total_list * 100);
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    ASSERT_EQ(store->save(q), std::nullopt);
    id_ = q.id;
    end_run();
  }
  ToolResult quotes(std::vector<std::string> args) {
    args.insert(args.begin(), dir());
    return run_tool(tools::run_quotes, args);
  }
  int64_t id_ = 0;
};

TEST_F(QuotesCommandTest, ListShowAndExportShowTheQuoteSafely) {
  ToolResult list = quotes({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(std::to_string(id_) + "\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("KASTOR Arden AR4"), std::string::npos) << list.out;
  ToolResult show = quotes({"show", std::to_string(id_)});
  EXPECT_EQ(show.status, 0) << show.err;
  for (const char* want : {"Customer: Ann  [2J; \"O'Hara\" ", "  1. select PKG1 (#", "  2. select ENG2",
                           "Printout:\n", "Note: stock 77 \n", "Deal (selling price the list total):\n",
                           "  apr=6.000\n", "  term=60\n", "Monthly payment"})
    EXPECT_NE(show.out.find(want), std::string::npos) << want << "\n" << show.out;
  ToolResult plain = quotes({"export"});
  EXPECT_EQ(plain.status, 0);
  for (const ToolResult* r : {&list, &show, &plain})
    EXPECT_EQ(r->out.find_first_of("\x1b\x07"), std::string::npos) << r->out;

  ToolResult json = quotes({"export", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  nlohmann::json all = nlohmann::json::parse(json.out);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["customer"], kHostile);
  EXPECT_EQ(all[0]["style"]["code"], "AR4");
  EXPECT_EQ(all[0]["steps"].size(), 2u);
  EXPECT_EQ(all[0]["steps"][0]["step"], "select");
  EXPECT_GT(all[0]["figures"]["total"]["list"].get<int64_t>(), 0);
  EXPECT_EQ(all[0]["deal"]["price_typed"], false);
  EXPECT_EQ(all[0]["deal"]["inputs"]["term"], "60");
  EXPECT_EQ(all[0]["deal"]["inputs"]["down"], "2000.00");
  // The deal's figures beside its inputs, as `deal --json` works them out.
  const nlohmann::json& loan = all[0]["deal"]["figures"]["loan"];
  ASSERT_TRUE(loan.is_object()) << all[0]["deal"].dump();
  EXPECT_EQ(loan["number_of_payments"], 60);
  EXPECT_NE(loan["monthly_payment"].get<std::string>(), "0.00");
}

// What `show` and `list` say of a quote is for a dealer to read: the
// model year as a year, the owner's name as typed, the note on the list.
TEST_F(QuotesCommandTest, ShowAndListSpeakTheDealersWords) {
  {
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    std::optional<SavedQuote> q = read_quote(*store, id_);
    ASSERT_TRUE(q);
    q->owner = "Property of  Main Street Motors ";
    ASSERT_EQ(store->save(*q), std::nullopt);
  }
  ToolResult show = quotes({"show", std::to_string(id_)});
  EXPECT_NE(show.out.find("\nModel year: 1993\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("\nOwner: Main Street Motors\n"), std::string::npos) << show.out;
  ToolResult list = quotes({"list"});
  EXPECT_NE(list.out.find("\tstock 77 \n"), std::string::npos) << list.out;
}

TEST_F(QuotesCommandTest, RepriceSaysWhatChangedAndExitsByIt) {
  ToolResult same = quotes({"reprice"});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "");

  std::string style = read_file("styles/KASARDENS");
  style.replace(style.find("AR4; 11972; 13895;"), 18, "AR4; 11972; 14895;");
  write_file("styles/KASARDENS", style);
  ToolResult changed = quotes({"reprice"});
  EXPECT_EQ(changed.status, 1) << changed.err;
  for (const char* want : {"Ann  [2J", "Style list: 13895 -> 14895", "Total list: ", "The price data of this model changed since the quote was saved (20",
                           "Deal selling price (the list total): ", "Deal loan payment: "})
    EXPECT_NE(changed.out.find(want), std::string::npos) << want << "\n" << changed.out;

  std::remove("config.93");
  EXPECT_EQ(quotes({"reprice"}).status, 2);
}

// A step refused when the quote was saved (RACK, excluded by SUNRF) is
// named once the data would let it through, and nothing is added.
TEST_F(QuotesCommandTest, RepriceNamesARefusedStepTheDataWouldNowLetThrough) {
  open_bundled_catalogue();
  ASSERT_NO_FATAL_FAILURE(build_wagon_with_rack_refused());
  SavedQuote q = capture_build(screen_engine(), buildlog);
  q.customer = "Wagon Buyer";
  {
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    ASSERT_EQ(store->save(q), std::nullopt);
  }
  end_run();
  ASSERT_NO_FATAL_FAILURE(let_rack_through());
  ToolResult r = quotes({"reprice"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("Wagon Buyer"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  RACK was refused when saved; it could be added now\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Options list"), std::string::npos) << r.out;
}

// `copy` moves every quote with its steps and deal between the engines,
// numbers kept, checked by digest; run again it finds them there; a number
// the target gives to another quote is refused, not overwritten.  Shown
// from either store, a quote reads the same.
TEST_F(QuotesCommandTest, CopyMovesEveryQuoteBetweenTheEnginesAndCanRunAgain) {
  PD_REQUIRE_POSTGRES();
  const std::string pg = PostgresServer::shared().fresh_database();
  ASSERT_FALSE(pg.empty());
  int64_t second = 0;
  {
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    SavedQuote gone = *read_quote(*store, id_), kept = gone, unsaved = gone;
    gone.id = 0;
    ASSERT_EQ(store->save(gone), std::nullopt);
    ASSERT_EQ(store->remove(gone.id), std::nullopt);  // a gap in the numbers
    kept.id = 0;
    kept.customer = "Second Customer";
    ASSERT_EQ(store->save(kept), std::nullopt);
    second = kept.id;
    unsaved.id = 0;
    ASSERT_EQ(store->keep_unsaved_build(unsaved), std::nullopt);
  }
  const std::string file = dir() + "/quotes.db";
  ToolResult first = run_tool(tools::run_quotes, {"copy", file, pg});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "2 quotes copied, 0 already there, 2 of 2 checked by digest\n");
  ToolResult again = run_tool(tools::run_quotes, {"copy", file, pg});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "0 quotes copied, 2 already there, 2 of 2 checked by digest\n");
  for (int64_t id : {id_, second}) {
    ToolResult here = quotes({"show", std::to_string(id)});
    ToolResult there = run_tool(tools::run_quotes, {"--store", pg, "show", std::to_string(id)});
    EXPECT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out, here.out);
  }
  ToolResult checked = run_tool(tools::run_quotes, {"--store", pg, "check"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, pg + ": 2 quotes, ok\n");
  {
    // Numbers given on the new store come after the copied ones.
    auto store = open_store(pg);
    ASSERT_TRUE(store);
    SavedQuote next = *read_quote(*store, second);
    next.id = 0;
    ASSERT_EQ(store->save(next), std::nullopt);
    EXPECT_GT(next.id, second);
  }
  ToolResult back = run_tool(tools::run_quotes, {"copy", pg, dir() + "/back.db"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "3 quotes copied, 0 already there, 3 of 3 checked by digest\n");

  // Another store whose quote 1 is someone else's: refused, nothing replaced.
  {
    auto other = open_store(dir() + "/other.db");
    ASSERT_TRUE(other);
    SavedQuote stranger = *read_quote(*open_store("quotes.db"), id_);
    stranger.id = 0;
    stranger.customer = "A Stranger";
    ASSERT_EQ(other->save(stranger), std::nullopt);
    ASSERT_EQ(stranger.id, id_);
  }
  ToolResult clash = run_tool(tools::run_quotes, {"copy", dir() + "/other.db", pg});
  EXPECT_EQ(clash.status, 1) << clash.out;
  EXPECT_NE(clash.err.find("already has a different quote " + std::to_string(id_)), std::string::npos)
      << clash.err;
  ToolResult still = run_tool(tools::run_quotes, {"--store", pg, "show", std::to_string(id_)});
  EXPECT_EQ(still.out.find("A Stranger"), std::string::npos) << still.out;
}

// A password in the store's address is refused before anything connects,
// and the message does not show it.
TEST_F(QuotesCommandTest, APasswordInTheStoresAddressIsRefused) {
  ToolResult r = run_tool(tools::run_quotes,
                          {"--store", "postgresql://dealer:s3cret@localhost/quotes", "list"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a password in the address is refused"), std::string::npos) << r.err;
  EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos) << r.err;
}

TEST_F(QuotesCommandTest, ExitStatusesOfTheOtherActions) {
  const std::string id = std::to_string(id_);
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"show", "999"}, 1},   {{"delete", "999"}, 1}, {{"show"}, 2},      {{"show", "x"}, 2},
      {{"frobnicate"}, 2},    {{"list", "extra"}, 2}, {{"delete", id}, 0}, {{"delete", id}, 1},
      {{"list"}, 0},
  };
  for (const Case& c : cases) {
    ToolResult r = quotes(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << (c.args.size() > 1 ? " " + c.args[1] : "") << ": " << r.err;
  }
  for (const char* action : {"list", "export", "show"}) {
    std::vector<std::string> args = {dir() + "/nope", action};
    if (std::string(action) == "show") args.push_back(id);
    ToolResult none = run_tool(tools::run_quotes, args);
    EXPECT_EQ(none.status, 2) << action << ": " << none.err;
    EXPECT_NE(none.err.find("nope: no such folder"), std::string::npos) << none.err;
  }
  write_file("quotes.db", "not a database at all, but the user's notes\n");
  ToolResult refused = quotes({"list"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("quotes.db"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file("quotes.db"), "not a database at all, but the user's notes\n");
}

}  // namespace
}  // namespace pricedesk::test
