// What the server adds for the build-and-price page: its static files,
// read once from a folder and served by name only, and the answers the
// page needs beyond a quote (a model's styles and information, the deal
// worksheet), each priced on the same engine as POST /v1/quote.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/deal_json.h"
#include "lib/quote_engine.h"
#include "lib/vehicle_json.h"
#include "shell/problem.h"

namespace pricedesk::tools {

struct WebFile {
  const char* type;  // the Content-Type
  std::string body;
};

// The page's files, read into memory at start, so that no part of a
// request's path ever reaches the file system: a path names a file of the
// set or nothing.
class WebFiles {
 public:
  // Reads every regular file under dir whose kind is known; why not when
  // dir cannot be read or has no index.html.
  Problem load(const std::string& dir);
  // "/" is "/index.html".
  const WebFile* find(std::string_view path) const;
  size_t size() const { return files_.size(); }

 private:
  std::map<std::string, WebFile, std::less<>> files_;
};

// The page's folder where it is installed or built: "web" beside the
// executable, or "../web" (the repository of a build folder), or
// "../share/pricedesk/web"; empty when none has an index.html.
std::string find_web_dir();

// An answer of the JSON endpoints: the status and the document.
struct ApiAnswer {
  int status = 200;
  Json body;
};

// An error answer naming the request field it concerns.
ApiAnswer api_refusal(int status, const std::string& field, const std::string& message);
// The request body as a JSON object (bounded in depth), or the answer
// refusing it.
bool read_object(const std::string& text, Json& body, ApiAnswer& refusal);

// The worksheet's typed fields of a request, {name: text}, found under
// the request field `name`; false with the refusal naming the field.
bool read_deal_fields(const Json& fields, const std::string& name, TypedDealFields& typed, ApiAnswer& refusal);

// POST /v1/model: {make_file, make, model, list_only?} answered with the
// model's styles, each with its description, invoice and list price and
// the information text F2 shows.
ApiAnswer model_answer(const std::string& text, QuoteEngine& engine, const std::vector<ListedModel>& listing);

// POST /v1/deal: {vehicle: a quote request, fields: {name: text}, schedule?}
// answered with the document of `deal --json` and the fields' labels.
ApiAnswer deal_answer(const std::string& text, QuoteEngine& engine);

// The HTTP status of a priced outcome.
int outcome_http_status(const QuoteOutcome& o);

}  // namespace pricedesk::tools
