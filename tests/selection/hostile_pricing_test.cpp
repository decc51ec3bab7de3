// Prices at the edge of what the fields take: list prices overridden by
// hand to the longest figure the dialog accepts, and style prices as large
// as a 32-bit field holds.  Adding them up must not overflow (the sanitizer
// build stops on signed overflow); the totals are whatever the 32-bit
// figures give, and the screens and the printout keep within their rows.
#include <string>

#include "output/printout.h"
#include "pricebook/pricebook.h"
#include "selection/optionprices.h"
#include "selection/optionrules.h"
#include "selection/optionscreen.h"
#include "selection/state.h"
#include "support/harness.h"
#include "support/loadmodel.h"

namespace pricedesk::test {
namespace {

class HostilePrices : public ProgramTest {
 protected:
  void load(const std::string& text) {
    write_file("big.sty", text);
    ASSERT_TRUE(load_style_file("big.sty"));
    choose_style(0);
  }
  void override_list(const char* code, const char* price) {
    int16_t i = record_index(code);
    ASSERT_GE(i, 0) << code;
    keys({Flush});  // the dialog flushes what was typed before it
    type(price);
    keys({key::Enter, key::Enter});
    chgprice('O', i);
    book.base->options[i].refline = 999;
  }
};

constexpr const char* kFourOptions =
    "Info\n\n>HEDGE CAR\n>s500;\n%80\n>S\nST1;0;20000;Style\n>O\n"
    "A1;O;0;100;One\nA2;O;0;100;Two\nA3;O;0;100;Three\nA4;O;0;100;Four\n";

TEST_F(HostilePrices, OverriddenPricesAddUpWithoutOverflow) {
  load(kFourOptions);
  for (const char* code : {"A1", "A2", "A3", "A4"}) {
    override_list(code, "999999999");
    optsel(*book.base, 'A', record_index(code));
  }
  priceopt(*book.base);
  const bigbuf& b = *book.base;
  for (const char* code : {"A1", "A2", "A3", "A4"})
    EXPECT_EQ(b.options[record_index(code)].stat, 'S') << code;
  std::string out;
  {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    print_summary(book, f, 3, selection.Eover != 0);
    std::fclose(f);
    out.assign(buf, len);
    std::free(buf);
  }
  EXPECT_NE(out.find("999999999"), std::string::npos);
  procopthead('A', 0);  // the summary box with the figures
}

TEST_F(HostilePrices, LargestStylePricesAddUpWithoutOverflow) {
  load("Info\n\n>HEDGE CAR\n>s32767;\n%80\n>S\nST1;2147483647;2147483647;Style\n>O\n"
       "A1;O;32767;32767;One\n");
  optsel(*book.base, 'A', record_index("A1"));
  priceopt(*book.base);
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  print_summary(book, f, 1, selection.Eover != 0);
  std::fclose(f);
  std::string out(buf, len);
  std::free(buf);
  EXPECT_NE(out.find("2147483647"), std::string::npos);
  procopthead('A', 0);
}

}  // namespace
}  // namespace pricedesk::test
