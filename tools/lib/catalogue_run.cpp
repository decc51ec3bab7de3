#include "lib/catalogue_run.h"

#include <cstdio>

#include "engine/catalogue.h"
#include "engine/makefile.h"
#include "engine/makefile.h"
#include "engine/modelload.h"
#include "engine/univfile.h"
#include "lib/session.h"
#include "platform/dosfile.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk::tools {

Problem open_catalogue() {
  if (!read_configuration()) return "cannot open " + config_file_name();
  return load_catalogue();
}

Problem load_catalogue() {
  bool univ = load_univfile();
  forget_last_line();
  if (!univ) return std::string("cannot load ") + active_catalogue().optionfile;
  if (!alloc_pricebooks()) return "out of memory";
  return std::nullopt;
}

void close_catalogue() {
  if (active_catalogue().makesfp) {
    dos_close(active_catalogue().makesfp);
    active_catalogue().makesfp = nullptr;
  }
  forget_last_line();
  release_pricebooks();
  release_univdata();
}

std::string make_file_name(int k) {
  char name[sizeof active_catalogue().makefile];
  build_makefile_name(static_cast<int16_t>(k), name, sizeof name);
  return name;
}

std::string model_data_file(const modellist& m) {
  if (m.pricefp != 0) return active_catalogue().makesfp ? active_catalogue().makesfp->name : active_catalogue().makefile;
  char name[sizeof active_catalogue().stylefile];
  build_stylefile_name(m, name, sizeof name);
  return name;
}

int open_make_file(int k) {
  std::snprintf(active_catalogue().makefile, sizeof active_catalogue().makefile, "%s", make_file_name(k).c_str());
  int n = makeinit();
  forget_last_line();
  return n;
}

}  // namespace pricedesk::tools
