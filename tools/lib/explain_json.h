// Reasons and repairs as the data tool reports them: the explain command,
// the reasons quote --json gives every record, and the "explain" list of a
// batch or server request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/quote_session.h"
#include "lib/vehicle_json.h"
#include "selection/explain.h"
#include "selection/repairs.h"

namespace pricedesk::tools {

// The reason of a record as JSON: kind, text, the record and rule behind
// it; list_only as for reason_words.
Json reason_json(const Reason& r, const bigbuf& b, bool list_only);

// With the engine's build priced for q (by QuoteEngine::price): the answer for the record carrying code,
// or nullopt when no option carries it.  `answer` gets the search's
// verdict.
struct Explained {
  Json doc;
  Orderable verdict = Orderable::no_repair;
};
std::optional<Explained> explain_record(PricingEngine& engine, const QuoteRequest& q, const std::string& code);

// The answers for the codes of a request's "explain" list, each an object
// (an unknown code gets {"code", "error"}).
Json explain_list(PricingEngine& engine, const QuoteRequest& q, const std::vector<std::string>& codes);

// Gives each record of the priced build's "records" (option records in
// record order) its "reason".
void add_reasons(PricingEngine& engine, const QuoteRequest& q, Json& records);

}  // namespace pricedesk::tools
