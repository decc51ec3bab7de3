// Quote requests as JSON, one a line in the batch mode and one a body on
// the server: reading a request with its field checked one by one, and
// answering it with the engine.
#pragma once

#include <string>

#include "lib/quote_engine.h"
#include "lib/vehicle_json.h"

namespace pricedesk::tools {

struct RequestProblem {
  std::string field;  // empty when the request as a whole is wrong
  std::string message;
};

// Whether brackets outside strings nest deeper than a request may, looked
// at before parsing so that the parser never builds the deep tree; and the
// refusal that says so.
bool nests_too_deep(const std::string& text);
std::string nesting_refusal();

// Reads a request object; false, with the problem, when a key is unknown
// or a value has the wrong type or range.  A make file given by title is
// looked up in the engine's configuration.
bool read_json_request(const Json& body, QuoteEngine& engine, QuoteRequest& q, RequestProblem& p);

// The answer to one request line: the document of its format, or an error
// document naming the field.  outcome gets what pricing found (problem
// BadRequest for a request that could not be read).
Json answer_request(const std::string& text, QuoteEngine& engine, QuoteOutcome& outcome);
// The same answer as its line (no newline) appended to out, written by the
// batch's writer, which keeps what each model's answers share; returns
// what pricing found, as answer_request does.  error, when given, gets the
// answer's "error" object (null for an answer that priced).
QuoteOutcome append_answer_line(const std::string& text, QuoteEngine& engine, QuoteLineWriter& writer,
                                std::string& out, Json* error = nullptr);

}  // namespace pricedesk::tools
