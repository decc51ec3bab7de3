// export: the whole catalogue as one JSON document (its schema is
// tools/catalogue.schema.json).
#include <cstdio>
#include <functional>

#include "lib/catalogue_json.h"
#include "lib/catalogue_stream.h"
#include "lib/commands.h"
#include "lib/session.h"
#include "shell/state.h"

namespace pricedesk::tools {

namespace {

// Runs use on the engine opened on the catalogue of dir, as the program
// loads it; why not, when it cannot be opened (use is not run then).
Problem with_catalogue(const std::string& dir, const std::function<void(QuoteEngine&)>& use) {
  if (Problem why = enter_data_dir(dir)) return why;
  start_headless();
  switches.debug = 0;
  switches.List = 0;
  // Each model is read once and written as it is read: keeping models for
  // later would make the memory grow with the catalogue.
  QuoteEngine engine(1);
  Problem why = engine.open();
  if (!why) use(engine);
  engine.close();
  stop_headless();
  return why;
}

}  // namespace

Problem load_catalogue_document(const std::string& dir, Json& doc) {
  return with_catalogue(dir, [&](QuoteEngine& engine) { doc = catalogue_document(engine); });
}

int run_export(const Args& args, FILE* out, FILE* err) {
  std::string dir = ".";
  bool dir_given = false;
  for (const std::string& a : args) {
    if (a == "--json") continue;
    if ((!a.empty() && a[0] == '-') || dir_given) return usage_error(err, "export", argument_not_taken(a));
    dir = a;
    dir_given = true;
  }
  // Written model by model as the catalogue is read: nothing is written
  // before the catalogue has opened, so a refusal leaves the output empty.
  if (Problem why = with_catalogue(dir, [&](QuoteEngine& engine) { write_catalogue_document(engine, out); })) {
    std::fprintf(err, "pricedesk-data export: %s\n", why->c_str());
    return 2;
  }
  return 0;
}

}  // namespace pricedesk::tools
