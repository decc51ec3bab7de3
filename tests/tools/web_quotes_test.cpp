// The page's saved quotes: the same store, the same steps and the same
// replay as the terminal's saved-quote screens, so that a quote saved on
// one side opens on the other exactly as built.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "lib/commands.h"
#include "lib/session.h"
#include "lib/web_quotes.h"
#include "quotes/replay.h"
#include "quotes/users.h"
#include "quotes/store.h"
#include "selection/buildlog.h"
#include "selection/screenengine.h"
#include "support/quotes_fixture.h"
#include "support/store_reads.h"
#include "tools/running_server.h"
#include "tools/tool_run.h"
#include "tools/wire_client.h"

namespace pricedesk::test {

namespace {

using nlohmann::json;

// Make, model and style are in lower case on purpose: the saved quote must carry the catalogue's
// spelling, and the totals must match a command given "Corsa Wagon" and CW5.
const char kWagon[] = R"({"make_file":1,"make":"tolland","model":"corsa wagon","style":"cw5","select":["SUNRF","RACK"]})";

// The web side over the test's copy of the data and its quotes.db, as a
// server worker has it: headless in the data folder, an engine for the
// page's quotes and the store.
class WebSide {
 public:
  // The order matters: the data folder is entered and headless mode started before the engine is
  // made, and the store is opened before the quotes object, which is built on it.
  WebSide() {
    EXPECT_EQ(tools::enter_data_dir("."), std::nullopt);
    tools::start_headless();
    store_ = open_store("quotes.db");
    EXPECT_TRUE(store_);
    engine_ = std::make_unique<tools::QuoteEngine>();
    quotes_ = std::make_unique<tools::WebQuotes>(*store_);
  }
  // The members are released by hand because their own destruction would come after this body, and
  // so after headless mode has stopped. The quotes object goes before the store it was built on.
  ~WebSide() {
    quotes_.reset();
    engine_.reset();
    store_.reset();
    tools::stop_headless();
  }
  // The user is what the server would take from the session; it becomes the quote's owner and is
  // no part of the body.
  tools::ApiAnswer save(const std::string& body, const char* user = "dana") {
    return quotes_->save(body, *engine_, user);
  }
  tools::WebQuotes& quotes() { return *quotes_; }
  QuoteStore& store() { return *store_; }

 private:
  std::unique_ptr<QuoteStore> store_;
  std::unique_ptr<tools::QuoteEngine> engine_;
  std::unique_ptr<tools::WebQuotes> quotes_;
};

// The pieces are joined as raw JSON. The vehicle is a whole object, the customer is not escaped,
// so a case can pass a JSON escape in it, and the extra text has to begin with its own comma.
std::string save_body(const std::string& vehicle, const std::string& customer, const std::string& extra = "") {
  return R"({"vehicle":)" + vehicle + R"(,"customer":")" + customer + R"(")" + extra + "}";
}

// Output that isn't JSON makes the parse throw, which fails the calling test.
json quote_json_of(const std::vector<std::string>& args) {
  ToolResult r = run_tool(tools::run_quote, args);
  return json::parse(r.out);
}

int64_t total_list(const tools::ApiAnswer& a) { return a.body["quote"]["total"]["list"].get<int64_t>(); }

}  // namespace

class WebQuotesTest : public QuotesTest {
 protected:
  // The run is ended again, so each test starts without one. Tests that work with the screens'
  // engine open the catalogue once more themselves.
  void SetUp() override {
    QuotesTest::SetUp();
    open_bundled_catalogue();
    end_run();
  }
};

// Saved in the browser, reopened as the terminal's F7 reopens it: the same
// steps (RACK refused, as SUNRF excludes it), figures that are the
// quote's own, the deal as typed, and nothing different on replay.
TEST_F(WebQuotesTest, AQuoteSavedInTheBrowserReopensInTheTerminalAsBuilt) {
  // The id is the only thing carried over from the browser's half to the terminal's half of the
  // test.
  int64_t id = 0;
  const json quoted = quote_json_of({".", "--json", "--make-file", "1", "--make", "TOLLAND", "--model",
                                     "Corsa Wagon", "--style", "CW5", "--select", "SUNRF", "--select", "RACK"});
  {
    // The web side lives only in this block. Its store is closed and headless mode stopped before
    // the terminal's half opens quotes.db, so what is read there comes from the file.
    WebSide web;
    tools::ApiAnswer saved = web.save(save_body(kWagon, "Ann Lee", R"(,"note":"blue","deal":{"fields":{"apr":"6","term":"48","down":"1500"}})"));
    ASSERT_EQ(saved.status, 201) << saved.body.dump();
    id = saved.body["quote"]["id"].get<int64_t>();
    EXPECT_EQ(saved.body["quote"]["total"]["list"], quoted["summary"]["total"]["list"]) << quoted["summary"].dump();
    EXPECT_EQ(saved.body["quote"]["total"]["invoice"], quoted["summary"]["total"]["invoice"]);
  }
  auto store = open_store("quotes.db");
  ASSERT_TRUE(store);
  std::optional<SavedQuote> q = read_quote(*store, id);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->owner, "dana");
  EXPECT_EQ(q->customer, "Ann Lee");
  EXPECT_EQ(q->note, "blue");
  // The request gave the make file by its number, 1, while the quote keeps its name.
  EXPECT_EQ(q->makefile_name, "domestic");
  EXPECT_EQ(q->model, "Corsa Wagon");
  // The refused RACK is kept as a step of its own, marked refused, and not dropped. A replay can
  // then go through the same two steps.
  ASSERT_EQ(q->actions.size(), 2u);
  EXPECT_EQ(trimmed(q->actions[0].code), "SUNRF");
  EXPECT_FALSE(q->actions[0].refused);
  EXPECT_EQ(trimmed(q->actions[1].code), "RACK");
  EXPECT_TRUE(q->actions[1].refused);
  ASSERT_TRUE(q->deal);
  // The deal had no price among its fields, so the price is not marked as typed and follows the
  // quote's list total.
  EXPECT_FALSE(q->deal->price_typed);
  EXPECT_EQ(q->deal->inputs.term, 48);
  // The deal's price is in hundredths of the unit the figures use: a list total of 13895 would
  // give a price of 1389500.
  EXPECT_EQ(q->deal->inputs.price, q->figures.total_list * 100);
  EXPECT_NE(q->printout.find("Corsa 5-door wagon"), std::string::npos) << q->printout;

  open_bundled_catalogue();
  // The quote's model has to be open on the engine before its steps can be replayed there.
  ASSERT_EQ(open_quote_model(screen_engine(), *q), std::nullopt);
  // The replay is given the screens' own log, the one that capture_build reads below to make the
  // terminal's version of the quote.
  ReplayResult r = replay_build(screen_engine(), *q, buildlog);
  ASSERT_TRUE(r.priced) << r.why;
  EXPECT_EQ(quote_differences(*q, r), std::vector<std::string>{});
  // What F7 would save of the reopened build is what the browser saved.
  SavedQuote terminal = capture_build(screen_engine(), buildlog);
  EXPECT_EQ(terminal.figures, q->figures);
  EXPECT_EQ(terminal.printout, q->printout);
  EXPECT_EQ(terminal.data, q->data);
}

// The page's saves and reprices replay on an engine and a log of their
// own: a build the screens hold meanwhile keeps its steps, its customer
// and its unsaved mark.
TEST_F(WebQuotesTest, ThePagesReplaysLeaveTheScreensBuildLogAlone) {
  // A build is put on the screens by hand: one step and a customer, neither of which occurs in the
  // page's quote, so that any mixing would show.
  start_build_log();
  BuildAction on_screen;
  on_screen.kind = 'D';
  // The code is a fixed-size array; snprintf cuts to its size and ends it with a null.
  std::snprintf(on_screen.code, sizeof on_screen.code, "%s", "MATS");
  record_action(on_screen);
  buildlog.customer = "Walk-in";
  WebSide web;
  tools::ApiAnswer saved = web.save(save_body(kWagon, "Ann Lee"));
  ASSERT_EQ(saved.status, 201) << saved.body.dump();
  // Reopening replays the quote as well, so the log is checked only after both a save and a
  // reopen.
  const int64_t id = saved.body["quote"]["id"].get<int64_t>();
  // The page's request is read from the replay's steps (RACK was refused).
  tools::ApiAnswer opened = web.quotes().reopen(id);
  ASSERT_EQ(opened.status, 200) << opened.body.dump();
  EXPECT_EQ(opened.body["request"]["select"], json::array({"SUNRF"})) << opened.body.dump();
  // The page's quote has two steps, SUNRF and RACK. Had they been added to this log it would hold
  // three, and had they replaced it, two.
  ASSERT_EQ(buildlog.actions.size(), 1u);
  EXPECT_EQ(buildlog.actions[0].kind, 'D');
  EXPECT_STREQ(buildlog.actions[0].code, "MATS");
  EXPECT_EQ(buildlog.customer, "Walk-in");
  EXPECT_TRUE(buildlog.unsaved);
}

// Saved at the terminal (with a deselect, a step the page has no form
// for), opened in the browser: the page's request, the figures as saved
// and now, and no difference; after a price change the differences the
// terminal's box shows, and a reprice that keeps the new figures.
TEST_F(WebQuotesTest, AQuoteSavedInTheTerminalOpensAndRepricesInTheBrowser) {
  open_bundled_catalogue();
  // The second case selects PKG1 and ENG2 and then takes PKG1 back. The page can only list
  // selections, so its request has ENG2 alone and is marked as not exact, although figures and
  // replay still agree.
  struct Case {
    std::vector<const char*> selects;
    bool deselect_first;
    bool exact;
    std::vector<std::string> page_selects;
  } cases[] = {
      {{"PKG1", "ENG2"}, false, true, {"PKG1", "ENG2"}},
      {{"PKG1", "ENG2"}, true, false, {"ENG2"}},
  };
  // The ids are in the order of the cases, so one index serves for both in the loop further down.
  std::vector<int64_t> ids;
  {
    QuietNotices quiet;
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    for (const Case& c : cases) {
      // A fatal failure inside build returns only from build itself. This wrapper ends the test
      // too, so that a half-made build is not captured and saved.
      ASSERT_NO_FATAL_FAILURE(build("Arden", nullptr, c.selects));
      if (c.deselect_first) {
        // The first logged step is the selection of PKG1. Its record is looked up again to make a
        // deselect of the same record, which is logged only once it has been applied.
        const int16_t xr = find_action_record(*book.base, buildlog.actions[0], book.base->stylecnt, book.base->optcnt);
        BuildAction d = make_action(*book.base, 'D', xr);
        ASSERT_EQ(apply_action_at(*book.base, xr, d), ActionOutcome::done);
        record_action(d);
      }
      SavedQuote q = capture_build(screen_engine(), buildlog);
      // The customer is set on the captured quote and not in the log, so it has to come after the
      // capture.
      q.customer = "Bo Sun";
      ASSERT_EQ(store->save(q), std::nullopt);
      // Saving has filled in the id of the new quote.
      ids.push_back(q.id);
    }
  }
  // The terminal's run is over before the web side starts headless mode.
  end_run();
  {
    // This web side ends with the block, before the price file is rewritten. The one made
    // afterwards has a new engine, which reads the changed prices.
    WebSide web;
    for (size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE(k);
      tools::ApiAnswer a = web.quotes().reopen(ids[k]);
      ASSERT_EQ(a.status, 200) << a.body.dump();
      EXPECT_EQ(a.body["priced"], true);
      EXPECT_EQ(a.body["differences"], json::array());
      EXPECT_EQ(a.body["exact"], cases[k].exact);
      EXPECT_EQ(a.body["request"]["make_file"], 2);
      EXPECT_EQ(a.body["request"]["make"], "KASTOR");
      EXPECT_EQ(a.body["request"]["style"], "AR4");
      EXPECT_EQ(a.body["request"]["select"], json(cases[k].page_selects));
      // No price has changed yet, so the figures computed now must equal the saved ones.
      EXPECT_EQ(a.body["figures_now"], a.body["quote"]["figures"]);
    }
  }
  std::string style = read_file("styles/KASARDENS");
  // The 18 characters replaced are exactly the searched text, which raises the list price by 1000
  // and leaves 11972 as it was. If the text were not in the file, replace would throw, so the test
  // can't go on with unchanged prices.
  style.replace(style.find("AR4; 11972; 13895;"), 18, "AR4; 11972; 14895;");
  write_file("styles/KASARDENS", style);
  WebSide web;
  tools::ApiAnswer a = web.quotes().reopen(ids[0]);
  ASSERT_EQ(a.status, 200);
  const json diffs = a.body["differences"];
  // The first difference is the notice that the model's data changed; the changed figures follow
  // it.
  ASSERT_GE(diffs.size(), 2u) << diffs.dump();
  EXPECT_EQ(diffs[0].get<std::string>().rfind("The price data of this model changed", 0), 0u) << diffs.dump();
  EXPECT_NE(diffs.dump().find("Style list: 13895 -> 14895"), std::string::npos) << diffs.dump();
  // The version is kept as read here and used twice: for the reprice that succeeds and for the one
  // that must be refused.
  const int64_t version = a.body["quote"]["version"].get<int64_t>();

  tools::ApiAnswer repriced = web.quotes().reprice(ids[0], R"({"version":)" + std::to_string(version) + "}", "eve");
  ASSERT_EQ(repriced.status, 200) << repriced.body.dump();
  // The reprice reports what it changed, the same list the reopen gave. Once the new figures are
  // stored, another reopen finds nothing different.
  EXPECT_EQ(repriced.body["differences"], diffs);
  EXPECT_EQ(total_list(repriced), a.body["figures_now"]["total"]["list"].get<int64_t>());
  EXPECT_EQ(repriced.body["quote"]["customer"], "Bo Sun");
  // The quote passes to the user who repriced it, while its customer stays.
  EXPECT_EQ(repriced.body["quote"]["owner"], "eve");
  EXPECT_EQ(web.quotes().reopen(ids[0]).body["differences"], json::array());
  // The version read before the reprice is no longer the quote's.
  tools::ApiAnswer stale = web.quotes().reprice(ids[0], R"({"version":)" + std::to_string(version) + "}", "eve");
  EXPECT_EQ(stale.status, 409) << stale.body.dump();
}

TEST_F(WebQuotesTest, TheListIsNewestFirstFilteredAndPaged) {
  WebSide web;
  const std::string arden = R"({"make_file":2,"make":"KASTOR","model":"Arden","style":"AR4"})";
  std::vector<int64_t> ids;
  for (const char* customer : {"Ann Lee", "Bo Sun", "Cy Ames"}) {
    // Only Bo Sun gets the wagon; the other two have the Arden. Each note is "n-" and the first
    // two letters of the customer, so Cy Ames has "n-Cy".
    tools::ApiAnswer a = web.save(save_body(customer[0] == 'B' ? kWagon : arden, customer, R"(,"note":"n-)" + std::string(customer, 2) + "\""));
    ASSERT_EQ(a.status, 201) << a.body.dump();
    ids.push_back(a.body["quote"]["id"].get<int64_t>());
  }
  auto ids_of = [](const tools::ApiAnswer& a) {
    std::vector<int64_t> out;
    for (const auto& q : a.body["quotes"]) out.push_back(q["id"].get<int64_t>());
    return out;
  };
  // Three quotes at two to a page: the first answer has the two newest and a text for "next",
  // which is passed back as "after". The second has the oldest and a null "next".
  tools::ApiAnswer first = web.quotes().list("limit=2");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(ids_of(first), (std::vector<int64_t>{ids[2], ids[1]}));
  ASSERT_TRUE(first.body["next"].is_string());
  tools::ApiAnswer second = web.quotes().list("limit=2&after=" + first.body["next"].get<std::string>());
  EXPECT_EQ(ids_of(second), (std::vector<int64_t>{ids[0]}));
  EXPECT_TRUE(second.body["next"].is_null());

  // Each row finds its quotes through a different part: customer, note, vehicle name or style
  // code. AR4 matches both Ardens, and these still come newest first.
  struct Filter {
    const char* query;
    std::vector<int64_t> ids;
  } filters[] = {
      {"filter=bo+sun", {ids[1]}},          // the customer, case aside, '+' a blank
      {"filter=N-CY", {ids[2]}},            // the note
      {"filter=corsa%20wagon", {ids[1]}},   // the vehicle
      {"filter=AR4&limit=5", {ids[2], ids[0]}},
      {"filter=nobody", {}},
  };
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.query);
    tools::ApiAnswer a = web.quotes().list(f.query);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(ids_of(a), f.ids);
  }
  // A plain quote id is no valid "after", nor are texts that merely resemble one.
  for (const char* bad : {"limit=0", "limit=201", "limit=x", "after=17", "after=2.x.5", "after=0.x."}) {
    SCOPED_TRACE(bad);
    tools::ApiAnswer a = web.quotes().list(bad);
    EXPECT_EQ(a.status, 400);
    // The expected field is the part before the equals sign, so "limit=0" must be refused naming
    // "limit".
    EXPECT_EQ(a.body["error"]["field"], std::string(bad).substr(0, std::string(bad).find('=')));
  }
}

TEST_F(WebQuotesTest, ASaveIsRefusedNamingTheFieldAndNothingIsStored) {
  WebSide web;
  // One customer name of 41 characters, which is too long to be accepted.
  const std::string forty_one(41, 'x');
  struct Case {
    std::string body;
    int status;
    // The path is given from the top of the save's body, so a bad rate is deal.fields.apr here,
    // where the deal answer alone calls it fields.apr. Replacing a quote that doesn't exist is 409
    // and not 404, as the quote is not as the page read it. The deal's figures have to stand
    // inside "fields".
    const char* field;
  } cases[] = {
      {R"({"vehicle":)" + std::string(kWagon) + "}", 400, "customer"},
      {save_body(kWagon, "   "), 400, "customer"},
      {save_body(kWagon, forty_one), 400, "customer"},
      {save_body(kWagon, "Ann\\u001b[2J"), 400, "customer"},
      {save_body(kWagon, "Ann", R"(,"note":"two\nlines")"), 400, "note"},
      {save_body(kWagon, "Ann", R"(,"colour":"red")"), 400, "colour"},
      {R"({"customer":"Ann"})", 400, "vehicle"},
      {save_body(R"({"make_file":1,"make":"TOLLAND","model":"Nope","style":"X"})", "Ann"), 404, "vehicle.model"},
      {save_body(R"({"make_file":1,"make":"TOLLAND"})", "Ann"), 400, "vehicle.model"},
      {save_body(kWagon, "Ann", R"(,"deal":{"fields":{"apr":"lots"}})"), 400, "deal.fields.apr"},
      {save_body(kWagon, "Ann", R"(,"deal":{"apr":"6"})"), 400, "deal"},
      {save_body(kWagon, "Ann", R"(,"replaces":{"id":99,"version":1})"), 409, "replaces"},
      {"[1]", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    tools::ApiAnswer a = web.save(c.body);
    EXPECT_EQ(a.status, c.status) << a.body.dump();
    EXPECT_EQ(a.body["error"]["field"], c.field == std::string() ? json(nullptr) : json(c.field)) << a.body.dump();
  }
  // One check after all the rows is enough, since a quote stored by any of them would still be
  // there.
  EXPECT_TRUE(list_of(web.store()).empty());
}

// A save that names the quote it was reopened from replaces it, as F7
// replaces the quote on screen, and only while it is as it was read.
TEST_F(WebQuotesTest, ASaveReplacesTheReopenedQuoteOnlyAsItWasRead) {
  WebSide web;
  tools::ApiAnswer first = web.save(save_body(kWagon, "Ann"));
  ASSERT_EQ(first.status, 201);
  const std::string id = std::to_string(first.body["quote"]["id"].get<int64_t>());
  // This text is built once and sent twice. The first replacement changes the quote's version, so
  // the same text is out of date the second time and is answered with 409.
  const std::string replaces = R"(,"replaces":{"id":)" + id + R"(,"version":)" +
                               std::to_string(first.body["quote"]["version"].get<int64_t>()) + "}";
  const std::string without_rack = R"({"make_file":1,"make":"TOLLAND","model":"Corsa Wagon","style":"CW5","select":["SUNRF"]})";
  tools::ApiAnswer again = web.save(save_body(without_rack, "Ann", replaces));
  // A replacement is answered 200, where a new quote gets 201, and the quote keeps its id.
  ASSERT_EQ(again.status, 200) << again.body.dump();
  EXPECT_EQ(again.body["quote"]["id"], first.body["quote"]["id"]);
  EXPECT_EQ(list_of(web.store()).size(), 1u);
  EXPECT_EQ(web.save(save_body(without_rack, "Ann", replaces)).status, 409);
}

TEST_F(WebQuotesTest, ADeletedQuoteIsGoneForEveryAnswer) {
  WebSide web;
  tools::ApiAnswer saved = web.save(save_body(kWagon, "Ann"));
  ASSERT_EQ(saved.status, 201);
  const int64_t id = saved.body["quote"]["id"].get<int64_t>();
  EXPECT_EQ(web.quotes().remove(id).status, 200);
  EXPECT_EQ(web.quotes().remove(id).status, 404);
  EXPECT_EQ(web.quotes().reopen(id).status, 404);
  // The empty body names no version, and the missing quote alone decides the answer.
  EXPECT_EQ(web.quotes().reprice(id, "", "dana").status, 404);
}

// One request on a connection of its own, with the session's cookie and
// CSRF token when given.
WireAnswer ask(int port, const std::string& method, const std::string& target, const std::string& body = "",
               const std::string& cookie = "", const std::string& csrf = "") {
  WireClient client(port);
  std::string head = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!cookie.empty()) head += "Cookie: " + cookie + "\r\n";
  if (!csrf.empty()) head += "X-CSRF-Token: " + csrf + "\r\n";
  // The length is sent even when it is 0, and the blank line that ends the head comes with it, so
  // any other header has to be added before this line.
  head += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  EXPECT_TRUE(client.send(head + body));
  // An answer to HEAD may give a length but carries no body, so the client is told not to wait for
  // one.
  return client.read(5000, method == "HEAD");
}

// Every route of the saved quotes answers only a signed-in user, and a
// change only with the session's CSRF token.
TEST_F(WebQuotesTest, TheServersQuoteRoutesAnswerOnlyASignedInUser) {
  {
    // The user is added in a block of its own, so this store is closed before the server starts on
    // the same folder.
    auto store = open_store("quotes.db");
    ASSERT_TRUE(store);
    ASSERT_EQ(add_user(store->session(), "dana", "correct horse battery"), std::nullopt);
  }
  tools::ServeOptions options;
  options.dir = dir();
  RunningServer server(options);
  const int port = server.port();
  const std::string save = save_body(kWagon, "Ann");
  // PUT is no method of these routes, and no quote 1 exists yet. Both must still get 401, which
  // shows that the session is checked before the method and the quote.
  struct Route {
    const char* method;
    const char* target;
  } routes[] = {{"GET", "/v1/quotes?filter=Ann"}, {"HEAD", "/v1/quotes"}, {"POST", "/v1/quotes"},
                {"GET", "/v1/quotes/1"},          {"DELETE", "/v1/quotes/1"}, {"POST", "/v1/quotes/1/reprice"},
                {"PUT", "/v1/quotes"}};
  for (const Route& r : routes) {
    SCOPED_TRACE(std::string(r.method) + " " + r.target);
    EXPECT_EQ(ask(port, r.method, r.target, save).status, 401);
    // The second request has a cookie of the right name with a value that no login gave out.
    EXPECT_EQ(ask(port, r.method, r.target, save, "pd_session=" + std::string(64, 'a')).status, 401);
  }
  WireAnswer login = ask(port, "POST", "/v1/login", R"({"name":"dana","password":"correct horse battery"})");
  ASSERT_EQ(login.status, 200) << login.head << login.body;
  const size_t at = login.head.find("pd_session=");
  ASSERT_NE(at, std::string::npos) << login.head;
  // The cookie is cut from its name to the next semicolon, which leaves off its attributes:
  // "pd_session=abc; Path=/" gives "pd_session=abc". Without a semicolon the rest of the head
  // would be taken.
  const std::string cookie = login.head.substr(at, login.head.find(';', at) - at);
  const std::string csrf = json::parse(login.body)["csrf"].get<std::string>();
  for (const Route& r : routes) {
    // Reading needs no token, so these are passed over. The others get 403 even for PUT and the
    // missing quote 1, so the token too is checked before the method and the quote.
    if (std::string(r.method) == "GET" || std::string(r.method) == "HEAD") continue;
    SCOPED_TRACE(std::string(r.method) + " " + r.target);
    EXPECT_EQ(ask(port, r.method, r.target, save, cookie).status, 403);
  }
  WireAnswer saved = ask(port, "POST", "/v1/quotes", save, cookie, csrf);
  ASSERT_EQ(saved.status, 201) << saved.body;
  const std::string quote = "/v1/quotes/" + std::to_string(json::parse(saved.body)["quote"]["id"].get<int64_t>());
  WireAnswer list = ask(port, "GET", "/v1/quotes?filter=ann", "", cookie);
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(json::parse(list.body)["quotes"][0]["owner"], "dana");
  EXPECT_EQ(ask(port, "GET", quote, "", cookie).status, 200);
  // With cookie and token both in order, the method itself is now what is refused.
  EXPECT_EQ(ask(port, "PUT", quote, "", cookie, csrf).status, 405);
  // An empty body is accepted here: a reprice that names no version is not held to one.
  EXPECT_EQ(ask(port, "POST", quote + "/reprice", "", cookie, csrf).status, 200);
  EXPECT_EQ(ask(port, "DELETE", quote, "", cookie, csrf).status, 200);
  // Asked with the same valid session that read the quote before, so 404 can only come from the
  // delete.
  EXPECT_EQ(ask(port, "GET", quote, "", cookie).status, 404);
}

TEST(WebQuotesRoutes, PathsAndQueriesAreReadStrictly) {
  struct Route {
    const char* path;
    bool ok;
    // The id is 0 for the route without one, which is why 0 is refused when it stands in a path.
    // The longest number doesn't fit in 64 bits and must be refused, not wrapped or cut.
    int64_t id;
    bool reprice;
  } routes[] = {
      {"/v1/quotes", true, 0, false},        {"/v1/quotes/17", true, 17, false},
      {"/v1/quotes/17/reprice", true, 17, true}, {"/v1/quotes/", false, 0, false},
      {"/v1/quotes/0", false, 0, false},     {"/v1/quotes/-3", false, 0, false},
      {"/v1/quotes/1e3", false, 0, false},   {"/v1/quotes/17/", false, 0, false},
      {"/v1/quotes/reprice", false, 0, false}, {"/v1/quotes/17/delete", false, 0, false},
      {"/v1/quotesx", false, 0, false},      {"/v1/quotes/99999999999999999999", false, 0, false},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.path);
    tools::QuoteRoute got = tools::quote_route(r.path);
    EXPECT_EQ(got.ok, r.ok);
    // For a refused path only the refusal counts; its id and reprice are not looked at.
    if (!r.ok) continue;
    EXPECT_EQ(got.id, r.id);
    EXPECT_EQ(got.reprice, r.reprice);
  }
  // Values are decoded after the name is matched in full, so "filters" is not "filter". A plus
  // sign becomes a blank and %2B a plus sign: "a+b%2B" gives "a b+". Escapes that aren't two hex
  // digits stay as written, and a name without an equals sign is found with an empty value.
  struct Query {
    const char* query;
    const char* name;
    bool found;
    const char* value;
  } queries[] = {
      {"filter=Ann%20Lee&after=x", "filter", true, "Ann Lee"},
      {"after=x&filter=a+b%2B", "filter", true, "a b+"},
      {"filter", "filter", true, ""},
      {"filters=1", "filter", false, ""},
      {"filter=%zz%4", "filter", true, "%zz%4"},
      {"", "filter", false, ""},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.query);
    // A new string for each row, so that a row that finds nothing can't show the value of the row
    // before.
    std::string value;
    EXPECT_EQ(tools::query_value(q.query, q.name, value), q.found);
    EXPECT_EQ(value, q.value);
  }
}

}  // namespace pricedesk::test
