// The quote command prices exactly what the options screen prices: its
// summary is the printout of the same selections made with the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/makefile.h"
#include "catalogue/modelload.h"
#include "catalogue/state.h"
#include "catalogue/univfile.h"
#include "pricebook/pricebook.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/harness.h"
#include "tools/quote_fixture.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

// The records of the fixture's style S4 in the order the options screen
// lists them (the sunroof is not available with S4, so it is not listed).
const std::vector<std::string> kListed = {"", "PKG", "", "AC", "CRU", "MATS", "KEY",
                                          "LOCKS", "ALLOY", "RAD1", "RAD2", "DST", "SPKR"};

std::string without_cr(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

class QuoteTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    copy_fixture("tools/quote", ".");
  }

  void open_make_file() { open_quote_make_file(); }

  // Keys that select the codes in order on the options screen; a code
  // whose selection fails its requirement gets an Esc for the box.
  void select_keys(const std::vector<std::pair<std::string, bool>>& codes) {
    size_t at = 0;
    for (const auto& [code, refused] : codes) {
      size_t to = 0;
      while (kListed[to] != code) ++to;
      for (; at < to; ++at) keys({Flush, key::Down});
      for (; at > to; --at) keys({Flush, key::Up});
      keys({Flush, key::Ins});
      if (refused) keys({Flush, key::Esc});
    }
  }

  // selects: codes to select, and flags ("--show-all") passed as they are.
  ToolResult quote(std::vector<std::string> selects, const char* form) {
    tools::Args args = {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                        "--style", "S4", "--form", form};
    for (const std::string& s : selects) {
      if (s.rfind("--", 0) != 0) args.push_back("--select");
      args.push_back(s);
    }
    return run_tool(tools::run_quote, args);
  }
};

TEST_F(QuoteTest, SummaryEqualsThePrintoutOfTheOptionsScreen) {
  const std::vector<std::pair<std::string, bool>> picks = {
      {"SPKR", true}, {"PKG", false}, {"ALLOY", false}, {"KEY", true},   {"LOCKS", false},
      {"KEY", false}, {"RAD2", false}, {"SPKR", false}, {"DST", false}, {"AC", false}};
  struct Variant {
    const char* form;
    bool show_all, list_only;
  };
  for (const Variant& v : {Variant{"1", false, false}, Variant{"2", false, false},
                           Variant{"3", false, false}, Variant{"3", true, true}}) {
    const char* form = v.form;
    SCOPED_TRACE(std::string("form ") + form + (v.show_all ? " show-all list-only" : ""));
    reset_program_state();
    clear_printed();
    switches.List = v.list_only ? 1 : 0;
    open_make_file();
    keys({Flush, key::Enter});  // the first style of the style list
    select_keys(picks);
    if (v.show_all) keys({Flush, key::AltL});
    keys({Flush, key::F8});
    for (int k = 1; k < form[0] - '0'; ++k) keys({Flush, key::Down});
    keys({Flush, key::Enter, Flush, key::Esc, Flush, key::Esc});
    procmodel(0);
    EXPECT_EQ(keys_left(), 0u);
    std::string printed_summary = without_cr(printed());
    ASSERT_FALSE(printed_summary.empty());
    // Shown too: the sunroof the style makes unavailable, and the wood trim
    // no package brings in.
    if (v.show_all) {
      EXPECT_NE(printed_summary.find("Sunroof"), std::string::npos);
      EXPECT_NE(printed_summary.find("Wood trim"), std::string::npos);
    }

    reset_program_state();
    std::vector<std::string> codes;
    for (const auto& p : picks) codes.push_back(p.first);
    if (v.show_all) codes.push_back("--show-all");
    if (v.list_only) codes.push_back("--list-only");
    ToolResult r = quote(codes, form);
    EXPECT_EQ(r.out, printed_summary);
    // The first KEY failed its requirement there too.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("KEY: not selected: requirement: Option #10 is required. (LOCKS)"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(QuoteTest, RefusedSelectionsNameTheCodeAndTheReason) {
  struct Case {
    std::vector<std::string> selects;
    const char* message;
  };
  const Case cases[] = {
      {{"NOSUCH"}, "NOSUCH: not selected: no option carries this code"},
      {{"SR"}, "SR: not selected: it is not available with this style (status 'E')"},
      {{"MATS"}, "MATS: not selected: it is available only in a package (status 'p')"},
      {{"PKG", "CRU"}, "CRU: not selected: it is included in a selected option (status 'i')"},
      {{"RAD2", "RAD2"}, "RAD2: not selected: it is already selected (status 'S')"},
      {{"SPKR"}, "SPKR: not selected: requirement: At lest one option in class 'n' is required.\n"},
  };
  for (const Case& c : cases) {
    reset_program_state();
    ToolResult r = quote(c.selects, "1");
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("PRICE SUMMARY"), std::string::npos);
  }
  reset_program_state();
  ToolResult ok = quote({"AC", "DST"}, "1");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_NE(ok.out.find("SHIPPING                610      610"), std::string::npos) << ok.out;
}

TEST_F(QuoteTest, WhatCannotBePriced) {
  struct Case {
    tools::Args args;
    int status;
  };
  const Case cases[] = {
      {{".", "--make-file", "1", "--make", "Acme", "--model", "Sedan", "--style", "XX"}, 2},
      {{".", "--make-file", "1", "--make", "Nobody", "--model", "Sedan", "--style", "S4"}, 2},
      {{".", "--make-file", "2", "--make", "Acme", "--model", "Sedan", "--style", "S4"}, 2},
      {{".", "--make", "Acme", "--model", "Sedan", "--style", "S4"}, 2},
      {{".", "--make-file", "1", "--make", "Acme", "--model", "Sedan", "--style", "S4",
        "--form", "4"},
       2},
  };
  for (const Case& c : cases) {
    reset_program_state();
    ToolResult r = run_tool(tools::run_quote, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

// Codes, makes and models as a dealer types them from the screens: the
// code a list shows, any case; a near miss is offered, and whatever names
// no vehicle exits 2.
TEST_F(QuoteTest, NamesAsTheScreensShowThem) {
  struct Case {
    const char* what;
    tools::Args vehicle;  // after the bundled catalogue's make file 1
    int status;
    const char* out;  // in the summary ("" none)
    const char* err;  // in the messages ("" none at all)
  };
  const Case cases[] = {
      {"style as the list shows it", {"--make", "TOLLAND", "--model", "Meridian", "--style", "M2D"}, 0,
       "* M2D ", ""},
      {"style in lower case", {"--make", "TOLLAND", "--model", "Corsa", "--style", "c2d"}, 0, "* C2D ", ""},
      {"make and model in lower case", {"--make", "tolland", "--model", "corsa", "--style", "C2D"}, 0,
       "* C2D ", ""},
      {"option as the options screen shows it",
       {"--make", "TOLLAND", "--model", "Corsa", "--style", "C2D", "--select", "PWRLK", "--select", "KEYLES"}, 0,
       "KEYLES ", ""},
      {"option in lower case",
       {"--make", "TOLLAND", "--model", "Corsa", "--style", "C2D", "--select", "pwrlk", "--select", "keyless"}, 0,
       "KEYLES ", ""},
      {"style near a code", {"--make", "TOLLAND", "--model", "Corsa", "--style", "C2E"}, 2, "",
       "C2E: no style carries this code (did you mean C2D?)"},
      {"make near a name", {"--make", "TOLAND", "--model", "Corsa", "--style", "C2D"}, 2, "",
       "no make TOLAND in domestic.93 (did you mean TOLLAND?)"},
      {"model near a name", {"--make", "TOLLAND", "--model", "Corsaa", "--style", "C2D"}, 2, "",
       "(did you mean Corsa?)"},
      {"option near a code",
       {"--make", "TOLLAND", "--model", "Corsa", "--style", "C2D", "--select", "KEYLEZ"}, 1, "* C2D ",
       "KEYLEZ: not selected: no option carries this code (did you mean KEYLESS?)"},
      {"nothing near", {"--make", "TOLLAND", "--model", "Corsa", "--style", "C2D", "--select", "QQQQQQ"}, 1,
       "* C2D ", "QQQQQQ: not selected: no option carries this code\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    tools::Args args = {PRICEDESK_DATA, "--make-file", "1"};
    args.insert(args.end(), c.vehicle.begin(), c.vehicle.end());
    ToolResult r = run_tool(tools::run_quote, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.out) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// An option a later selection took out is said on standard error, as a
// refusal is; the summary shows the vehicle without it.
TEST_F(QuoteTest, DroppedSelectionIsSaid) {
  ToolResult r = run_tool(tools::run_quote, {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                                             "--style", "S4", "--select", "CRU", "--select", "PKG"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "pricedesk-data quote: CRU: dropped when PKG was selected\n");
}

}  // namespace pricedesk::test
