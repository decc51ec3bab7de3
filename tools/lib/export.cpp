// export: the whole catalogue as one JSON document (its schema is
// tools/catalogue.schema.json).
#include <cstdio>

#include "lib/catalogue_json.h"
#include "lib/commands.h"
#include "lib/session.h"
#include "shell/state.h"

namespace pricedesk::tools {

// Fills doc only if the engine opens; otherwise doc is untouched and the reason is returned. The
// engine is closed before the headless session it runs in is stopped, on failure too. The debug
// and List switches are global and stay at 0 afterwards.
Problem load_catalogue_document(const std::string& dir, Json& doc) {
  if (Problem why = enter_data_dir(dir)) return why;
  start_headless();
  switches.debug = 0;
  switches.List = 0;
  QuoteEngine engine;
  Problem why = engine.open();
  if (!why) doc = catalogue_document(engine);
  engine.close();
  stop_headless();
  return why;
}

int run_export(const Args& args, FILE* out, FILE* err) {
  std::string dir = ".";
  bool dir_given = false;
  for (const std::string& a : args) {
    // Accepted without effect, since JSON is the sole form written.
    if (a == "--json") continue;
    if ((!a.empty() && a[0] == '-') || dir_given) return usage_error(err, "export", argument_not_taken(a));
    dir = a;
    dir_given = true;
  }
  Json doc;
  if (Problem why = load_catalogue_document(dir, doc)) {
    std::fprintf(err, "pricedesk-data export: %s\n", why->c_str());
    return 2;
  }
  // Indented by two blanks. Bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw instead.
  std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), out);
  return 0;
}

}  // namespace pricedesk::tools
