// explain: why an option of a vehicle stands as it does, and the smallest
// changes to the vehicle's selections that would let it be ordered.
#include <cstdio>
#include <optional>
#include <string>

#include "lib/commands.h"
#include "lib/explain_json.h"
#include "lib/quote_engine.h"
#include "lib/quote_session.h"
#include "engine/codes.h"
#include "engine/lookup.h"
#include "pricebook/pricebook.h"
#include "selection/whatif.h"

namespace pricedesk::tools {

namespace {

// Looks up each selected code among the option records, which start at b.stylecnt, and keeps the
// request's order. A code that matches no record comes back negative and yields no step, so the
// list can be shorter than q.selects.
std::vector<BuildAction> selection_steps(const bigbuf& b, const QuoteRequest& q) {
  std::vector<BuildAction> steps;
  for (const std::string& code : q.selects) {
    int xr = match_code(b, b.stylecnt, records_in_use(b), code, "#i?").record;
    if (xr >= 0) steps.push_back(make_action(b, 'A', static_cast<int16_t>(xr)));
  }
  return steps;
}

Json codes_json(const std::vector<int16_t>& xs, const bigbuf& b) {
  Json list = Json::array();
  for (int16_t x : xs) list.push_back(json_text(record_code(b.options[x]).c_str()));
  return list;
}

// Under list_only the invoice figures become null instead of being left out, so a reader finds the
// same keys either way.
Json repair_json(const Repair& r, const bigbuf& b, bool list_only) {
  return Json{{"remove", codes_json(r.remove, b)},
              {"unforce", codes_json(r.unforce, b)},
              {"add", codes_json(r.add, b)},
              {"invoice_total", list_only ? Json() : Json(r.after.invoice)},
              {"list_total", r.after.list},
              {"invoice_change", list_only ? Json() : Json(r.invoice_change)},
              {"list_change", r.list_change},
              {"text", json_text(repair_words(r, b).c_str())}};
}

// print_text compares two of these words with the verdict in the document, so a change here must
// be made there too.
const char* verdict_name(Orderable v) {
  switch (v) {
    case Orderable::already: return "on_the_vehicle";
    case Orderable::now: return "orderable";
    case Orderable::with_repair: return "with_repair";
    case Orderable::no_repair: return "no_repair";
    case Orderable::not_here: return "not_in_style";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

Json other_styles(const PricingEngine& engine, int16_t target) {
  return codes_json(styles_offering(engine, target), engine.as_loaded());
}

// Works from the finished document alone, so the keys it reads must match those explain_record and
// repair_json write.
void print_text(const Json& doc, FILE* out) {
  std::fprintf(out, "%s (#%d, status '%s'): %s\n", doc["code"].get<std::string>().c_str(), doc["number"].get<int>(),
               doc["status"].get<std::string>().c_str(), doc["reason"]["text"].get<std::string>().c_str());
  const Json& repairs = doc["repairs"];
  if (!repairs.empty()) std::fprintf(out, "repairs:\n");
  int n = 0;
  for (const Json& r : repairs) {
    std::fprintf(out, "  %d. %s: ", ++n, r["text"].get<std::string>().c_str());
    // Null under list-only prices; reading it as a number would throw, so the invoice part is
    // skipped. The plus flag gives a rise its sign as well: 250 prints as (+250), -250 as (-250).
    if (!r["invoice_total"].is_null())
      std::fprintf(out, "invoice %ld (%+ld), ", r["invoice_total"].get<long>(), r["invoice_change"].get<long>());
    std::fprintf(out, "list %ld (%+ld)\n", r["list_total"].get<long>(), r["list_change"].get<long>());
  }
  std::string verdict = doc["verdict"];
  // When the search stopped before trying everything, the longer wording keeps the line from
  // claiming more than was searched.
  if (verdict == "no_repair" || verdict == "not_in_style")
    std::fprintf(out, "no repair in this style%s\n",
                 doc["complete"].get<bool>() ? "" : " within the search's bounds");
  std::string styles;
  for (const Json& s : doc["other_styles"]) styles += (styles.empty() ? "" : ", ") + s.get<std::string>();
  std::fprintf(out, "styles that offer it: %s\n", styles.empty() ? "none" : styles.c_str());
}

}  // namespace

// Absent values become null: a negative record index or a zero rule letter. A letter is wrapped in
// a one-character string because a bare char would be stored as a number.
Json reason_json(const Reason& r, const bigbuf& b, bool list_only) {
  auto code = [&](int16_t x) { return x >= 0 ? Json(json_text(record_code(b.options[x]).c_str())) : Json(); };
  Json j{{"kind", reason_kind_name(r.kind)},
         {"text", json_text(reason_words(r, b, list_only).c_str())},
         {"by", code(r.by)},
         {"rule", r.rule ? Json(std::string(1, r.rule)) : Json()}};
  // Records below b.stylecnt are styles; only option records get price, needed_by and missing.
  if (r.record >= b.stylecnt) {
    Json price{{"kind", price_kind_name(r.price)}, {"by", code(r.price_by)},
               {"rule", r.price_rule ? Json(std::string(1, r.price_rule)) : Json()}};
    Json conditions = Json::array();
    for (int16_t c : r.conditions) conditions.push_back(code(c));
    price["conditions"] = std::move(conditions);
    j["price"] = std::move(price);
    Json needs = Json::array();
    for (const Need& n : r.needed_by)
      needs.push_back(Json{{"by", code(n.by)}, {"rule", std::string(1, n.rule)}, {"met_by", code(n.met_by)}});
    j["needed_by"] = std::move(needs);
    Json members = Json::array();
    for (int16_t m : r.class_members) members.push_back(code(m));
    j["missing"] = Json{{"required", code(r.missing)},
                        {"class", r.missing_class ? Json(std::string(1, r.missing_class)) : Json()},
                        {"members", std::move(members)}};
  }
  return j;
}

// The reasons are indexed by record number, styles included, while records holds options alone.
// With stylecnt 3, records[0] takes reasons[3] and records[1] takes reasons[4]; the loop ends at
// the shorter of the two.
void add_reasons(PricingEngine& engine, const QuoteRequest& q, Json& records) {
  const bigbuf& b = engine.build();
  const std::vector<Reason> reasons = build_reasons(b, engine.as_loaded(), selection_steps(b, q));
  for (size_t n = 0; n < records.size() && static_cast<size_t>(b.stylecnt) + n < reasons.size(); ++n)
    records[n]["reason"] = reason_json(reasons[static_cast<size_t>(b.stylecnt) + n], b, list_prices_only(engine.book()));
}

std::optional<Explained> explain_record(PricingEngine& engine, const QuoteRequest& q, const std::string& code) {
  const bigbuf& b = engine.build();
  int xr = match_code(b, b.stylecnt, records_in_use(b), code, "#i?").record;
  if (xr < 0) return std::nullopt;
  const int16_t target = static_cast<int16_t>(xr);
  const std::vector<BuildAction> steps = selection_steps(b, q);
  const bigbuf& loaded = engine.as_loaded();
  Reason why = reason_of(b, loaded, steps, target);
  Explained e;
  e.doc = Json{{"code", json_text(record_code(b.options[target]).c_str())},
               {"number", b.options[target].ref},
               {"status", std::string(1, b.options[target].stat)},
               {"reason", reason_json(why, b, list_prices_only(engine.book()))}};
  RepairAnswer answer;
  {
    // The repairs are turned into JSON while room is alive, because their codes and words are read
    // from room.build(). The block then ends room before other_styles uses the engine again.
    WhatIfBuilds room(engine, b.selstyxr, steps);
    answer = find_repairs(room, target);
    Json repairs = Json::array();
    for (const Repair& r : answer.repairs) repairs.push_back(repair_json(r, room.build(), list_prices_only(engine.book())));
    e.doc["verdict"] = verdict_name(answer.verdict);
    e.doc["repairs"] = std::move(repairs);
    e.doc["complete"] = answer.searched_all;
  }
  e.doc["other_styles"] = other_styles(engine, target);
  // Kept beside the word in the document so that run_explain can pick its exit status without
  // comparing strings.
  e.verdict = answer.verdict;
  return e;
}

Json explain_list(PricingEngine& engine, const QuoteRequest& q, const std::vector<std::string>& codes) {
  Json list = Json::array();
  for (const std::string& code : codes) {
    std::optional<Explained> e = explain_record(engine, q, code);
    // An unknown code still takes its place in the list, so answer n belongs to codes[n].
    list.push_back(e ? e->doc : Json{{"code", json_text(code.c_str())}, {"error", "no option carries this code"}});
  }
  return list;
}

// Splits off the option's code and hands the remaining arguments to parse_request. For 'data
// --style S1 --select A1 B2' plain holds positions 0 and 5: B2 is the code, and data stays behind
// as the folder.
int run_explain(const Args& args, FILE* out, FILE* err) {
  // The record's code is the last plain argument; a folder may come before it.
  Args rest;
  std::string code;
  std::vector<size_t> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // These options take the argument after them, so that A1 in '--select A1' is not mistaken for
    // the code. Another option with a value that parse_request learns has to be added here as
    // well.
    bool takes_value = a == "--make-file" || a == "--form" || a == "--make" || a == "--model" ||
                       a == "--style" || a == "--select";
    if (takes_value) {
      rest.push_back(a);
      // An option at the very end has no value to copy and goes to parse_request alone.
      if (i + 1 < args.size()) rest.push_back(args[++i]);
      continue;
    }
    if (a.empty() || a[0] != '-') plain.push_back(rest.size());
    rest.push_back(a);
  }
  if (plain.empty()) return usage_error(err, "explain", "the code of the option to explain is required");
  code = rest[plain.back()];
  rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(plain.back()));
  QuoteRequest q;
  if (Problem bad = parse_request(rest, q)) return usage_error(err, "explain", *bad);
  // Stands until the callback has an answer, so a vehicle that was not priced ends in 2.
  int status = 2;
  int priced = with_priced(q, err, "explain", [&](const QuoteOutcome& o, PricingEngine& engine) {
    report_outcome(o, err, "explain");
    if (!o.priced()) return;
    std::optional<Explained> e = explain_record(engine, q, code);
    if (!e) {
      std::fprintf(err, "pricedesk-data explain: %s: no option carries this code\n", code.c_str());
      status = 1;
      return;
    }
    if (q.json)
      write_json_line(e->doc, out);
    else
      print_text(e->doc, out);
    bool orderable = e->verdict == Orderable::already || e->verdict == Orderable::now ||
                     e->verdict == Orderable::with_repair;
    status = orderable ? 0 : 1;
  });
  return priced == 2 ? 2 : status;
}

}  // namespace pricedesk::tools
