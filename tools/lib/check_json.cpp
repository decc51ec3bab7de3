/*
 * Turns check's reports into one JSON line, splitting each report's place into file and line and
 * listing problems before figures.
 */
#include "lib/check_json.h"

#include <cstdlib>

#include "lib/vehicle_json.h"

namespace pricedesk::tools {

namespace {

Json report_json(const Report& r) {
  Json j(Json::value_t::object);
  size_t colon = r.where.rfind(':');
  bool has_line = colon != std::string::npos && colon + 1 < r.where.size() &&
                  r.where.find_first_not_of("0123456789", colon + 1) == std::string::npos;
  j["file"] = r.where.empty() ? Json() : Json(has_line ? r.where.substr(0, colon) : r.where);
  j["line"] = has_line ? Json(std::atol(r.where.c_str() + colon + 1)) : Json();
  j["kind"] = r.kind;
  j["message"] = json_text(r.text.c_str());
  return j;
}

}  // namespace

void write_reports_json(const std::vector<Report>& problems, const std::vector<Report>& figures, FILE* out) {
  Json list = Json::array();
  for (const Report& r : problems) list.push_back(report_json(r));
  for (const Report& r : figures) list.push_back(report_json(r));
  write_json_line(Json{{"problems", std::move(list)}}, out);
}

}  // namespace pricedesk::tools
