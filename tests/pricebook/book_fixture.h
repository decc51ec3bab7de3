// A price book with its text area and a model to load, and the debug
// diagnostics collected instead of shown.
#pragma once

#include <string>

#include "pricebook/collecting_test.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"

namespace pricedesk::test {

class BookTest : public CollectingTest {
 protected:
  void SetUp() override {
    CollectingTest::SetUp();
    ASSERT_TRUE(alloc_pricebooks(book));
    book.base->percent = 85;
  }

  bigbuf& b() { return *book.base; }
  const option& rec(int i) { return book.base->options[i]; }
  std::string text(int16_t xr) { return datatext(book, xr); }
  std::string id(int i) { return std::string(rec(i).id); }
  // The relations of record i as "code target" pairs, e.g. "i2 e3".
  std::string relations(int i);

  // Loads content (a style file of its own) with both passes.
  void load(const std::string& content, const std::string& name = "TESTS");
  void load_fixture(const std::string& fixture);
};

}  // namespace pricedesk::test
