// quote --batch: one answer a line in order, a bad request answered with
// the field it got wrong while the batch goes on, and the models kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "lib/quote_batch.h"
#include "lib/session.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;

// It has no line end of its own, so whoever builds a batch from it adds one.
const char kGood[] = R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC"]})";

// The batch reads its requests from a stream, so the input is passed through a temporary file, and
// the lambda fits that extra argument into the call that run_tool expects. The default "." is the
// fixture copied by SetUp.
ToolResult batch(const std::string& input, const tools::Args& args = {"."}) {
  FILE* in = std::tmpfile();
  std::fputs(input.c_str(), in);
  // Writing leaves the position at the end of the file. Without the rewind the batch would find no
  // requests, and C also requires a repositioning between writing and reading the same stream.
  std::rewind(in);
  ToolResult r = run_tool(
      [in](const tools::Args& a, FILE* out, FILE* err) { return tools::run_quote_batch(a, in, out, err); },
      args);
  // Closing also deletes the temporary file, so it has to wait until the run has read it.
  std::fclose(in);
  return r;
}

// "AC","AC",... n times: one more than a model has records.
std::string many_codes(int n) {
  std::string codes = "\"AC\"";
  for (int i = 1; i < n; ++i) codes += ",\"AC\"";
  return codes;
}

// Parses each line by itself. An empty or broken line makes json::parse throw, so this also checks
// that every answer is one whole document on one line.
std::vector<json> answers(const std::string& out) {
  std::vector<json> docs;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) docs.push_back(json::parse(l));
  return docs;
}

}  // namespace

class QuoteBatchTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The requests name make file 1 of this catalogue, and batch() runs in the current folder
    // unless told otherwise.
    copy_fixture("tools/quote", ".");
  }
};

TEST_F(QuoteBatchTest, BadRequestsNameTheirFieldAndTheBatchGoesOn) {
  struct Case {
    std::string line;
    json field;  // null: the request as a whole
    int status;
  };
  const Case cases[] = {
      {"{not json", nullptr, 2},
      {"[1, 2]", nullptr, 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan"})", "style", 2},
      {R"({"make_file":"1","make":"Acme","model":"Sedan","style":"S4"})", "make_file", 2},
      {R"({"make_file":0,"make":"Acme","model":"Sedan","style":"S4"})", "make_file", 2},
      {R"({"make_file":7,"make":"Acme","model":"Sedan","style":"S4"})", "make_file", 2},
      {R"({"make_file":1,"make":3,"model":"Sedan","style":"S4"})", "make", 2},
      {R"({"make_file":1,"make":"Zenith","model":"Sedan","style":"S4"})", "make", 2},
      {R"({"make_file":1,"make":"Acme","model":"Coupe","style":"S4"})", "model", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"XX"})", "style", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":"AC"})", "select", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":[1]})", "select", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","form":4})", "form", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","show_all":1})", "show_all", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","format":"xml"})", "format", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","colour":"red"})", "colour", 2},
      // A NUL would end the text early: S4, Acme and AC are all there.
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4\u0000XYZ"})", "style", 2},
      {R"({"make_file":1,"make":"Acme\u0000X","model":"Sedan","style":"S4"})", "make", 2},
      {R"({"make_file":"Test Makes\u0000","make":"Acme","model":"Sedan","style":"S4"})", "make_file", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["AC\u0000"]})", "select", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":[)" + many_codes(201) + "]}", "select", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":")" + std::string(256, 'S') + R"("})", "style", 2},
      {R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":[[[[[[[[[]]]]]]]]]})", nullptr, 2},
  };
  std::string input;
  for (const Case& c : cases) input += c.line + "\n" + kGood + "\n";
  ToolResult r = batch(input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<json> docs = answers(r.out);
  ASSERT_EQ(docs.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    const json& bad = docs[2 * i];
    EXPECT_EQ(bad["error"]["field"], cases[i].field) << bad.dump();
    EXPECT_FALSE(bad["error"]["message"].get<std::string>().empty());
    EXPECT_EQ(bad["status"], cases[i].status);
    EXPECT_FALSE(bad.contains("records"));
    const json& good = docs[2 * i + 1];
    EXPECT_EQ(good["status"], 0) << good.dump();
    EXPECT_EQ(good["summary"]["options"]["list"], 700);  // S4 prices AC at 600/700
  }
}

TEST_F(QuoteBatchTest, AnswersEqualSeparateQuotes) {
  // In both formats, by make-file title too, after a request for another
  // style that leaves its selections behind in the working price book.
  const std::string text_request =
      R"({"make_file":"test makes","make":"Acme","model":"Sedan","style":"S4-GL","select":["PKG","KEY"],"form":2,"format":"text"})";
  ToolResult r = batch(std::string(kGood) + "\n" + text_request + "\n" + kGood + "\n");
  std::vector<json> docs = answers(r.out);
  ASSERT_EQ(docs.size(), 3u) << r.out;
  reset_program_state();
  ToolResult text = run_tool(tools::run_quote, {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                                                "--style", "S4-GL", "--select", "PKG", "--select", "KEY",
                                                "--form", "2"});
  EXPECT_EQ(docs[1]["text"], text.out);
  EXPECT_EQ(docs[1]["status"], text.status);
  ASSERT_EQ(docs[1]["notices"].size(), 1u);
  EXPECT_EQ(docs[1]["notices"][0]["requires"]["code"], "LOCKS");
  reset_program_state();
  ToolResult one = run_tool(tools::run_quote, {".", "--make-file", "1", "--make", "Acme", "--model", "Sedan",
                                               "--style", "S4", "--select", "AC", "--json"});
  EXPECT_EQ(docs[2], json::parse(one.out));
  EXPECT_EQ(docs[0], docs[2]);
}

// Every line gets one answer line, a blank one an error, so that answers
// pair with requests by line.
TEST_F(QuoteBatchTest, EveryLineIsAnswered) {
  ToolResult r = batch(std::string(kGood) + "\n\n  \t\n" + kGood);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<json> docs = answers(r.out);
  ASSERT_EQ(docs.size(), 4u) << r.out;
  for (size_t blank : {1u, 2u}) {
    EXPECT_EQ(docs[blank]["error"]["message"], "empty line") << docs[blank].dump();
    EXPECT_EQ(docs[blank]["status"], 2);
  }
  EXPECT_EQ(docs[0], docs[3]);
  EXPECT_EQ(docs[0]["status"], 0);
}

TEST_F(QuoteBatchTest, NoticesOfRefusedAndDroppedSelections) {
  // The package includes the cruise control chosen before it.
  ToolResult r = batch(
      R"({"make_file":1,"make":"Acme","model":"Sedan","style":"S4","select":["SPKR","CRU","NOPE","PKG"]})"
      "\n");
  std::vector<json> docs = answers(r.out);
  ASSERT_EQ(docs.size(), 1u);
  // Notices come in the order in which they arise, not in the order of the codes. CRU is accepted
  // as the second selection and dropped only when PKG, the fourth, is made, so its notice follows
  // that of NOPE, the third. A code that no option carries has a null status.
  const json expected = json::parse(R"([
    {"kind":"refused","code":"SPKR","status":"O","requires":{"class":"n"},
     "reason":"requirement: At lest one option in class 'n' is required."},
    {"kind":"refused","code":"NOPE","status":null,"reason":"no option carries this code"},
    {"kind":"dropped","code":"CRU","status":"i","by":"PKG","reason":"dropped when PKG was selected"}])");
  EXPECT_EQ(docs[0]["notices"], expected) << docs[0]["notices"].dump();
  // The vehicle is still priced, but selections that were not kept turn the status from 0 to 1.
  EXPECT_EQ(docs[0]["status"], 1);
}

TEST_F(QuoteBatchTest, ModelsAreReadOnceWhileTheyFitTheCache) {
  // The engine is used directly here, without run_tool, so the test takes the steps itself: enter
  // the folder, start headless, then build the engine. They are undone in reverse, with the engine
  // closed before stop_headless.
  ASSERT_EQ(tools::enter_data_dir("."), std::nullopt);
  tools::start_headless();
  tools::QuoteEngine engine(1);
  tools::QuoteRequest q;
  q.make_file = 1;
  q.make = "Acme";
  q.model = "Sedan";
  q.style = "S4";
  // Five pricings of the same model must cost a single read.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(engine.price(q).priced());
  EXPECT_EQ(engine.models_read(), 1);
  engine.close();
  tools::stop_headless();
}

TEST_F(QuoteBatchTest, AnswerLinesAreTheDocumentsWrittenOut) {
  // The batch writes its lines from parts kept per model; they must be the
  // documents' lines byte for byte, for each style of every bundled model,
  // with selections and without, in list-prices-only mode and coming back
  // to a model after others (which once named the model read last).
  ASSERT_EQ(tools::enter_data_dir(PRICEDESK_DATA), std::nullopt);
  tools::start_headless();
  tools::QuoteEngine engine;
  tools::QuoteLineWriter writer;
  const std::vector<tools::ListedModel> models = engine.listing();
  size_t compared = 0;
  for (int round = 0; round < 2; ++round)
    for (const tools::ListedModel& m : models)
      for (const std::string& style : m.styles) {
        tools::QuoteRequest q;
        q.make_file = m.make_file;
        q.make = m.make;
        q.model = m.model;
        q.style = style;
        q.json = true;
        q.list_only = round == 1;
        if (round == 1) q.selects = {"PKG1", "ENG3", "AC", "CM02", "CM07", "AC03"};
        tools::QuoteOutcome o = engine.price(q);
        ASSERT_TRUE(o.priced()) << m.model << " " << style << ": " << o.error;
        std::string line;
        writer.append(engine.engine(), q, o, line);
        ASSERT_EQ(line, tools::json_line(tools::quote_document(engine.engine(), q, o))) << m.model << " " << style;
        // A model taken from the engine's cache is named as when it was read.
        const json vehicle = json::parse(line)["vehicle"];
        EXPECT_EQ(vehicle["make"], m.make);
        EXPECT_EQ(vehicle["model"], m.model);
        ++compared;
      }
  EXPECT_GT(compared, 2 * models.size());
  engine.close();
  tools::stop_headless();
}

TEST_F(QuoteBatchTest, AnswersAsTheyWereBefore) {
  // answers.jsonl is what the batch wrote for these requests before it
  // kept parts of its answers per model: every byte stays.
  const std::string dir = std::string(PRICEDESK_FIXTURES) + "/tools/batch-answers/";
  const auto read = [](const std::string& path) {
    // Binary mode keeps line ends as they are stored, which a comparison of every byte depends on.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  ToolResult r = batch(read(dir + "requests.jsonl"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read(dir + "answers.jsonl"));
}

TEST_F(QuoteBatchTest, WhatStopsTheWholeBatch) {
  // Unlike a bad request, these problems end the run with status 2 and not one answer line,
  // although the input holds a good request.
  const std::pair<tools::Args, const char*> cases[] = {
      {{"no-such-folder"}, "cannot enter no-such-folder"},
      {{".", "--make", "Acme"}, "--batch takes no option --make"},
  };
  for (const auto& [args, message] : cases) {
    ToolResult r = batch(std::string(kGood) + "\n", args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  // Neither case above leaves the fixture's folder, so the relative name still means the copied
  // config.
  std::remove("config.93");
  ToolResult r = batch(std::string(kGood) + "\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot open config.93"), std::string::npos) << r.err;
}

}  // namespace pricedesk::test
