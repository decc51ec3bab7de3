// Loads one of the small style files of tests/fixtures/screens into the
// price book the way model loading does, for the screen and printout tests.
#pragma once

#include <string>

#include "catalogue/state.h"
#include "platform/dosfile.h"
#include "pricebook/pricebook.h"
#include "pricebook/stylefile.h"
#include "support/harness.h"

namespace pricedesk::test {

struct ModelAt {
  int16_t makexr = 0;
  int16_t modelxr = 0;
  char aprox = ' ';  // the make file's mark for the model's style prices
};

// The file must have been copied into the test's directory.
inline bool load_screen_model(const std::string& file, ModelAt at = {}) {
  if (!book.base && !alloc_pricebooks()) return false;
  if (!book.univdata && !alloc_univdata()) return false;
  catalogue.makexr = at.makexr;
  catalogue.modelxr = at.modelxr;
  modellist& model = catalogue.models[at.modelxr];
  model.pricefp = 0;
  model.aprox = at.aprox;
  DosFile* fp = dos_open(file.c_str(), "r");
  if (!fp) return false;
  pass1(fp);
  pass2(fp);
  dos_close(fp);
  swap_pricebooks();
  refresh_working_pricebook();
  return true;
}

// Keys for screens that discard type-ahead before every key they read:
// each key is typed after the screen has flushed.
inline void push_each_after_flush(ScriptedKeys& keys, std::initializer_list<int> codes) {
  for (int k : codes) {
    keys.push(ScriptedKeys::kFlushBarrier);
    keys.push(k);
  }
}

}  // namespace pricedesk::test
