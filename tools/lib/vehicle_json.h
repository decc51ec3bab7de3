// The JSON encoding of a priced vehicle, shared by quote --json, the batch
// mode and the server, and the text and output helpers of every JSON the
// data tool writes.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "lib/quote_engine.h"

namespace pricedesk::tools {

using Json = nlohmann::ordered_json;

// A data text as JSON text: the bytes are code page 437, as the screen
// shows them; trailing blanks dropped.
std::string json_text(const char* text, size_t max_len = std::string::npos);

// The request as its JSON form (the batch's keys).
Json request_json(const QuoteRequest& q);
// The whole answer to q: request, status and notices, then the vehicle,
// its records and summary when it was priced, or the error.
Json quote_document(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o);
// The answer in text form: the envelope with the printout as "text".
Json quote_text_document(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o);
// An answer to a request that could not even be read.
Json request_error(const std::string& field, const std::string& message);
// The "error" object of the answer to a request that did not price.
Json outcome_error(const QuoteOutcome& o);

// Writes the line of quote_document byte for byte without building its
// value tree: what depends only on the loaded model (each record's number,
// codes and description, the vehicle of each style) is converted from code
// page 437 and serialised once and kept, and only the figures and statuses
// of a request are written per request.  The batch prices thousands of
// requests against a few models, and the tree cost far more than pricing.
class QuoteLineWriter {
 public:
  // Appends the line (without its newline) for q, priced into the
  // working price book as o says.
  void append(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o, std::string& out);

 private:
  using ModelKey = std::tuple<int, int, int>;  // make file, make, model
  struct ModelParts {
    std::vector<std::string> records;      // each record up to its status
    std::map<int, std::string> vehicles;  // by style index
  };
  ModelParts& parts_of_loaded(PricingEngine& engine, const QuoteRequest& q);
  void append_records(const PriceBookState& books, const ModelParts& parts, std::string& out);
  const std::string& status_text(char stat);

  std::map<ModelKey, ModelParts> models_;
  std::array<std::string, 256> statuses_;
};

// One document on one line.
void write_json_line(const Json& doc, FILE* out);
std::string json_line(const Json& doc);

}  // namespace pricedesk::tools
