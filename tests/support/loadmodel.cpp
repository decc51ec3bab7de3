/*
 * Fills the global price book from one style file and readies it for engine tests. The calls build
 * on one another: load_style_file fills *book.base, keep_as_loaded copies it to *book.base2, and
 * choose_style then works on *book.base.
 */
#include "support/loadmodel.h"

#include <cstring>

#include "engine/catalogue.h"
#include "engine/optionprices.h"
#include "engine/optionrules.h"
#include "pricebook/pricebook.h"
#include "pricebook/stylefile.h"
#include "selection/stylelist.h"

namespace pricedesk::test {

bool load_style_file(const std::string& path) {
  if (!book.base && !alloc_pricebooks(book)) return false;
  catalogue.models[0].pricefp = 0;
  catalogue.modelxr = 0;
  // Owned: a debug report's box may wait for a key that a script lacks.
  DosFileOwner fp(dos_open(path.c_str(), "r"));
  if (!fp) return false;
  pass1(book, fp.get(), {});
  pass2(book, fp.get());
  return true;
}

void keep_as_loaded() { *book.base2 = *book.base; }

void choose_style(int16_t k) { select_style_headless(*book.base, k); }

int16_t record_index(const char* code) {
  const bigbuf& b = *book.base;
  size_t n = std::strlen(code);
  for (int16_t i = 0; i < b.optcnt; ++i) {
    const char* id = b.options[i].id;
    // A code shorter than seven characters must match whole: AC passes over a record ACX.
    if (std::strncmp(id, code, n) == 0 && (n >= 7 || id[n] == ' ' || id[n] == 0)) return i;
  }
  return -1;
}

}  // namespace pricedesk::test
