// What the server adds for the page: its files served by name only, and
// the model and deal answers, which must be the quote's and deal's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "lib/commands.h"
#include "lib/quote_batch.h"
#include "lib/session.h"
#include "lib/web_api.h"
#include "support/harness.h"
#include "tools/tool_run.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The fields come without braces, so that each request can put its own fields after them.
const char kCorsa[] = R"("make_file":1,"make":"TOLLAND","model":"Corsa")";

}  // namespace

class WebApiTest : public ProgramTest {};

TEST_F(WebApiTest, OnlyTheFilesReadAtStartAreServedAndOnlyByTheirNames) {
  const fs::path web = fs::path(dir()) / "web";
  write_file("web/index.html", "<!doctype html>");
  write_file("web/app.js", "start();");
  write_file("web/css/app.css", "body{}");
  write_file("web/server.key", "secret");
  write_file("outside.js", "outside");
  // The link has a served ending and its target exists, so only its being a link can keep it out.
  fs::create_symlink(fs::path(dir()) / "outside.js", web / "link.js");
  tools::WebFiles files;
  // Loading gives nothing on success and otherwise the message, which the two failures at the end
  // compare in full.
  ASSERT_EQ(files.load(web.string()), std::nullopt);
  struct Case {
    // The path is looked up exactly as written: other case, a missing leading slash, dots and
    // percent escapes all find nothing, even where resolving them would lead to a loaded file.
    const char* path;
    const char* body;  // nullptr: not served
    const char* type;
  } cases[] = {
      {"/", "<!doctype html>", "text/html; charset=utf-8"},
      {"/index.html", "<!doctype html>", "text/html; charset=utf-8"},
      {"/app.js", "start();", "text/javascript; charset=utf-8"},
      {"/css/app.css", "body{}", "text/css; charset=utf-8"},
      {"/server.key", nullptr, nullptr},       // a kind the page never has
      {"/link.js", nullptr, nullptr},          // a link out of the folder
      {"/../outside.js", nullptr, nullptr},
      {"/css/../app.js", nullptr, nullptr},    // names are never resolved
      {"/%2e%2e/outside.js", nullptr, nullptr},
      {"/APP.JS", nullptr, nullptr},
      {"app.js", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const tools::WebFile* file = files.find(c.path);
    // A mismatch ends the test here, so past this line a null file is one that the row expects to
    // be missing.
    ASSERT_EQ(file != nullptr, c.body != nullptr);
    if (!file) continue;
    EXPECT_EQ(file->body, c.body);
    EXPECT_STREQ(file->type, c.type);
  }
  // The other page files stay, so the missing index alone makes the load fail.
  fs::remove(web / "index.html");
  tools::WebFiles without_index;
  EXPECT_EQ(without_index.load(web.string()), web.string() + " has no index.html");
  const std::string nothing = (fs::path(dir()) / "nothing").string();
  EXPECT_EQ(without_index.load(nothing), "cannot read the page's folder " + nothing);
}

// Each style as the style list shows it: the quote's own figures.
TEST_F(WebApiTest, AModelsStylesCarryTheQuotesFigures) {
  ASSERT_EQ(tools::enter_data_dir(PRICEDESK_DATA), std::nullopt);
  // Headless mode spans the engine's whole life: it starts before the engine is made, and the
  // inner block destroys the engine before it is stopped.
  tools::start_headless();
  {
    tools::QuoteEngine engine;
    // The listing is taken once and handed to each model answer below, the failing ones included.
    const std::vector<tools::ListedModel> listing = engine.listing();
    for (bool list_only : {false, true}) {
      tools::ApiAnswer a = tools::model_answer(std::string("{") + kCorsa + ",\"list_only\":" +
                                                   (list_only ? "true" : "false") + "}",
                                               engine, listing);
      ASSERT_EQ(a.status, 200) << a.body.dump();
      ASSERT_EQ(a.body["styles"].size(), 3u);
      for (const auto& style : a.body["styles"]) {
        tools::QuoteOutcome o;
        // Each style's code goes back into a full quote request with the same list_only, on the
        // same engine, so the list row and the quote are priced under equal conditions.
        json quote = json::parse(tools::json_line(tools::answer_request(
            std::string("{") + kCorsa + ",\"style\":\"" + style["code"].get<std::string>() + "\",\"list_only\":" +
                (list_only ? "true" : "false") + "}",
            engine, o)));
        // The style's figures take a trip through text first, as the quote's did, so both sides
        // are compared as freshly parsed JSON.
        EXPECT_EQ(json::parse(style.dump())["list"], quote["summary"]["style"]["list"]);
        EXPECT_EQ(json::parse(style.dump())["invoice"], quote["summary"]["style"]["invoice"]);
        EXPECT_EQ(style["description"], quote["vehicle"]["style"]["description"]);
        EXPECT_NE(style["info"].get<std::string>().find("1993 Tolland Corsa"), std::string::npos);
      }
      // With list_only the invoice is present as null; without it the first style must have a
      // figure.
      EXPECT_EQ(a.body["styles"][0]["invoice"].is_null(), list_only);
    }
    struct Case {
      std::string body;
      int status;
      // An empty field expects the error's field to be null, for a body that is wrong as a whole.
      // A null pointer marks a row that succeeds and has no error to look at. An unknown model is
      // 404, but an unknown make file is 400.
      const char* field;
    } cases[] = {
        {"not json", 400, ""},
        {"[1]", 400, ""},
        {std::string("{") + kCorsa + ",\"style\":\"C2D\"}", 400, "style"},
        {R"({"make_file":1,"make":"TOLLAND"})", 400, "model"},
        {R"({"make_file":"No such file","make":"TOLLAND","model":"Corsa"})", 400, "make_file"},
        {R"({"make_file":1,"make":"TOLLAND","model":"Nothing"})", 404, "model"},
        {std::string("{") + kCorsa + ",\"list_only\":1}", 400, "list_only"},
        // Names as quote takes them: any case, blanks around them.
        {R"({"make_file":1,"make":" tolland ","model":"corsa "})", 200, nullptr},
        {std::string("{") + kCorsa + R"(,"x":[[[[[[[[[1]]]]]]]]]})", 400, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.body);
      tools::ApiAnswer a = tools::model_answer(c.body, engine, listing);
      EXPECT_EQ(a.status, c.status) << a.body.dump();
      // This must come before the comparison below, since a std::string can't be compared with a
      // null pointer.
      if (!c.field) continue;
      EXPECT_EQ(a.body["error"]["field"], c.field == std::string() ? json(nullptr) : json(c.field)) << a.body.dump();
    }
    // The engine is closed while headless mode is still on.
    engine.close();
  }
  tools::stop_headless();
}

// The worksheet of the page is deal --json for the same vehicle and fields.
TEST_F(WebApiTest, TheDealAnswerIsTheDealCommands) {
  // These arguments and the request below describe one deal twice: --apr 6.9 is the field
  // "apr":"6.9", --select PKG1 an entry of select, and --schedule the flag beside the fields. A
  // change to one has to be made to the other.
  ToolResult cli = run_tool(tools::run_deal, {PRICEDESK_DATA, "--make-file", "1", "--make", "TOLLAND", "--model",
                                              "Corsa", "--style", "C2D", "--select", "PKG1", "--apr", "6.9",
                                              "--term", "48", "--down", "1500", "--schedule", "--json"});
  // Checked before the output is used, because a failed run may leave nothing to parse and its
  // reason is on the error stream.
  ASSERT_EQ(cli.status, 0) << cli.err;
  ASSERT_EQ(tools::enter_data_dir(PRICEDESK_DATA), std::nullopt);
  tools::start_headless();
  {
    tools::QuoteEngine engine;
    // The text holds the key and its object but no outer braces, so a case can add fields beside
    // the vehicle.
    const std::string vehicle = std::string("\"vehicle\":{") + kCorsa + R"(,"style":"C2D","select":["PKG1"]})";
    tools::ApiAnswer a = tools::deal_answer(
        "{" + vehicle + R"(,"fields":{"apr":"6.9","term":"48","down":"1500"},"schedule":true})", engine);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    // Both sides are parsed, so the order of keys and the spacing don't matter, but each value and
    // each line of the schedule does.
    EXPECT_EQ(json::parse(a.body["deal"].dump()), json::parse(cli.out));
    EXPECT_EQ(a.body["labels"][0]["name"], "price");
    struct Case {
      std::string body;
      int status;
      // The field is a path into the request, such as fields.apr or vehicle.style. Deal figures
      // have to be strings: "6.9" is taken above, while the bare number 6.9 is refused. A missing
      // style is 400 and an unknown one 404. When residual and residual-percent are both given,
      // residual is the one named.
      const char* field;
    } cases[] = {
        {"{" + vehicle + R"(,"fields":{"nosuch":"1"}})", 400, "fields.nosuch"},
        {"{" + vehicle + R"(,"fields":{"apr":"lots"}})", 400, "fields.apr"},
        {"{" + vehicle + R"(,"fields":{"apr":6.9}})", 400, "fields.apr"},
        {"{" + vehicle + R"(,"fields":{"residual":"99999"}})", 400, "fields.residual"},
        {"{" + vehicle + R"(,"fields":{"residual":"1000","residual-percent":"50"}})", 400, "fields.residual"},
        {"{" + vehicle + R"(,"schedule":"yes"})", 400, "schedule"},
        {"{" + vehicle + R"(,"extra":1})", 400, "extra"},
        {R"({"fields":{}})", 400, "vehicle"},
        {std::string(R"({"vehicle":{)") + kCorsa + "}}", 400, "vehicle.style"},
        {std::string(R"({"vehicle":{)") + kCorsa + R"(,"style":"ZZ"}})", 404, "vehicle.style"},
        {"{" + vehicle + R"(,"fields":{"apr":[[[[[[[[["6"]]]]]]]]]}})", 400, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.body);
      tools::ApiAnswer r = tools::deal_answer(c.body, engine);
      EXPECT_EQ(r.status, c.status);
      // Each row is an error, so the field is never a null pointer and needs no check before this
      // comparison. An empty one again stands for a JSON null.
      EXPECT_EQ(r.body["error"]["field"], c.field == std::string() ? json(nullptr) : json(c.field)) << r.body.dump();
    }
    engine.close();
  }
  tools::stop_headless();
}

}  // namespace pricedesk::test
