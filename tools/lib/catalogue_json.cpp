/*
 * Turns the engine's loaded price data into JSON. catalogue_document opens the engine, takes the
 * frame from catalogue_head and hangs the result of model_json under the right make file and make
 * as each_model visits the models. model_json reads whatever model the engine currently holds, so
 * it has to be called during that model's visit. For a loaded model it first works out the
 * memberships over the whole record table, since a record's packages and classes are stored with
 * the owners, not with the record itself.
 */
#include "lib/catalogue_json.h"

#include <cstdlib>
#include <set>

#include "engine/catalogue.h"
#include "lib/catalogue_run.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

std::string code_text(const option& rec) { return json_text(rec.id, sizeof rec.id - 1); }

// The code of the record a relation or price change names, or null.
Json target_code(const bigbuf& b, unsigned xr) {
  // References count from 0: with 10 records in use, 9 gives a code and 10 or more gives null.
  if (xr >= static_cast<unsigned>(records_in_use(b))) return Json();
  return code_text(b.options[xr]);
}

Json relations_json(const bigbuf& b, const option& rec) {
  Json list = Json::array();
  for (const iedata& r : table_entries(b.ie, rec.iexr, rec.iecnt)) {
    Json j(Json::value_t::object);
    j["kind"] = std::string(1, r.type);
    j["target"] = target_code(b, r.ref);
    // Counts from 1 like "number" in record_json, and is written even when the target is null.
    j["target_number"] = r.ref + 1;
    list.push_back(std::move(j));
  }
  return list;
}

Json price_changes_json(const bigbuf& b, const option& rec) {
  Json list = Json::array();
  for (const pchange& p : table_entries(b.pchg, rec.prxr, rec.prcnt)) {
    Json j(Json::value_t::object);
    j["kind"] = std::string(1, p.type);
    j["invoice"] = p.ocost;
    j["list"] = p.olist;
    // A '$' change names one record; other types list up to three condition records. kNoRecord
    // slots are skipped, but another reference beyond the records in use still adds a null.
    if (p.type == '$') {
      j["record"] = target_code(b, p.ref);
    } else {
      Json conditions = Json::array();
      for (uint8_t ref : {p.ref, p.ref1, p.ref2})
        if (ref != kNoRecord) conditions.push_back(target_code(b, ref));
      j["conditions"] = std::move(conditions);
    }
    list.push_back(std::move(j));
  }
  return list;
}

// The packages (owners of inclusion, selection and opening relations) and
// the requirement classes each record is a member of.
struct Memberships {
  std::vector<std::set<std::string>> packages;
  std::vector<std::set<std::string>> classes;
};

Memberships memberships(const bigbuf& b) {
  // Sized to kMaxRecords, not to the records in use, so a reference that passes the range check
  // below can index both lists.
  Memberships m{std::vector<std::set<std::string>>(kMaxRecords),
                std::vector<std::set<std::string>>(kMaxRecords)};
  // Starts after the styles, so relations owned by a style add no membership.
  for (int i = b.stylecnt; i < records_in_use(b); ++i) {
    for (const iedata& r : table_entries(b.ie, b.options[i].iexr, b.options[i].iecnt)) {
      if (r.ref >= kMaxRecords) continue;
      // Filed under the target, not the owner; the set keeps an owner's code once even if several
      // of its relations lead to the same target.
      if (r.type == 'i' || r.type == 's' || r.type == 'o') m.packages[r.ref].insert(code_text(b.options[i]));
      if (r.type == 'n' || r.type == '1' || r.type == '2') m.classes[r.ref].insert(std::string(1, r.type));
    }
  }
  return m;
}

Json record_json(const PriceBookState& books, const bigbuf& b, int i, const Memberships& m) {
  const option& rec = b.options[i];
  Json j(Json::value_t::object);
  j["number"] = i + 1;
  j["code"] = code_text(rec);
  j["description"] = json_text(datatext(books, rec.descriptxr));
  j["status"] = std::string(1, rec.orgstat);
  j["invoice"] = rec.cost;
  j["list"] = rec.list;
  j["approximate"] = rec.aprox == '*';
  j["packages"] = m.packages[static_cast<size_t>(i)];
  j["classes"] = m.classes[static_cast<size_t>(i)];
  j["relations"] = relations_json(b, rec);
  j["price_changes"] = price_changes_json(b, rec);
  return j;
}

Json configuration_json(const Config& cfg) {
  Json files = Json::array();
  for (int k = 0; k < cfg.makefilecnt; ++k) {
    Json f(Json::value_t::object);
    f["number"] = k + 1;
    f["title"] = json_text(cfg.makelst[k].title);
    f["file"] = make_file_name(cfg, k);
    f["makes"] = Json::array();
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace

Json model_json(const PricingEngine& engine, const ListedModel& listed) {
  const modellist& entry = engine.catalogue().models[engine.catalogue().modelxr];
  Json j(Json::value_t::object);
  j["model"] = json_text(entry.model);
  j["list_name"] = json_text(entry.lstname);
  j["price_class"] = entry.kprice;
  j["approximate"] = entry.aprox == '*';
  j["loaded"] = listed.loaded;
  // The price book is not read for a model that did not load; its object ends with these five
  // keys.
  if (!listed.loaded) return j;
  const PriceBookState& books = engine.book();
  const bigbuf& b = *books.base2;
  j["heading"] = b.headerxr ? Json(json_text(books.stringpt + kHeadingAt)) : Json();
  j["percent"] = b.percent;
  j["shipping"] = {{"invoice", b.orgshcost}, {"list", b.orgshlist}};
  const Memberships m = memberships(b);
  Json styles = Json::array(), options = Json::array();
  // Styles come first in the record table: with stylecnt 3, records 0 to 2 are styles and the
  // first option has number 4.
  for (int i = 0; i < records_in_use(b); ++i)
    (i < b.stylecnt ? styles : options).push_back(record_json(books, b, i, m));
  j["styles"] = std::move(styles);
  j["options"] = std::move(options);
  Json info = Json::array();
  for (int k = 0; k < kInfoTableSize && books.infoxrtbl[k] != 0; ++k)
    info.push_back(json_text(datatext(books, books.infoxrtbl[k])));
  j["information"] = std::move(info);
  return j;
}

Json catalogue_head(const PricingEngine& engine) {
  const Config& cfg = engine.config();
  Json doc(Json::value_t::object);
  doc["year"] = std::atoi(cfg.autoyear + 1);
  doc["prefix"] = json_text(cfg.stylefilepfx);
  Json messages = Json::array();
  for (int k = 0; k < cfg.mmmsgcnt; ++k) messages.push_back(json_text(cfg.mmmsg[k].mmsg));
  doc["messages"] = std::move(messages);
  doc["make_files"] = configuration_json(cfg);
  return doc;
}

Json catalogue_document(QuoteEngine& engine) {
  if (engine.open()) return Json(Json::value_t::object);
  Json doc = catalogue_head(engine.engine());
  engine.each_model([&](const ListedModel& listed) {
    // make_file counts from 1, the JSON array from 0.
    Json& makes = doc["make_files"][static_cast<size_t>(listed.make_file - 1)]["makes"];
    // Compares with the last make alone, so models in the order A, A, B, A give three entries.
    if (makes.empty() || makes.back()["make"] != json_text(listed.make.c_str()))
      makes.push_back({{"make", json_text(listed.make.c_str())}, {"models", Json::array()}});
    makes.back()["models"].push_back(model_json(engine.engine(), listed));
  });
  return doc;
}

}  // namespace pricedesk::tools
