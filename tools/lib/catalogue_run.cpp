/*
 * Builds file names in local buffers sized like the matching CatalogueState fields and returns
 * them as strings.
 */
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

std::string make_file_name(const Config& cfg, int k) {
  char name[sizeof CatalogueState::makefile];
  build_makefile_name(cfg, static_cast<int16_t>(k), name, sizeof name);
  return name;
}

std::string model_data_file(const CatalogueState& c, const Config& cfg, const modellist& m) {
  // A nonzero pricefp means the data lies in the make file: the open file's own name is used, or
  // c.makefile when none is open.
  if (m.pricefp != 0) return c.makesfp ? c.makesfp->name : c.makefile;
  char name[sizeof CatalogueState::stylefile];
  build_stylefile_name(cfg, m, name, sizeof name);
  return name;
}

}  // namespace pricedesk::tools
