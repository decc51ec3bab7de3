// A price book with its text area and a model to load, and the debug
// diagnostics collected instead of shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "catalogue/state.h"
#include "pricebook/pricebook.h"
#include "shell/diagnostics.h"
#include "shell/state.h"
#include "support/harness.h"

namespace pricedesk::test {

using Diagnostics = std::vector<std::pair<std::string, std::string>>;

inline Diagnostics& collected() {
  static Diagnostics d;
  return d;
}

inline void collect(const char* line1, const char* line2) {
  collected().emplace_back(line1 ? line1 : "", line2 ? line2 : "");
}

class BookTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(alloc_pricebooks());
    collected().clear();
    set_diagnostic_sink(collect);
    catalogue.modelxr = 0;
    catalogue.models[0].aprox = ' ';
    book.base->percent = 85;
  }
  void TearDown() override {
    set_diagnostic_sink(nullptr);
    ProgramTest::TearDown();
  }

  bigbuf& b() { return *book.base; }
  const option& rec(int i) { return book.base->options[i]; }
  std::string text(int16_t xr) { return datatext(xr); }
  std::string id(int i) { return std::string(rec(i).id); }
  // The relations of record i as "code target" pairs, e.g. "i2 e3".
  std::string relations(int i);
  const Diagnostics& diags() { return collected(); }
  bool diag_has(const std::string& part);

  // Loads content (a style file of its own) with both passes.
  void load(const std::string& content, const std::string& name = "TESTS");
  void load_fixture(const std::string& fixture);
};

}  // namespace pricedesk::test
