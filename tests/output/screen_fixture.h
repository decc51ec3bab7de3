// Loads one of the small style files of tests/fixtures/screens into the
// price book the way model loading does, for the screen and printout tests.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "catalogue/state.h"
#include "platform/dosfile.h"
#include "pricebook/pricebook.h"
#include "pricebook/stylefile.h"
#include "selection/state.h"
#include "support/harness.h"

namespace pricedesk::test {

struct ModelAt {
  int16_t makexr = 0;
  int16_t modelxr = 0;
  char aprox = ' ';  // the make file's mark for the model's style prices
};

// The file must have been copied into the test's directory.
inline bool load_screen_model(const std::string& file, ModelAt at = {}) {
  if (!book.base && !alloc_pricebooks(book)) return false;
  if (!book.univdata && !alloc_univdata(book)) return false;
  catalogue.makexr = at.makexr;
  catalogue.modelxr = at.modelxr;
  selection.listed_make = at.makexr;
  selection.listed_model = at.modelxr;
  modellist& model = catalogue.models[at.modelxr];
  model.pricefp = 0;
  model.aprox = at.aprox;
  DosFileOwner fp(dos_open(file.c_str(), "r"));
  if (!fp) return false;
  pass1(book, fp.get(), {0, at.aprox == '*'});
  pass2(book, fp.get());
  fp.reset();
  swap_pricebooks(book);
  refresh_working_pricebook(book);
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

// A text of tests/fixtures/screens, as its bytes.
inline std::string screens_fixture_text(const std::string& name) {
  std::ifstream in(std::string(PRICEDESK_FIXTURES) + "/screens/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What the printer stream makes of a text written with "\n".
inline std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The one row of first..last whose cell at col has one of the highlight
// attributes: -1 when no row has, -2 when more than one has.
inline int highlighted_row(int first, int last, int col, std::initializer_list<uint8_t> highlights) {
  int found = -1;
  for (int r = first; r <= last; ++r)
    for (uint8_t a : highlights)
      if (attr_at(r, col) == a) found = found == -1 ? r : -2;
  return found;
}

}  // namespace pricedesk::test
