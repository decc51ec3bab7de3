// The deal command and the worksheet screen: the same inputs give the same
// figures on screen, on the printed deal sheet and from the tool.
#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue/modelload.h"
#include "shell/state.h"
#include "support/harness.h"
#include "tools/quote_fixture.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;

// Keys for the screens, with a snapshot of the whole screen wherever the
// script holds kSnap.
class SnapKeys : public KeySource {
 public:
  // Typed text gives codes from 0 to 255, so a negative marker cannot be mistaken for a typed
  // character.
  static constexpr int kSnap = -2;
  void push(std::initializer_list<int> codes) { keys_.insert(keys_.end(), codes); }
  void type(const std::string& text) {
    for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
  }
  // Markers are handled when the program asks for its next key, so a snapshot shows the screen
  // after the key before it has been worked off. The marker itself is not handed to the program. A
  // marker at the very end of a script is still recorded before KeysExhausted is thrown.
  int next_key() override {
    while (!keys_.empty() && keys_.front() == kSnap) {
      keys_.pop_front();
      std::vector<std::string> rows;
      for (int r = 0; r < 25; ++r) rows.push_back(row_text(r));
      snaps.push_back(rows);
    }
    if (keys_.empty()) throw KeysExhausted();
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool key_waiting() override { return !keys_.empty(); }
  // Ignoring the flush keeps the keys queued in advance; otherwise a screen that flushes on entry
  // would throw away the rest of the script.
  void flush() override {}
  std::vector<std::vector<std::string>> snaps;
  size_t left() const { return keys_.size(); }

 private:
  std::deque<int> keys_;
};

// Takes a field by zero-based row and column and trims the blanks on both sides. An all-blank
// field gives an empty string: the first erase removes everything, and npos + 1 wraps to 0 in the
// second. A column beyond the row's length makes substr throw.
std::string cut(const std::vector<std::string>& rows, int row, int col, int len) {
  std::string s = rows[static_cast<size_t>(row)].substr(static_cast<size_t>(col), static_cast<size_t>(len));
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string no_commas(std::string s) {
  std::erase(s, ',');
  return s;
}

// Each typed field: how many Down presses from the field before, and the text.
struct Typed {
  // Enter after a field's text does not count as a move, so the distance is made up of Down
  // presses alone.
  int downs;
  // The option and the text also go to the command line, which gives the screen and the tool the
  // same inputs.
  const char* option;
  const char* text;
};

// The order is that of the fields on the worksheet, since the keys can only move down. The steps
// add up: --trade is 4 fields below --price, and --acq-fee, the last, is 18 below it. Inserting or
// moving a field on the screen means changing the count of the entry after it.
const std::vector<Typed> kTyped = {
    {0, "--price", "18500.5"}, {4, "--trade", "3000"},  {1, "--payoff", "4200"},
    {2, "--down", "1500"},     {1, "--tax", "6.25"},    {3, "--apr", "7.9"},
    {1, "--term", "48"},       {1, "--lease", "39"},    {1, "--residual-percent", "52"},
    {2, "--money-factor", ".00125"}, {2, "--acq-fee", "595"},
};

}  // namespace

class DealTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("tools/quote", ".");
    // Must follow the base set-up, so that the snapshot source is the one in place when the test
    // starts.
    keyboard_set_source(&snap_);
  }

  // Runs the command on the fixture in the working directory and parses its output. The style and
  // package named here have to be the ones the screen test picks by keys, or the two sets of
  // figures would describe different vehicles.
  json deal_json(const std::vector<std::string>& extra) {
    tools::Args args = {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                        "--style", "S4", "--select", "PKG", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolResult r = run_tool(tools::run_deal, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }

  SnapKeys snap_;
};

TEST_F(DealTest, ScreenShowsTheFiguresOfTheDealCommand) {
  open_quote_make_file();
  // The first style, the package, the worksheet: first as it opens, then
  // with every field typed and the tax switched to up front.
  snap_.push({key::Enter, key::Down, key::Ins, key::AltD, SnapKeys::kSnap});
  for (const Typed& t : kTyped) {
    for (int i = 0; i < t.downs; ++i) snap_.push({key::Down});
    snap_.type(t.text);
    snap_.push({key::Enter});
  }
  snap_.push({key::Down, ' ', SnapKeys::kSnap, key::Esc});
  // Opened again in the same visit, the worksheet shows what was typed;
  // after leaving the options screen it starts afresh.
  snap_.push({key::AltD, SnapKeys::kSnap, key::Esc, key::Esc, key::Enter, key::Down, key::Ins,
              key::AltD, SnapKeys::kSnap,
              key::Esc, key::Esc, key::Esc});
  procmodel(0);
  EXPECT_EQ(snap_.left(), 0u);
  ASSERT_EQ(snap_.snaps.size(), 4u);

  reset_program_state();
  json fresh = deal_json({});
  std::vector<std::string> typed_args;
  for (const Typed& t : kTyped) typed_args.insert(typed_args.end(), {t.option, t.text});
  typed_args.push_back("--tax-upfront");
  json f = deal_json(typed_args);

  const auto& opened = snap_.snaps[0];
  EXPECT_EQ(no_commas(cut(opened, 1, 28, 14)), fresh["inputs"]["price"]);
  EXPECT_EQ(no_commas(cut(opened, 1, 67, 11)), fresh["loan"]["monthly_payment"]);

  const auto& s = snap_.snaps[1];
  struct Shown {
    int row, col, len;
    std::string expected;
  } shown[] = {
      {15, 28, 14, f["sale"]["taxable_amount"]},
      {16, 28, 14, f["sale"]["sales_tax"]},
      {17, 28, 14, f["sale"]["amount_financed"]},
      {1, 67, 11, f["loan"]["monthly_payment"]},
      {2, 67, 11, std::to_string(f["loan"]["number_of_payments"].get<int>())},
      {3, 67, 11, f["loan"]["final_payment"]},
      {4, 67, 11, f["loan"]["total_of_payments"]},
      {5, 67, 11, f["loan"]["finance_charge"]},
      {6, 67, 11, f["loan"]["apr_from_schedule"].get<std::string>() + " ok"},
      {8, 67, 11, f["inputs"]["residual-percent"]},
      {9, 67, 11, f["lease"]["residual_value"]},
      {10, 67, 11, f["lease"]["money_factor"]},
      {11, 67, 11, f["lease"]["lease_apr"]},
      {14, 67, 11, f["lease"]["gross_capitalised_cost"]},
      {15, 67, 11, f["lease"]["capitalised_cost_reduction"]},
      {16, 67, 11, f["lease"]["adjusted_capitalised_cost"]},
      {17, 67, 11, f["lease"]["depreciation_monthly"]},
      {18, 67, 11, f["lease"]["rent_charge_monthly"]},
      {19, 67, 11, f["lease"]["base_monthly_payment"]},
      {20, 67, 11, f["lease"]["monthly_tax"]},
      {21, 67, 11, f["lease"]["monthly_payment"]},
      {22, 67, 11, f["lease"]["amount_due_at_signing"]},
  };
  for (const Shown& w : shown) EXPECT_EQ(no_commas(cut(s, w.row, w.col, w.len)), w.expected) << "row " << w.row;
  const char* terms[] = {"24", "36", "48", "60", "72"};
  for (size_t d = 0; d < 3; ++d) {
    const int row = 20 + static_cast<int>(d);
    EXPECT_EQ(cut(s, row, 1, 9), no_commas(f["grid"][d]["cash_down"]));
    for (int t = 0; t < 5; ++t)
      EXPECT_EQ(cut(s, row, 10 + 8 * t, 8), no_commas(f["grid"][d][terms[t]])) << d << " " << t;
  }
  EXPECT_EQ(f["inputs"]["tax-upfront"], "yes");
  EXPECT_EQ(cut(s, 13, 67, 11), "yes");

  EXPECT_EQ(snap_.snaps[2], s);  // kept for the visit
  EXPECT_EQ(snap_.snaps[3], opened);  // a new visit starts afresh
}

TEST_F(DealTest, DealSheetAndSchedulePrinted) {
  std::snprintf(config.userid, sizeof config.userid, "Property of  Acme Motors ");
  open_quote_make_file();
  snap_.push({key::Enter, key::AltD});
  snap_.type("12000");
  // F8 is pressed once on the worksheet and once on the schedule that F2 opens, so both end up on
  // the paper checked below.
  snap_.push({key::Enter, key::F8, key::F2, SnapKeys::kSnap, key::F8, key::Esc, key::Esc, key::Esc,
              key::Esc});
  procmodel(0);
  EXPECT_EQ(snap_.left(), 0u);
  std::string paper = printed();
  EXPECT_NE(paper.find("  Property of  Acme Motors"), std::string::npos);
  EXPECT_NE(paper.find("PRICE SUMMARY"), std::string::npos);
  EXPECT_NE(paper.find("DEAL WORKSHEET"), std::string::npos);
  // 12,000.00 at 0% over 60 months: 200.00 a month, sixty times.
  EXPECT_NE(paper.find("Monthly payment                            200.00"), std::string::npos);
  EXPECT_NE(paper.find("     60         200.00           0.00         200.00           0.00"),
            std::string::npos);
  ASSERT_EQ(snap_.snaps.size(), 1u);
  EXPECT_EQ(cut(snap_.snaps[0], 1, 2, 22), "1         200.00");
  // Payments start at row 1 and this line is row 24, which leaves 23 of the 25 rows for payments.
  EXPECT_NE(snap_.snaps[0][24].find(" 23 of 60"), std::string::npos);
}

// Sums past 100,000,000.00: every figure shown in full (without commas
// where they do not fit), the grid in whole dollars, no stars.
TEST_F(DealTest, ScreenShowsSumsPastOneHundredMillion) {
  open_quote_make_file();
  snap_.push({key::Enter, key::AltD});
  snap_.type("99999999.99");
  snap_.push({key::Enter, key::Down});
  snap_.type("99999999.99");
  snap_.push({key::Enter, SnapKeys::kSnap, key::Esc, key::Esc, key::Esc});
  procmodel(0);
  ASSERT_EQ(snap_.snaps.size(), 1u);
  const auto& s = snap_.snaps[0];
  ToolResult r = run_tool(tools::run_deal, {"--price", "99999999.99", "--add-ons", "99999999.99", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  json f = json::parse(r.out);
  EXPECT_EQ(no_commas(cut(s, 1, 67, 12)), f["loan"]["monthly_payment"]);
  EXPECT_EQ(cut(s, 4, 66, 13), f["loan"]["total_of_payments"]);  // 199999999.98
  EXPECT_EQ(no_commas(cut(s, 17, 28, 14)), f["sale"]["amount_financed"]);
  EXPECT_EQ(cut(s, 19, 1, 9), "Down ($)");
  EXPECT_EQ(cut(s, 20, 10, 8), "8333333");  // 8,333,333.33 a month over 24 months
  for (const std::string& row : s) EXPECT_EQ(row.find('*'), std::string::npos) << row;
}

// A residual in dollars above the list total is refused like a residual
// percentage over 100%: on the screen the old value stays, and the tool
// given a vehicle exits 1 before printing anything.
TEST_F(DealTest, ResidualAboveTheListTotalIsRefused) {
  open_quote_make_file();
  snap_.push({key::Enter, key::AltD});
  for (int i = 0; i < 15; ++i) snap_.push({key::Down});
  snap_.type("99999999");
  snap_.push({key::Enter, SnapKeys::kSnap, key::Esc, key::Esc, key::Esc});
  procmodel(0);
  ASSERT_EQ(snap_.snaps.size(), 1u);
  const auto& s = snap_.snaps[0];
  EXPECT_EQ(cut(s, 9, 51, 15), "Residual $");
  EXPECT_EQ(cut(s, 9, 67, 11), "0.00");
  EXPECT_EQ(cut(s, 23, 1, 78).rfind("Residual dollars: 99,999,999.00 is more than the list total ", 0), 0u)
      << cut(s, 23, 1, 78);

  reset_program_state();
  ToolResult r = run_tool(tools::run_deal, {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                                            "--style", "S4", "--residual", "99999999"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--residual: 99,999,999.00 is more than the list total "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(DealTest, BadValuesAreRefusedNamingTheField) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--price", "12,5x0"}, "--price: not a number"},
      {{"--down", "-100"}, "--down: must not be negative"},
      {{"--term", "0"}, "--term: at least 1 month"},
      {{"--lease", "97"}, "--lease: at most 96 months"},
      {{"--apr", "100.5"}, "--apr: a rate over 100%"},
      {{"--tax", "seven"}, "--tax: not a number"},
      {{"--trade-reduces-tax", "maybe"}, "--trade-reduces-tax: yes or no"},
      {{"--money-factor", "0.5"}, "--money-factor: a money factor over"},
      {{"--residual"}, "--residual needs a value"},
      {{"--money-factor", "0.041668"}, "--money-factor: a money factor over 0.041667"},
      // One figure typed two ways, in either order.
      {{"--residual", "9000", "--residual-percent", "50"}, "--residual and --residual-percent give one figure"},
      {{"--lease-apr", "3", "--money-factor", "0.00125"}, "--money-factor and --lease-apr give one figure"},
      {{"--price", "1000", "--residual", "30000000"},
       "--residual: 30,000,000.00 is more than the list total 1,000.00"},
  };
  for (const Case& c : cases) {
    ToolResult r = run_tool(tools::run_deal, c.args);
    EXPECT_EQ(r.status, c.args.size() == 1 ? 2 : 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The JSON's figures are plain two-decimal strings, and where the worksheet
// shows "-" (nothing financed at that cash down) the grid holds null.
TEST_F(DealTest, JsonFiguresAreExactStrings) {
  ToolResult r = run_tool(tools::run_deal, {"--price", "20000", "--down", "19500", "--apr", "6", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  json j = json::parse(r.out);
  EXPECT_EQ(j["sale"]["taxable_amount"], "20000.00");
  EXPECT_EQ(j["lease"]["capitalised_cost_reduction"], "19500.00");
  EXPECT_EQ(j["grid"][0]["24"], "22.16");
  EXPECT_EQ(j["grid"][1]["24"], nullptr);
  EXPECT_EQ(j["lease"]["rent_charge"], "0.00");
  r = run_tool(tools::run_deal, {"--price", "1000", "--trade", "3000", "--down", "500", "--rebate", "1000",
                                 "--json"});
  j = json::parse(r.out);
  EXPECT_EQ(j["sale"]["amount_financed"], "0.00");
  EXPECT_EQ(j["sale"]["due_back_to_buyer"], "3000.00");
  EXPECT_EQ(j["sale"]["notes"],
            json({"No loan: 3,000.00 due back to the buyer", "The 500.00 cash down is not needed"}));
  EXPECT_EQ(j["lease"]["monthly_payment"], nullptr);
  EXPECT_NE(j["lease"]["problem"].get<std::string>().find("capitalised cost reduction 4,500.00"),
            std::string::npos);
}

TEST_F(DealTest, WorkedFigureWithTheSchedule) {
  // At 0.5% a month the payment rounds to 386.66. Fifty-nine of those make 22,812.94, and the last
  // payment of 386.41 brings the total to 23,199.35, which is 3,199.35 above the price. The last
  // payment is the remaining 384.49 plus 1.92 interest, so it takes up the rounding and the
  // balance ends at zero.
  ToolResult r = run_tool(tools::run_deal, {"--price", "20,000", "--apr", "6", "--term", "60", "--schedule"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Monthly payment                            386.66\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Final payment                              386.41\n"), std::string::npos);
  EXPECT_NE(r.out.find("Finance charge (total interest)          3,199.35\n"), std::string::npos);
  EXPECT_NE(r.out.find("     60         386.41           1.92         384.49           0.00\n"),
            std::string::npos);
  // No term is given here, yet 60 payments are expected, so this also pins the default term. The
  // price without a comma must lead to the same final payment.
  r = run_tool(tools::run_deal, {"--price", "20000", "--apr", "6", "--json", "--schedule"});
  json j = json::parse(r.out);
  EXPECT_EQ(j["schedule"].size(), 60u);
  EXPECT_EQ(j["schedule"][59]["balance"], "0.00");
  EXPECT_EQ(j["loan"]["final_payment"], "386.41");
}

}  // namespace pricedesk::test
