/*
 * Loads the page's files into a map that later lookups read from, and answers model and deal
 * requests. Both answers take the same path: hold the engine through InUse, parse the body, check
 * its keys, read the vehicle, price it, then build the JSON. That last step reads the engine as
 * well as the outcome, so it has to follow the pricing it describes, with no other pricing in
 * between. The first step that fails ends the request with a status, a field and a message.
 */
#include "lib/web_api.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "lib/deal_json.h"
#include "lib/quote_batch.h"
#include "engine/infotext.h"
#include "platform/dosfile.h"

namespace pricedesk::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::pair<std::string_view, const char*> kTypes[] = {
    {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},     {".json", "application/json"},
    {".svg", "image/svg+xml"},               {".png", "image/png"},
    {".ico", "image/x-icon"},                {".txt", "text/plain; charset=utf-8"}};

// The match is exact and includes the dot: "app.js" gives ".js", while "APP.JS" matches nothing. A
// null result makes load skip the file, so an unlisted kind is never served.
const char* type_of(const fs::path& file) {
  const std::string ext = file.extension().string();
  for (const auto& [known, type] : kTypes)
    if (ext == known) return type;
  return nullptr;
}

ApiAnswer refused(int status, const std::string& field, const std::string& message) {
  return api_refusal(status, field, message);
}

// The information text of the priced vehicle as the printout gives it.
std::string info_text(const PricingEngine& engine) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  if (!out) return "";
  print_info(engine.book(), out);
  // The stream sets bytes and size for good only when it is flushed or closed, so the close comes
  // before the copy. The buffer is malloc'd by the stream and is the caller's to free.
  std::fclose(out);
  std::string text(bytes, size);
  std::free(bytes);
  return json_text(text.c_str());
}

// The result points into listing, so it is valid only while that vector is unchanged; null when no
// entry matches.
const ListedModel* listed(const std::vector<ListedModel>& listing, const QuoteRequest& q) {
  for (const ListedModel& m : listing)
    if (m.make_file == q.make_file && same_name(m.make.c_str(), q.make) && same_name(m.model.c_str(), q.model)) return &m;
  return nullptr;
}

// Call it right after q is priced: the information text comes from the engine's current book,
// which the next style's pricing replaces.
Json style_entry(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o) {
  Json doc = quote_document(engine, q, o);
  return Json{{"code", q.style},
              {"description", doc["vehicle"]["style"]["description"]},
              {"invoice", doc["summary"]["style"]["invoice"]},
              {"list", doc["summary"]["style"]["list"]},
              {"info", info_text(engine)}};
}

}  // namespace

ApiAnswer api_refusal(int status, const std::string& field, const std::string& message) {
  return {status, request_error(field, message)};
}

// Depth is checked on the raw text, before any document is built. The parse is told not to throw
// and marks bad text as discarded instead. Each false return has set refusal; a true return leaves
// it untouched.
bool read_object(const std::string& text, Json& body, ApiAnswer& refusal) {
  if (nests_too_deep(text)) {
    refusal = refused(400, "", nesting_refusal());
    return false;
  }
  body = Json::parse(text, nullptr, false);
  if (body.is_discarded()) refusal = refused(400, "", "not JSON");
  else if (!body.is_object()) refusal = refused(400, "", "a request is a JSON object");
  else return true;
  return false;
}

Problem WebFiles::load(const std::string& dir) {
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  const std::string unreadable = "cannot read the page's folder " + dir;
  if (ec) return unreadable;
  // The page is a few files of some tens of KB: a folder given by mistake
  // (a home folder, /usr) is refused rather than read into every worker.
  constexpr size_t kMaxFiles = 256, kMaxBytes = 16u << 20;
  size_t bytes = 0;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so links are tested for separately; otherwise one could bring
    // in a file from outside the folder.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const char* type = type_of(it->path());
    if (!type) continue;
    WebFile file{type, {}};
    if (!read_whole_file(it->path().string(), file.body)) return unreadable;
    bytes += file.body.size();
    // Tested before the insert: with 255 files held the 256th still goes in, and the 257th is
    // refused. A total of exactly 16 MiB passes.
    if (files_.size() >= kMaxFiles || bytes > kMaxBytes)
      return dir + " holds more than a page: at most 256 files and 16 MiB are served";
    // Keys have the form of a request path: js/app.js under root becomes "/js/app.js".
    files_["/" + fs::relative(it->path(), root).generic_string()] = std::move(file);
  }
  if (ec || files_.count("/index.html") != 1) return dir + " has no index.html";
  return std::nullopt;
}

// The path is compared as it stands, with no decoding and no query removed, so "/index.html?x=1"
// finds nothing. The pointer refers to the map's own entry.
const WebFile* WebFiles::find(std::string_view path) const {
  auto found = files_.find(path == "/" ? std::string_view("/index.html") : path);
  return found == files_.end() ? nullptr : &found->second;
}

std::string find_web_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  // Tried in order, the first with an index.html winning. For /opt/pd/bin/tool these are
  // /opt/pd/bin/web, /opt/pd/web and /opt/pd/share/pricedesk/web, whatever the current directory.
  for (const char* beside : {"web", "../web", "../share/pricedesk/web"}) {
    const fs::path dir = exe.parent_path() / beside;
    if (fs::is_regular_file(dir / "index.html", ec)) return fs::weakly_canonical(dir, ec).string();
  }
  return "";
}

int outcome_http_status(const QuoteOutcome& o) {
  switch (o.problem) {
    case QuoteOutcome::None: return 200;
    case QuoteOutcome::BadRequest: return 400;
    case QuoteOutcome::NotFound: return 404;
    case QuoteOutcome::DataError: return 500;
  }
  return 500;
}

ApiAnswer model_answer(const std::string& text, QuoteEngine& engine, const std::vector<ListedModel>& listing) {
  QuoteEngine::InUse use(engine);  // the answer reads what it priced, on any thread
  ApiAnswer answer;
  Json body;
  if (!read_object(text, body, answer)) return answer;
  // Refused before the placeholder below would overwrite it unnoticed.
  if (body.contains("style")) return refused(400, "style", "unknown key style");
  // The request as a quote's, its style aside, read and checked the same way.
  body["style"] = "-";
  QuoteRequest q;
  RequestProblem problem;
  if (!read_json_request(body, engine, q, problem)) return refused(400, problem.field, problem.message);
  const ListedModel* model = listed(listing, q);
  if (!model) return refused(404, "model", "no model " + q.model + " of " + q.make + " in make file " +
                                               std::to_string(q.make_file));
  Json styles = Json::array();
  for (const std::string& code : model->styles) {
    // Replaces the placeholder, so "-" itself is never priced. One style that fails refuses the
    // whole answer; a model without styles gives an empty array.
    q.style = code;
    QuoteOutcome o = engine.price(q);
    if (!o.priced()) return refused(outcome_http_status(o), o.field, o.error);
    styles.push_back(style_entry(engine.engine(), q, o));
  }
  // The names are the listing's spelling, not the request's.
  answer.body = Json{{"make_file", q.make_file}, {"make", model->make}, {"model", model->model},
                     {"list_only", q.list_only}, {"styles", std::move(styles)}};
  return answer;
}

bool read_deal_fields(const Json& fields, const std::string& name, TypedDealFields& typed, ApiAnswer& refusal) {
  if (!fields.is_object()) {
    refusal = refused(400, name, name + " must be an object of texts");
    return false;
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (!it.value().is_string()) {
      // The field is a dotted path: a number under "price" in "fields" is reported as
      // "fields.price".
      refusal = refused(400, name + "." + it.key(), it.key() + " must be a text");
      return false;
    }
    typed.emplace_back(it.key(), it.value().get<std::string>());
  }
  return true;
}

ApiAnswer deal_answer(const std::string& text, QuoteEngine& engine) {
  QuoteEngine::InUse use(engine);  // the answer reads what it priced, on any thread
  ApiAnswer answer;
  Json body;
  if (!read_object(text, body, answer)) return answer;
  TypedDealFields typed;
  bool schedule = false;
  for (auto it = body.begin(); it != body.end(); ++it) {
    // Good fields fall through to the chain below, which therefore has to name "fields" again or
    // it would be refused as unknown.
    if (it.key() == "fields" && !read_deal_fields(it.value(), "fields", typed, answer)) return answer;
    if (it.key() == "schedule") {
      if (!it.value().is_boolean()) return refused(400, "schedule", "schedule must be true or false");
      schedule = it.value().get<bool>();
    } else if (it.key() != "vehicle" && it.key() != "fields") {
      return refused(400, it.key(), "unknown key " + it.key());
    }
  }
  // Only the vehicle is required: without the other keys the worksheet gets no typed fields and no
  // schedule.
  if (!body.contains("vehicle")) return refused(400, "vehicle", "vehicle is required");
  QuoteRequest q;
  RequestProblem problem;
  if (!read_json_request(body["vehicle"], engine, q, problem))
    return refused(400, "vehicle" + (problem.field.empty() ? "" : "." + problem.field), problem.message);
  QuoteOutcome o = engine.price(q);
  if (!o.priced()) return refused(outcome_http_status(o), "vehicle." + o.field, o.error);
  nlohmann::ordered_json doc;
  std::string field;
  // A problem here is put down to the typed fields, since the vehicle has already priced; field
  // receives the name of the one concerned.
  if (Problem why = priced_deal_document(engine.engine(), typed, schedule, doc, field)) return refused(400, "fields." + field, *why);
  answer.body = Json{{"deal", std::move(doc)}, {"labels", deal_field_labels()}};
  return answer;
}

}  // namespace pricedesk::tools
