// The deal worksheet screen's editing: typing replaces, Enter accepts or
// names the field it refuses, Esc drops what was typed, a switch takes Y/N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/rules_steps.h"
#include "selection/worksheet.h"

namespace pricedesk {
namespace {

using test::ProgramTest;
using test::ScreenShotKeys;

std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST_F(ProgramTest, WorksheetEditsFieldsInPlace) {
  std::vector<int> script = {'a', 'b', 'c', key::Enter, '9', key::Esc};
  script.insert(script.end(), 4, key::Down);  // to the trade-in allowance
  script.insert(script.end(), {'1', '0', '0', '0', key::Enter});
  script.insert(script.end(), 5, key::Down);  // to "trade-in reduces tax"
  script.insert(script.end(), {'n', key::Esc});
  ScreenShotKeys shots(script);
  keyboard_set_source(&shots);
  DealVisit visit;
  run_worksheet(visit, {1'234'500, nullptr});
  ASSERT_EQ(shots.shots(), script.size());

  auto price = [&](size_t shot) { return trimmed(shots.text(shot, 1, 28, 14)); };
  auto taxable = [&](size_t shot) { return trimmed(shots.text(shot, 15, 28, 14)); };
  EXPECT_EQ(price(0), "12,345.00");  // the list total
  EXPECT_EQ(shots.text(3, 1, 28, 14), "abc           ");
  EXPECT_EQ(trimmed(shots.text(4, 23, 1, 78)), "Selling price: not a number: abc");
  EXPECT_EQ(price(4), "12,345.00");
  EXPECT_EQ(price(5), "9");  // typing again
  EXPECT_EQ(price(6), "12,345.00");  // Esc dropped it
  EXPECT_EQ(taxable(15), "11,345.00");
  EXPECT_EQ(trimmed(shots.text(20, 10, 28, 14)), "yes");
  EXPECT_EQ(trimmed(shots.text(21, 10, 28, 14)), "no");
  EXPECT_EQ(taxable(21), "12,345.00");
  EXPECT_FALSE(visit.price_typed);
  EXPECT_EQ(visit.inputs.trade, 100'000);
  EXPECT_FALSE(visit.inputs.trade_reduces_tax);
}

}  // namespace
}  // namespace pricedesk
