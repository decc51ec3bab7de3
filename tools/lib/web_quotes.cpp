#include "lib/web_quotes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/buildsteps.h"
#include "engine/lookup.h"
#include "lib/quote_batch.h"
#include "lib/saved_quote_json.h"
#include "pricebook/pricebook.h"
#include "selection/buildlog.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

// As the saved-quote dialog takes them.
constexpr size_t kCustomerMax = 40;
constexpr size_t kNoteMax = 60;
constexpr size_t kDefaultPage = 50, kMaxPage = 200;
constexpr std::string_view kQuotesPath = "/v1/quotes";

std::string stored(const char* text, size_t size) { return trimmed(std::string(text, strnlen(text, size))); }

// A number of the path or the query: digits only, from 1.
bool positive_number(std::string_view text, int64_t& n) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  n = std::strtoll(std::string(text).c_str(), nullptr, 10);
  return n > 0;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const int hi = i + 2 < text.size() && text[i] == '%' ? hex_digit(text[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::string vehicle_of(const SavedQuote& q) { return q.make + " " + q.model + " " + trimmed(q.style_code); }

// A quote as the list shows it.
Json listed_json(const SavedQuote& q) {
  Json j = quote_heading_json(q);
  j["version"] = q.version;
  j["vehicle"] = vehicle_of(q);
  j["total"] = {{"invoice", q.figures.total_cost}, {"list", q.figures.total_list}};
  return j;
}

// Where the next page starts: the list's key of the last quote of this one
// ("0.2027-01-04T10:00:00Z.17").
std::string cursor_of(const SavedQuote& q) {
  return std::string(q.unsaved_build ? "1" : "0") + "." + q.changed + "." + std::to_string(q.id);
}

bool read_cursor(const std::string& text, SavedQuote& after) {
  const size_t first = text.find('.'), last = text.rfind('.');
  if (first != 1 || last == first || (text[0] != '0' && text[0] != '1')) return false;
  after.unsaved_build = text[0] == '1';
  after.changed = text.substr(first + 1, last - first - 1);
  return positive_number(std::string_view(text).substr(last + 1), after.id);
}

// The answer to a failed store call: a quote that is not there is 404,
// one changed by someone else since it was read 409, the rest the store's.
ApiAnswer store_refusal(const std::string& why, int64_t id) {
  if (why == no_such_quote(id)) return api_refusal(404, "id", why);
  if (why == quote_changed_elsewhere(id) || why == quote_gone(id)) return api_refusal(409, "version", why);
  return api_refusal(500, "", why);
}

// A customer's name or a note as the saved-quote dialog takes it: a line of
// text of at most max bytes; the customer must be given.
bool read_line_field(const Json& body, const char* name, size_t max, bool required, std::string& value,
                     ApiAnswer& refusal) {
  if (!body.contains(name)) {
    if (required) refusal = api_refusal(400, name, std::string(name) + " is required");
    return !required;
  }
  const Json& v = body[name];
  std::string why;
  if (!v.is_string()) why = std::string(name) + " must be a text";
  else value = v.get<std::string>();
  if (why.empty() && value.size() > max) why = std::string(name) + " is longer than " + std::to_string(max) + " bytes";
  if (why.empty() && std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
    why = std::string(name) + " must be one line without control characters";
  if (why.empty() && required && trimmed(value).empty()) why = std::string(name) + " is required";
  if (!why.empty()) refusal = api_refusal(400, name, why);
  return why.empty();
}

// The quote to update, when a save names one: its number and the version
// the page read.
bool read_replaces(const Json& v, int64_t& id, int64_t& version, ApiAnswer& refusal) {
  const bool ok = v.is_object() && v.size() == 2 && v.contains("id") && v.contains("version") &&
                  v["id"].is_number_integer() && v["version"].is_number_integer() && v["id"].get<int64_t>() > 0;
  if (!ok) refusal = api_refusal(400, "replaces", "replaces must be {\"id\": N, \"version\": V}");
  else {
    id = v["id"].get<int64_t>();
    version = v["version"].get<int64_t>();
  }
  return ok;
}

struct SaveRequest {
  Json vehicle;
  std::string customer, note;
  bool with_deal = false;
  TypedDealFields deal;
  int64_t replaces = 0, version = 0;
};

bool read_save_request(const Json& body, SaveRequest& r, ApiAnswer& refusal) {
  for (auto it = body.begin(); it != body.end(); ++it) {
    const std::string& key = it.key();
    if (key == "deal") {
      const Json& deal = it.value();
      if (!deal.is_object() || deal.size() != 1 || !deal.contains("fields")) {
        refusal = api_refusal(400, "deal", "deal must be {\"fields\": {name: text}}");
        return false;
      }
      if (!read_deal_fields(deal["fields"], "deal.fields", r.deal, refusal)) return false;
      r.with_deal = true;
    } else if (key == "replaces") {
      if (!read_replaces(it.value(), r.replaces, r.version, refusal)) return false;
    } else if (key != "vehicle" && key != "customer" && key != "note") {
      refusal = api_refusal(400, key, "unknown key " + key);
      return false;
    }
  }
  if (!body.contains("vehicle")) {
    refusal = api_refusal(400, "vehicle", "vehicle is required");
    return false;
  }
  r.vehicle = body["vehicle"];
  return read_line_field(body, "customer", kCustomerMax, true, r.customer, refusal) &&
         read_line_field(body, "note", kNoteMax, false, r.note, refusal);
}

// The build the page asked for, priced on engine (in use), as the steps a
// quote keeps: the vehicle named as the store names it, each selection a
// select of the record its code names, marked refused when the rules
// turned it down.  A code no option carries is no step: the options screen
// could not have taken it either.
SavedQuote requested_build(const QuoteRequest& q, const QuoteOutcome& o, PricingEngine& e) {
  SavedQuote s;
  const makeentry& entry = e.config().makelst[q.make_file - 1];
  s.makefile_title = stored(entry.title, sizeof entry.title);
  s.makefile_name = stored(entry.filename, sizeof entry.filename);
  const CatalogueState& c = e.catalogue();
  s.make = stored(c.makelist[c.makexr].make, sizeof c.makelist[0].make);
  s.model = stored(c.models[c.modelxr].model, sizeof c.models[0].model);
  const option& style = e.build().options[e.build().selstyxr];
  s.style_code.assign(style.id, strnlen(style.id, sizeof style.id));
  std::set<std::string> refused;
  for (const QuoteNotice& n : o.notices)
    if (n.kind == QuoteNotice::Refused) refused.insert(n.code);
  for (const std::string& code : q.selects) {
    const int xr = e.match_option(code).record;
    if (xr < 0) continue;
    BuildAction a = make_action(e.build(), 'A', static_cast<int16_t>(xr));
    a.refused = refused.count(code) > 0;
    s.actions.push_back(a);
  }
  return s;
}

bool selects(char kind) { return kind == 'A' || kind == 'T' || kind == 's'; }

// The build as the page keeps it, its ordered selections, from the steps
// replayed on engine.  A quote whose steps are all selects gives
// exactly them (exact); any other step (a deselect, a toggle, a status or
// a price typed at the terminal) the page cannot take, so the selections
// are then those the build ends with, in the order they were made.
Json page_request(PricingEngine& e, const SavedQuote& q, bool& exact) {
  const bigbuf& b = e.build();
  exact = std::all_of(q.actions.begin(), q.actions.end(), [](const BuildAction& a) { return a.kind == 'A'; });
  Json select = Json::array();
  std::set<std::string> taken;
  for (const BuildAction& a : buildlog.actions) {
    if (a.refused || !selects(a.kind)) continue;
    const int16_t xr = find_action_record(b, a, b.stylecnt, records_in_use(b));
    const std::string code = trimmed(a.code);
    if (xr < 0 || (!exact && b.options[xr].stat != status::kSelected) || !taken.insert(code).second) continue;
    select.push_back(code);
  }
  return Json{{"make_file", e.catalogue().detmake_opt + 1},
              {"make", q.make},
              {"model", q.model},
              {"style", trimmed(q.style_code)},
              {"select", std::move(select)}};
}

// The worksheet's fields as the page types them: every input the deal
// keeps, the selling price only when it was typed.
Json deal_fields_json(const std::optional<DealVisit>& deal) {
  if (!deal) return nullptr;
  Json fields = Json(deal_record(*deal)["inputs"]);
  if (!deal->price_typed) fields.erase("price");
  fields.erase("list-total");
  return fields;
}

Json with_version(const SavedQuote& q) {
  Json j = Json(saved_quote_json(q));
  j["version"] = q.version;
  return j;
}

// The switch of the list prices, as a request gives it, for a replay's
// scope: its printout is as the page shows the build.
class ListPricesOnly {
 public:
  explicit ListPricesOnly(bool on) : was_(switches.List) { switches.List = on ? 1 : 0; }
  ~ListPricesOnly() { switches.List = was_; }
  ListPricesOnly(const ListPricesOnly&) = delete;
  ListPricesOnly& operator=(const ListPricesOnly&) = delete;

 private:
  uint8_t was_;
};

}  // namespace

bool is_quotes_path(std::string_view path) {
  return path == kQuotesPath || path.substr(0, kQuotesPath.size() + 1) == "/v1/quotes/";
}

QuoteRoute quote_route(std::string_view path) {
  QuoteRoute route;
  if (path == kQuotesPath) {
    route.ok = true;
    return route;
  }
  if (!is_quotes_path(path)) return route;
  std::string_view rest = path.substr(kQuotesPath.size() + 1);
  constexpr std::string_view kReprice = "/reprice";
  if (rest.size() > kReprice.size() && rest.substr(rest.size() - kReprice.size()) == kReprice) {
    route.reprice = true;
    rest.remove_suffix(kReprice.size());
  }
  route.ok = positive_number(rest, route.id);
  return route;
}

bool query_value(std::string_view query, std::string_view name, std::string& value) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    if (percent_decoded(pair.substr(0, eq)) == name) {
      value = eq == std::string_view::npos ? "" : percent_decoded(pair.substr(eq + 1));
      return true;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

ApiAnswer WebQuotes::list(std::string_view query) {
  std::string filter, cursor, limit_text;
  query_value(query, "filter", filter);
  SavedQuote after;
  if (query_value(query, "after", cursor) && !read_cursor(cursor, after))
    return api_refusal(400, "after", "after must be a cursor this list gave");
  int64_t limit = kDefaultPage;
  if (query_value(query, "limit", limit_text) &&
      (!positive_number(limit_text, limit) || limit > static_cast<int64_t>(kMaxPage)))
    return api_refusal(400, "limit", "limit must be a number from 1 to " + std::to_string(kMaxPage));
  // One more than the page tells whether another page follows.
  std::vector<SavedQuote> page;
  if (Problem cannot = store_.list_page(cursor.empty() ? nullptr : &after, static_cast<size_t>(limit) + 1,
                                        filter, page))
    return api_refusal(500, "", *cannot);
  const bool more = page.size() > static_cast<size_t>(limit);
  if (more) page.pop_back();
  Json quotes = Json::array();
  for (const SavedQuote& q : page) quotes.push_back(listed_json(q));
  return {200, Json{{"quotes", std::move(quotes)},
                    {"next", more ? Json(cursor_of(page.back())) : Json(nullptr)}}};
}

Problem WebQuotes::with_replayed(const SavedQuote& q, bool list_only,
                                 const std::function<void(const ReplayResult&)>& use) {
  if (!replay_engine_.is_open())
    if (Problem why = replay_engine_.open()) return why;
  ListPricesOnly prices(list_only);
  if (Problem cannot = open_quote_model(replay_engine_, q)) return cannot;
  use(replay_build(replay_engine_, q));
  return std::nullopt;
}

ApiAnswer WebQuotes::stored(int64_t id, SavedQuote& q) {
  if (Problem cannot = store_.get(id, q)) return store_refusal(*cannot, id);
  return {200, nullptr};
}

ApiAnswer WebQuotes::save(const std::string& text, QuoteEngine& engine, const std::string& user) {
  ApiAnswer answer;
  Json body;
  SaveRequest r;
  if (!read_object(text, body, answer) || !read_save_request(body, r, answer)) return answer;
  QuoteRequest q;
  RequestProblem problem;
  if (!read_json_request(r.vehicle, engine, q, problem))
    return api_refusal(400, "vehicle" + (problem.field.empty() ? "" : "." + problem.field), problem.message);
  SavedQuote wanted;
  {
    QuoteEngine::InUse use(engine);
    QuoteOutcome o = engine.price(q);
    if (!o.priced()) return api_refusal(outcome_http_status(o), "vehicle." + o.field, o.error);
    wanted = requested_build(q, o, engine.engine());
    if (r.with_deal) {
      DealVisit deal{true, false, {}};
      std::string field;
      if (Problem why = priced_deal_inputs(engine.engine(), r.deal, deal.inputs, field))
        return api_refusal(400, "deal.fields." + field, *why);
      deal.price_typed = std::any_of(r.deal.begin(), r.deal.end(), [](const auto& f) { return f.first == "price"; });
      wanted.deal = deal;
    }
  }
  SavedQuote replaced;
  if (r.replaces != 0) {
    answer = stored(r.replaces, replaced);
    if (answer.status == 404) return api_refusal(409, "replaces", quote_gone(r.replaces));
    if (answer.status != 200) return answer;
  }
  Problem cannot = with_replayed(wanted, q.list_only, [&](const ReplayResult& replayed) {
    // The steps were made from this very build: a replay that loses one
    // would keep a quote that is not what the page showed.
    if (!replayed.priced || !replayed.lost_steps.empty()) {
      answer = api_refusal(500, "", replayed.priced ? replayed.lost_steps.front() : replayed.why);
      return;
    }
    SavedQuote kept = capture_build(replay_engine_);
    kept.owner = user;
    kept.customer = r.customer;
    kept.note = r.note;
    if (r.replaces != 0) {
      kept.id = replaced.id;
      kept.uid = replaced.uid;
      kept.created = replaced.created;
      kept.version = r.version;
    }
    if (Problem refused = store_.save(kept)) answer = store_refusal(*refused, kept.id);
    else answer = {r.replaces != 0 ? 200 : 201, Json{{"quote", listed_json(kept)}}};
  });
  return cannot ? api_refusal(500, "", *cannot) : answer;
}

ApiAnswer WebQuotes::reopen(int64_t id) {
  SavedQuote q;
  ApiAnswer answer = stored(id, q);
  if (answer.status != 200) return answer;
  answer.body = Json{{"quote", with_version(q)}, {"priced", false}, {"request", nullptr},
                     {"exact", false}, {"figures_now", nullptr}, {"deal_fields", deal_fields_json(q.deal)}};
  Problem cannot = with_replayed(q, false, [&](const ReplayResult& r) {
    answer.body["differences"] = quote_differences(q, r);
    if (!r.priced) return;
    bool exact = false;
    answer.body["priced"] = true;
    answer.body["request"] = page_request(replay_engine_, q, exact);
    answer.body["exact"] = exact;
    answer.body["figures_now"] = Json(figures_json(r.figures));
  });
  if (cannot) answer.body["differences"] = Json::array({*cannot});
  return answer;
}

ApiAnswer WebQuotes::reprice(int64_t id, const std::string& text, const std::string& user) {
  ApiAnswer answer;
  Json body = Json::object();
  if (!text.empty() && !read_object(text, body, answer)) return answer;
  for (auto it = body.begin(); it != body.end(); ++it)
    if (it.key() != "version" || !it.value().is_number_integer())
      return api_refusal(400, it.key(), it.key() == "version" ? "version must be a number" : "unknown key " + it.key());
  SavedQuote q;
  answer = stored(id, q);
  if (answer.status != 200) return answer;
  // It is kept for the terminal that left it, which reopens it; a quote
  // is saved from it only with a customer.
  if (q.unsaved_build) return api_refusal(409, "id", "the last unsaved build is reopened, not repriced");
  if (body.contains("version") && body["version"].get<int64_t>() != q.version)
    return api_refusal(409, "version", quote_changed_elsewhere(id));
  Problem cannot = with_replayed(q, false, [&](const ReplayResult& r) {
    std::vector<std::string> differences = quote_differences(q, r);
    if (!r.priced) {
      answer = api_refusal(409, "", r.why);
      return;
    }
    SavedQuote now = capture_build(replay_engine_);
    now.id = q.id;
    now.uid = q.uid;
    now.version = q.version;
    now.created = q.created;
    now.owner = user;
    now.customer = q.customer;
    now.note = q.note;
    if (Problem refused = store_.save(now)) answer = store_refusal(*refused, id);
    else answer = {200, Json{{"quote", listed_json(now)}, {"differences", differences}}};
  });
  return cannot ? api_refusal(409, "", *cannot) : answer;
}

ApiAnswer WebQuotes::remove(int64_t id) {
  if (Problem cannot = store_.remove(id)) return store_refusal(*cannot, id);
  return {200, Json{{"deleted", id}}};
}

}  // namespace pricedesk::tools
