// The saved quotes as the page sees them: the same store and the same
// rules as the terminal's saved-quote screens, so that a quote saved on
// either side opens on the other.  A quote is saved by pricing the page's
// request, turning its selections into the build's steps and replaying
// them as a reopened quote is replayed, so that what is kept is exactly
// what the saved-quote screen keeps of the same build.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "lib/quote_engine.h"
#include "lib/web_api.h"
#include "quotes/replay.h"
#include "quotes/store.h"

namespace pricedesk::tools {

// What a path under /v1/quotes names: the list (id 0), one quote, or its
// reprice.  ok false: no such route.
struct QuoteRoute {
  bool ok = false;
  int64_t id = 0;
  bool reprice = false;
};
QuoteRoute quote_route(std::string_view path);
bool is_quotes_path(std::string_view path);

// The value of name in a URL query ("filter=Ann%20Lee&after=..."),
// percent-decoded and with '+' as a blank; false when the query has none.
bool query_value(std::string_view query, std::string_view name, std::string& value);

// The answers of /v1/quotes over one store.  Replays run on an engine of
// their own, opened on the current directory at the first one, so that
// the engine that answers the page's quotes keeps its models as they are.
class WebQuotes {
 public:
  explicit WebQuotes(QuoteStore& store) : store_(store) {}

  // GET /v1/quotes?filter=TEXT&after=CURSOR&limit=N: a page of the list,
  // newest first, with the cursor of the next page when there is one.
  ApiAnswer list(std::string_view query);
  // POST /v1/quotes: {vehicle, customer, note?, deal?: {fields}, replaces?:
  // {id, version}} kept for the customer, owned by user.
  ApiAnswer save(const std::string& body, QuoteEngine& engine, const std::string& user);
  // GET /v1/quotes/{id}: the quote as saved, the page's request for it and
  // what the replay on today's data finds different.
  ApiAnswer reopen(int64_t id);
  // POST /v1/quotes/{id}/reprice {version?}: the quote priced again on
  // today's data and saved over itself, as the saved-quote screen's reopen
  // and save do; refused when someone changed it since version.
  ApiAnswer reprice(int64_t id, const std::string& body, const std::string& user);
  // DELETE /v1/quotes/{id}.
  ApiAnswer remove(int64_t id);

 private:
  // Replays q on the replay engine and calls use while that engine and the
  // replay's log still hold the build; why not, when the model cannot be opened.
  Problem with_replayed(const SavedQuote& q, bool list_only,
                        const std::function<void(const ReplayResult&)>& use);
  ApiAnswer stored(int64_t id, SavedQuote& q);

  QuoteStore& store_;
  PricingEngine replay_engine_;
  // The steps of the build on the replay engine, never the screens' log.
  BuildLog replay_log_;
};

}  // namespace pricedesk::tools
