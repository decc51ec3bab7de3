// quote --json tells the same vehicle as the printout: every bundled style
// is priced both ways and the figures read back from the text must be the
// JSON's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "lib/quote_engine.h"
#include "lib/session.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

using nlohmann::json;

namespace {

// Splits at any run of blanks, so the padding between printed columns does not matter.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A printed figure: digits, perhaps followed by the approximate mark.
json figure(std::string word) {
  if (!word.empty() && word.back() == '*') word.pop_back();
  // std::stoll throws on a word without a leading number, so a misread column ends the test
  // instead of passing as 0.
  return json(std::stoll(word));
}

// One priced line as the printout shows it.
struct Printed {
  std::string description;
  json invoice, list;  // null where the printout leaves the column blank
};

// The figures of the summary box: the style line (right under the column
// heads), then the shipping, options and total lines.
std::vector<Printed> box_figures(const std::vector<std::string>& lines, bool list_only) {
  std::vector<Printed> box;
  bool heads_seen = false;
  for (const std::string& line : lines) {
    std::vector<std::string> w = words_of(line);
    // Lines of the box start and end with a lone asterisk. The minimum of four words also keeps
    // the index n - 3 below within the line.
    if (w.size() < 4 || w.front() != "*" || w.back() != "*") continue;
    bool named = w[1] == "SHIPPING" || w[1] == "OPTIONS" || w[1] == "TOTAL";
    // Tested before heads_seen is updated, so the line with the column heads is not itself taken
    // for the style line. Once the box holds an entry, only the three named lines are added.
    bool style = heads_seen && box.empty();
    heads_seen = heads_seen || w[1] == "CODE";
    if (!named && !style) continue;
    size_t n = w.size();
    // Figures are counted from the right, because a style's description can have any number of
    // words. In "* TOTAL 12000 14000 *" n is 5, so the invoice is word 2 and the list price word
    // 3. With list prices only, the invoice stays null.
    box.push_back({named ? w[1] : "style", list_only ? json() : figure(w[n - 3]), figure(w[n - 2])});
  }
  return box;
}

// The records of the printout's sections, by section name; note lines
// (inclusions and requirements) are indented past the description column.
std::map<std::string, std::vector<Printed>> section_lines(const std::vector<std::string>& lines,
                                                          bool list_only) {
  std::map<std::string, std::vector<Printed>> sections;
  // Empty while outside the sections, so lines before the first title, or after the line that
  // clears it, are not taken for records.
  std::string section;
  for (const std::string& line : lines) {
    if (line.find("SELECTED OPTIONS") != std::string::npos) section = "selected";
    else if (line.find("STANDARD EQUIPMENT") != std::string::npos) section = "standard";
    else if (line.find("---------- OPTIONS") != std::string::npos) section = "other";
    else if (line.find("QOR SOFTWARE") != std::string::npos) section.clear();
    else if (!section.empty() && line.size() > 10 && line[10] != ' ') {
      // The description fills the 52 columns from 10 to 61, and the figures start at column 62.
      std::string description = line.substr(10, 52);
      while (!description.empty() && description.back() == ' ') description.pop_back();
      Printed p{description, json(), json()};
      // Standard equipment is printed without figures, so its lines may end before column 62,
      // where the substr below would throw.
      if (section != "standard") {
        std::vector<std::string> w = words_of(line.substr(62));
        // The list price is the last figure and the invoice the first. With list prices only, a
        // single figure is printed and both would be the same word, hence the check before the
        // invoice is set.
        p.list = figure(w.back());
        if (!list_only) p.invoice = figure(w.front());
      }
      sections[section].push_back(p);
    }
  }
  return sections;
}

}  // namespace

class QuoteJsonTest : public ProgramTest {
 protected:
  // Gives a fresh list each time, so a caller can add options to it without touching another
  // request.
  tools::Args request(const tools::ListedModel& m, const std::string& style) {
    return {PRICEDESK_DATA, "--make-file", std::to_string(m.make_file), "--make", m.make,
            "--model", m.model, "--style", style, "--form", "3"};
  }

  // Prices args both ways and compares every figure.
  json compare(tools::Args args, bool list_only) {
    if (list_only) args.push_back("--list-only");
    // Both runs must start from the same cleared state, or the second could show what the first
    // left behind.
    reset_program_state();
    ToolResult text = run_tool(tools::run_quote, args);
    args.push_back("--json");
    reset_program_state();
    ToolResult js = run_tool(tools::run_quote, args);
    EXPECT_EQ(js.status, text.status);
    json doc = json::parse(js.out);
    EXPECT_EQ(doc["status"], text.status);
    std::vector<std::string> lines = lines_of(text.out);
    std::vector<Printed> box = box_figures(lines, list_only);
    // In the order of the box's lines, since entry i of the box is compared with name i.
    const char* names[] = {"style", "shipping", "options", "total"};
    // A fatal assertion cannot be used in a function that returns a value, so the loop below
    // guards against a short box itself.
    EXPECT_EQ(box.size(), 4u) << text.out;
    for (size_t i = 0; i < box.size() && i < 4; ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(doc["summary"][names[i]]["invoice"], box[i].invoice);
      EXPECT_EQ(doc["summary"][names[i]]["list"], box[i].list);
    }
    auto printed = section_lines(lines, list_only);
    for (const char* section : {"selected", "standard", "other"}) {
      std::vector<Printed> from_json;
      for (const json& r : doc["records"]) {
        if (r["section"] != section) continue;
        // The figures of standard equipment are left out of the comparison, because the printout
        // has none to compare with. In the other sections a list-only run must give a null invoice
        // in the JSON too.
        bool blank = std::string(section) == "standard";
        from_json.push_back({r["description"], blank ? json() : r["invoice"], blank ? json() : r["list"]});
      }
      // A section missing from the printout yields an empty list here, so the JSON must then have
      // no records for it either.
      std::vector<Printed>& from_text = printed[section];
      EXPECT_EQ(from_json.size(), from_text.size()) << section << "\n" << text.out;
      for (size_t i = 0; i < from_text.size() && i < from_json.size(); ++i) {
        SCOPED_TRACE(std::string(section) + ": " + from_text[i].description);
        // The JSON holds the full description, so it is cut to the width of the printed column.
        EXPECT_EQ(from_json[i].description.substr(0, 52), from_text[i].description);
        EXPECT_EQ(from_json[i].invoice, from_text[i].invoice);
        EXPECT_EQ(from_json[i].list, from_text[i].list);
      }
    }
    return doc;
  }
};

TEST_F(QuoteJsonTest, EveryBundledStyleGivesThePrintoutsFigures) {
  ASSERT_EQ(tools::enter_data_dir(PRICEDESK_DATA), std::nullopt);
  tools::start_headless();
  std::vector<tools::ListedModel> models;
  {
    // The engine is needed only for the listing. Its block ends before stop_headless, and the
    // comparisons below are separate runs of the command.
    tools::QuoteEngine engine;
    models = engine.listing();
  }
  tools::stop_headless();
  // Tied to the bundled catalogue: adding or removing a model there means changing this number.
  ASSERT_EQ(models.size(), 31u);
  size_t styles = 0;
  for (const tools::ListedModel& m : models) {
    ASSERT_TRUE(m.loaded) << m.model;
    for (const std::string& style : m.styles) {
      SCOPED_TRACE(m.make + " " + m.model + " " + style);
      ++styles;
      json plain = compare(request(m, style), false);
      // Then with the first option that can be chosen, so that the option
      // lines and totals carry figures too, and once without invoices.
      tools::Args with = request(m, style);
      for (const json& r : plain["records"]) {
        // Status "O" marks an option that can still be chosen; the first one is enough.
        if (r["status"] != "O") continue;
        with.push_back("--select");
        with.push_back(r["stored_code"]);
        break;
      }
      json selected = compare(with, false);
      // The request is longer only if such an option was found. A style without one is still
      // compared, but its options total may be 0.
      if (with.size() > request(m, style).size()) {
        EXPECT_FALSE(selected["summary"]["options"]["list"] == 0) << with.back();
      }
      compare(with, true);
    }
  }
  // Holds only if some model has more than one style, so the loop has gone beyond one style per
  // model.
  EXPECT_GT(styles, models.size());
}

}  // namespace pricedesk::test

namespace pricedesk::test {

TEST_F(QuoteJsonTest, WhatCannotBePricedIsAnErrorNamingTheField) {
  struct Case {
    tools::Args args;
    int status;
    const char* field;  // nullptr: a command-line problem, told on standard error
  };
  const tools::Args base = {PRICEDESK_DATA, "--make-file", "1", "--json"};
  auto with = [&](tools::Args more) {
    tools::Args args = base;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {with({"--make", "TOLLAND", "--model", "Corsa", "--style", "NOPE"}), 2, "style"},
      {with({"--make", "NOBODY", "--model", "Corsa", "--style", "C4D"}), 2, "make"},
      {with({"--make", "TOLLAND", "--model", "Nothing", "--style", "C4D"}), 2, "model"},
      {{PRICEDESK_DATA, "--make-file", "9", "--json", "--make", "TOLLAND", "--model", "Corsa", "--style", "C4D"},
       2, "make_file"},
      {{"/no/such/folder", "--make-file", "1", "--json", "--make", "TOLLAND", "--model", "Corsa", "--style",
        "C4D"},
       2, nullptr},
      {with({"--make", "TOLLAND", "--model", "Corsa"}), 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field ? c.field : "command line");
    reset_program_state();
    ToolResult r = run_tool(tools::run_quote, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.field) {
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(r.err.empty());
      continue;
    }
    json doc = json::parse(r.out);
    EXPECT_EQ(doc["status"], c.status);
    EXPECT_EQ(doc["error"]["field"], c.field);
    EXPECT_FALSE(doc.contains("records"));
  }
}

}  // namespace pricedesk::test
