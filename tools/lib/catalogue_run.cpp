#include "lib/catalogue_run.h"

#include <cstdio>

#include "engine/catalogue.h"
#include "engine/engine.h"
#include "engine/makefile.h"
#include "engine/modelload.h"
#include "engine/univfile.h"
#include "lib/session.h"
#include "platform/dosfile.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk::tools {

std::string make_file_name(int k) {
  char name[sizeof active_catalogue().makefile];
  build_makefile_name(active_config(), static_cast<int16_t>(k), name, sizeof name);
  return name;
}

std::string model_data_file(const modellist& m) {
  if (m.pricefp != 0) return active_catalogue().makesfp ? active_catalogue().makesfp->name : active_catalogue().makefile;
  char name[sizeof active_catalogue().stylefile];
  build_stylefile_name(active_config(), m, name, sizeof name);
  return name;
}

}  // namespace pricedesk::tools
