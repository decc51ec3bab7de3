/*
 * Turns a saved quote into JSON by nesting the results of small builders. saved_quote_json starts
 * from the heading, then adds the steps, the stored figures and the deal, whose own figures are
 * computed during the call. Nothing here changes the quote.
 */
#include "lib/saved_quote_json.h"

#include "engine/lookup.h"
#include "lib/deal_json.h"

namespace pricedesk::tools {

namespace {

// The deal as kept (its inputs) and as worked out on them.
nlohmann::ordered_json deal_json(const DealVisit& deal) {
  nlohmann::ordered_json j = deal_record(deal);
  // Ordered JSON appends a new key, so the figures follow the record's fields.
  j["figures"] = deal_figures_json(deal.inputs);
  return j;
}

}  // namespace

// Case matters: 's' gives "force-selected", but 'S' falls through to "unknown". The results are
// string literals, so callers must not free them.
const char* step_word(char kind) {
  switch (kind) {
    case 'A': return "select";
    case 'D': return "deselect";
    case 'T': return "toggle";
    case 'e': return "force-excluded";
    case 'i': return "force-included";
    case 's': return "force-selected";
    case 'P': return "option-price";
    case 'L': return "style-price";
    default: return "unknown";
  }
}

nlohmann::json figures_json(const QuoteFigures& f) {
  return {{"style", {{"invoice", f.style_cost}, {"list", f.style_list}}},
          {"shipping", {{"invoice", f.ship_cost}, {"list", f.ship_list}}},
          {"options", {{"invoice", f.opt_cost}, {"list", f.opt_list}}},
          {"total", {{"invoice", f.total_cost}, {"list", f.total_list}}}};
}

nlohmann::ordered_json quote_heading_json(const SavedQuote& q) {
  return {{"id", q.id},           {"last_unsaved_build", q.unsaved_build},
          {"created", q.created}, {"changed", q.changed},
          {"owner", q.owner},     {"customer", q.customer},
          {"note", q.note}};
}

nlohmann::json saved_quote_json(const SavedQuote& q) {
  // Starting as an array makes a quote without actions give [] rather than null.
  nlohmann::json steps = nlohmann::json::array();
  for (const BuildAction& a : q.actions)
    steps.push_back({{"step", step_word(a.kind)}, {"code", trimmed(a.code)}, {"ref", a.ref},
                     {"typed", a.typed}, {"refused", a.refused}});
  // Converting to plain json drops the heading's order: its objects sort keys by name, so
  // "changed" precedes "id".
  nlohmann::json j = nlohmann::json(quote_heading_json(q));
  // update overwrites keys already present, so a name reused from the heading would replace its
  // value. Without a deal, "deal" stays present as null.
  j.update({{"model_year", q.model_year},
            {"make_file", {{"title", q.makefile_title}, {"file", q.makefile_name}}},
            {"make", q.make},
            {"model", q.model},
            {"style", {{"code", trimmed(q.style_code)}, {"description", q.style_desc}}},
            {"steps", steps},
            {"figures", figures_json(q.figures)},
            {"printout", q.printout},
            {"data", {{"size", q.data.size}, {"hash", q.data.hash}}},
            {"deal", q.deal ? nlohmann::json(deal_json(*q.deal)) : nlohmann::json()}});
  return j;
}

}  // namespace pricedesk::tools
