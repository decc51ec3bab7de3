/*
 * Turns names back into indexes by linear search through the configuration and catalogue tables;
 * the first match wins, and every search compares through same_name. A model is sought only within
 * one make's run, so the make's index must be found first.
 */
#include "quotes/lookup.h"

#include <cctype>

#include "catalogue/state.h"
#include "shell/state.h"

namespace pricedesk {

bool same_name(const char* stored, const std::string& wanted) {
  std::string a = trimmed(stored), b = trimmed(wanted);
  // Equal lengths here keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int find_makefile_entry(const std::string& filename, const std::string& title) {
  const int n = config.makefilecnt < 5 ? config.makefilecnt : 5;
  for (int i = 0; i < n; ++i)
    if (same_name(config.makelst[i].filename, filename)) return i;
  // A separate loop, so a file name match in a later entry beats a title match in an earlier one.
  for (int i = 0; i < n; ++i)
    if (same_name(config.makelst[i].title, title)) return i;
  return -1;
}

int find_make_named(const std::string& name) {
  for (int i = 0; i < catalogue.makecnt && i < kMaxMakes; ++i)
    if (same_name(catalogue.makelist[i].make, name)) return i;
  return -1;
}

int find_model_named(int make, const std::string& name) {
  // Also takes the -1 of a failed make search.
  if (make < 0 || make >= kMaxMakes) return -1;
  const makeinfo& m = catalogue.makelist[make];
  // With modxr 10 and modcnt 3, models 10 to 12 are tried.
  for (int j = m.modxr; j < m.modxr + m.modcnt && j < kMaxModels; ++j)
    if (j >= 0 && (same_name(catalogue.models[j].model, name) ||
                   same_name(catalogue.models[j].lstname, name)))
      return j;
  return -1;
}

}  // namespace pricedesk
