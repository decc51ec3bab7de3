/*
 * Turns a priced quote into one JSON document, by two routes. quote_document and
 * quote_text_document build a value tree on top of the shared envelope, and json_line serialises
 * it; QuoteLineWriter pastes the same document together from kept text and fresh figures. Both
 * read the engine's current price book and catalogue, so they must be called while the quote they
 * are given is still the one priced there. A key added, dropped or moved in one route has to
 * change in the other as well.
 */
#include "lib/vehicle_json.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/summary.h"
#include "lib/catalogue_run.h"
#include "lib/explain_json.h"
#include "platform/cp437.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

// Writes one to three bytes, enough for code points up to U+FFFF, which covers all of code page
// 437. U+00E9 gives C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Where the printout lists a record: the three sections of form 3.
const char* printed_section(char stat) {
  switch (section_of(stat)) {
    case status::kSelected: return "selected";
    case status::kStandard: return "standard";
    case status::kOptional: return "other";
    default: return "none";
  }
}

// An invoice figure, which list-prices-only mode leaves blank.
Json invoice(const PriceBookState& books, int64_t value) { return list_prices_only(books) ? Json() : Json(value); }

Json money_pair(const PriceBookState& books, int64_t invoice_value, int64_t list_value) {
  return Json{{"invoice", invoice(books, invoice_value)}, {"list", list_value}};
}

// The length limit keeps the read inside the id array even when no terminator is found in it.
std::string code_of(const option& rec) { return json_text(rec.id, sizeof rec.id - 1); }

std::string shown(const option& rec, const char* leaders, size_t width) {
  // Room for seven characters and a terminator; the widths passed in this file are 6 and 7, and a
  // wider one needs a larger buffer.
  char code[8];
  shown_code(rec.id, leaders, width, "", code);
  return json_text(code);
}

// Built key by key: nested initializer lists copy every value once more,
// and a batch encodes tens of records per request.
// What a record's JSON starts with: the keys that no selection changes.
Json record_identity(const PriceBookState& books, const option& rec, int index) {
  // The ordered object keeps keys as inserted, and record_prefix serialises exactly these ahead of
  // the status. A value that a selection can change must not be added here, or the kept text would
  // go stale.
  Json j(Json::value_t::object);
  j["number"] = index + 1;
  j["code"] = shown(rec, "#i?", 6);
  j["stored_code"] = code_of(rec);
  j["description"] = json_text(datatext(books, rec.descriptxr));
  return j;
}

// The keys after the identity are written by hand in append_records too, in this order and with
// the same null rules: rel is null unless refline is above 0, invoice is null in list-prices-only
// mode.
Json record_json(const PriceBookState& books, const option& rec, int index) {
  Json j = record_identity(books, rec, index);
  j["status"] = std::string(1, rec.stat);
  j["rel"] = rec.refline > 0 ? Json(rec.refline) : Json();
  j["invoice"] = invoice(books, rec.discost);
  j["list"] = rec.dislist;
  j["approximate"] = rec.aprox == '*';
  j["section"] = printed_section(rec.stat);
  return j;
}

// QuoteLineWriter keeps this text per make file, make, model and style, so nothing else about the
// request may enter it. make_file counts from 1, the configuration's table from 0.
Json vehicle_json(PricingEngine& engine, const QuoteRequest& q) {
  const bigbuf& pb = engine.build();
  const option& style = pb.options[pb.selstyxr];
  const int k = q.make_file - 1;
  const CatalogueState& c = engine.catalogue();
  const makeinfo& make = c.makelist[c.makexr];
  const modellist& model = c.models[c.modelxr];
  return Json{{"year", std::atoi(engine.config().autoyear + 1)},
              {"make_file", {{"number", q.make_file},
                             {"title", json_text(engine.config().makelst[k].title)},
                             {"file", make_file_name(engine.config(), k)}}},
              {"make", json_text(make.make)},
              {"model", json_text(model.model)},
              {"list_name", json_text(model.lstname)},
              {"heading", json_text(model_heading(engine.book()))},
              {"style", {{"code", shown(style, "?", 7)},
                         {"stored_code", code_of(style)},
                         {"description", json_text(datatext(engine.book(), style.descriptxr))}}}};
}

Json summary_json(const PriceBookState& books) {
  const bigbuf& pb = *books.base;
  const option& style = pb.options[pb.selstyxr];
  // Widening the first term makes both additions 64-bit, so the sum cannot overflow a narrower
  // type.
  const int64_t total_cost = int64_t{style.cost} + pb.shcost + pb.optcost;
  const int64_t total_list = int64_t{style.list} + pb.shlist + pb.optlist;
  return Json{{"style", money_pair(books, style.cost, style.list)},
              {"shipping", money_pair(books, pb.shcost, pb.shlist)},
              {"options", money_pair(books, pb.optcost, pb.optlist)},
              {"total", money_pair(books, total_cost, total_list)},
              {"invoice_approximate", !list_prices_only(books) && style.aprox == '*'}};
}

Json notice_json(const QuoteNotice& n) {
  Json j{{"kind", n.kind == QuoteNotice::Refused ? "refused" : "dropped"},
         {"code", n.code},
         {"reason", json_text(n.reason.c_str())},
         {"status", n.status ? Json(std::string(1, n.status)) : Json()}};
  if (!n.required.empty()) j["requires"] = {{"code", json_text(n.required.c_str())}};
  // A required class replaces a required code when both are set, since the two share one key.
  if (n.required_class) j["requires"] = {{"class", std::string(1, n.required_class)}};
  if (!n.by.empty()) j["by"] = json_text(n.by.c_str());
  return j;
}

// The field is null when the problem is the request as a whole.
Json error_json(const std::string& field, const std::string& message) {
  return Json{{"field", field.empty() ? Json() : Json(field)}, {"message", message}};
}

}  // namespace

Json outcome_error(const QuoteOutcome& o) { return error_json(o.field, json_text(o.error.c_str())); }

namespace {

Json envelope(const QuoteRequest& q, const QuoteOutcome& o) {
  Json doc{{"request", request_json(q)}, {"status", o.status}};
  Json notices = Json::array();
  for (const QuoteNotice& n : o.notices) notices.push_back(notice_json(n));
  doc["notices"] = notices;
  // The error key is present only when nothing was priced; the notices are there either way, as an
  // empty array when there are none.
  if (!o.priced()) doc["error"] = outcome_error(o);
  return doc;
}

}  // namespace

// Null gives an empty string. Blanks and newlines are cut from the end only, so " ab \n" becomes "
// ab"; bytes below 0x80 pass unchanged and the rest are mapped to Unicode.
std::string json_text(const char* text, size_t max_len) {
  std::string out;
  size_t n = text ? strnlen(text, max_len) : 0;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n')) --n;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) out += static_cast<char>(c);
    else append_utf8(out, cp437_to_unicode(c));
  }
  return out;
}

Json request_json(const QuoteRequest& q) {
  // What the client sent is echoed as it came; invalid UTF-8 is replaced
  // when the document is written.
  return Json{{"make_file", q.make_file}, {"make", q.make}, {"model", q.model},
              {"style", q.style}, {"select", q.selects},
              {"form", q.form},          {"show_all", q.show_all},
              {"list_only", q.list_only}, {"format", q.json ? "json" : "text"}};
}

Json quote_document(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o) {
  Json doc = envelope(q, o);
  if (!o.priced()) return doc;
  doc["vehicle"] = vehicle_json(engine, q);
  const bigbuf& pb = engine.build();
  Json records = Json::array();
  // The styles fill the front of the options array, so the other records start at stylecnt. With 3
  // styles the first record has index 3 and is numbered 4.
  for (int i = pb.stylecnt; i < records_in_use(pb); ++i) records.push_back(record_json(engine.book(), pb.options[i], i));
  if (q.reasons) add_reasons(engine, q, records);
  doc["records"] = std::move(records);
  doc["summary"] = summary_json(engine.book());
  if (!q.explain.empty()) doc["explain"] = explain_list(engine, q, q.explain);
  return doc;
}

Json quote_text_document(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o) {
  Json doc = envelope(q, o);
  if (!o.priced()) return doc;
  char* bytes = nullptr;
  size_t size = 0;
  FILE* text = open_memstream(&bytes, &size);
  if (text) {
    engine.write_printout(text, static_cast<int16_t>(q.form), q.show_all);
    // The stream's buffer and size are only sure to be current after a flush or close, so it is
    // closed before they are read. The buffer is then the caller's to free.
    std::fclose(text);
    doc["text"] = json_text(std::string(bytes, size).c_str());
  }
  std::free(bytes);
  if (!q.explain.empty()) doc["explain"] = explain_list(engine, q, q.explain);
  return doc;
}

Json request_error(const std::string& field, const std::string& message) {
  return Json{{"request", nullptr}, {"status", 2}, {"notices", Json::array()},
              {"error", error_json(field, message)}};
}

std::string json_line(const Json& doc) {
  // The replace handler puts U+FFFD for invalid UTF-8; the default handler would throw on it.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_json_line(const Json& doc, FILE* out) {
  std::string line = json_line(doc);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace pricedesk::tools

namespace pricedesk::tools {

namespace {

void append_number(std::string& out, int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator, so
  // the end comes from its result.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void append_invoice(std::string& out, bool list_only, int64_t value) {
  if (list_only) out += "null";
  else append_number(out, value);
}

// A record's JSON up to the value of its status: the keys record_json
// writes first, none of which a selection changes.
std::string record_prefix(const PriceBookState& books, const option& rec, int index) {
  std::string text = json_line(record_identity(books, rec, index));
  // The closing brace becomes the comma before the next key: {"number":4} would turn into
  // {"number":4,"status": and wait for its value.
  text.back() = ',';
  return text + "\"status\":";
}

// The end of the envelope's line, so that more keys can follow.
std::string open_document(const Json& doc) {
  std::string text = json_line(doc);
  text.pop_back();
  return text;
}

}  // namespace

// Fills in what is not yet kept for the loaded model and the selected style. The key holds only
// numbers, so one writer must stay with one set of data files: other data under the same numbers
// would get the old text.
QuoteLineWriter::ModelParts& QuoteLineWriter::parts_of_loaded(PricingEngine& engine, const QuoteRequest& q) {
  ModelParts& parts = models_[{q.make_file, engine.catalogue().makexr, engine.catalogue().modelxr}];
  const bigbuf& pb = engine.build();
  if (parts.records.empty())
    for (int i = pb.stylecnt; i < records_in_use(pb); ++i) parts.records.push_back(record_prefix(engine.book(), pb.options[i], i));
  auto vehicle = parts.vehicles.find(pb.selstyxr);
  if (vehicle == parts.vehicles.end()) parts.vehicles.emplace(pb.selstyxr, json_line(vehicle_json(engine, q)));
  return parts;
}

const std::string& QuoteLineWriter::status_text(char stat) {
  // Plain char may be signed, and a status of 0x80 or more would then give a negative index. An
  // empty slot means not yet made, as the quoted text is never empty.
  std::string& text = statuses_[static_cast<unsigned char>(stat)];
  if (text.empty()) text = json_line(Json(std::string(1, stat)));
  return text;
}

void QuoteLineWriter::append_records(const PriceBookState& books, const ModelParts& parts, std::string& out) {
  const bigbuf& pb = *books.base;
  out += '[';
  for (size_t n = 0; n < parts.records.size(); ++n) {
    // Kept record n belongs to option stylecnt + n, the order in which parts_of_loaded stored
    // them.
    const option& rec = pb.options[static_cast<size_t>(pb.stylecnt) + n];
    if (n) out += ',';
    out += parts.records[n];
    out += status_text(rec.stat);
    out += ",\"rel\":";
    if (rec.refline > 0) append_number(out, rec.refline);
    else out += "null";
    out += ",\"invoice\":";
    append_invoice(out, list_prices_only(books), rec.discost);
    out += ",\"list\":";
    append_number(out, rec.dislist);
    out += rec.aprox == '*' ? ",\"approximate\":true" : ",\"approximate\":false";
    out += ",\"section\":\"";
    out += printed_section(rec.stat);
    out += "\"}";
  }
  out += ']';
}

void QuoteLineWriter::append(PricingEngine& engine, const QuoteRequest& q, const QuoteOutcome& o,
                             std::string& out) {
  // The kept text has no place for reasons, explanations, a printout or an error, so such answers
  // go through the tree.
  if (!q.json || !o.priced() || q.reasons || !q.explain.empty()) {
    out += json_line(q.json ? quote_document(engine, q, o) : quote_text_document(engine, q, o));
    return;
  }
  const ModelParts& parts = parts_of_loaded(engine, q);
  const bigbuf& pb = engine.build();
  out += open_document(envelope(q, o));
  out += ",\"vehicle\":";
  // The entry is sure to exist, because parts_of_loaded has just added the selected style if it
  // was missing.
  out += parts.vehicles.at(pb.selstyxr);
  out += ",\"records\":";
  append_records(engine.book(), parts, out);
  out += ",\"summary\":";
  out += json_line(summary_json(engine.book()));
  out += '}';
}

}  // namespace pricedesk::tools
