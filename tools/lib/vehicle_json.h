// The JSON encoding of a priced vehicle, shared by quote --json, the batch
// mode and the server, and the text and output helpers of every JSON the
// data tool writes.
#pragma once

#include <cstdio>
#include <string>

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
Json quote_document(const QuoteRequest& q, const QuoteOutcome& o);
// The answer in text form: the envelope with the printout as "text".
Json quote_text_document(const QuoteRequest& q, const QuoteOutcome& o);
// An answer to a request that could not even be read.
Json request_error(const std::string& field, const std::string& message);

// One document on one line.
void write_json_line(const Json& doc, FILE* out);
std::string json_line(const Json& doc);

}  // namespace pricedesk::tools
