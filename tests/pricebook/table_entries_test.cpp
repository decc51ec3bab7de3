// A record's slice of a price book table stays inside the table whatever
// index and count a damaged file left in the record.
#include <gtest/gtest.h>

#include "pricebook/pricebook.h"

namespace pricedesk {
namespace {

TEST(TableEntries, CutToTheTable) {
  struct Case {
    int first, count;
    size_t offset, size;  // the slice expected: table + offset, size entries
  };
  const Case cases[] = {
      {0, 5, 0, 5}, {3, 2, 3, 2}, {3, 5, 3, 2}, {4, 32767, 4, 1},
      {-1, 2, 0, 0}, {5, 1, 0, 0}, {2, 0, 0, 0}, {2, -3, 0, 0},
  };
  const int table[5] = {10, 11, 12, 13, 14};
  for (const Case& c : cases) {
    std::span<const int> s = table_entries(table, c.first, c.count);
    EXPECT_EQ(s.size(), c.size) << c.first << "," << c.count;
    if (c.size > 0) {
      EXPECT_EQ(s.data(), table + c.offset) << c.first << "," << c.count;
    }
  }
}

}  // namespace
}  // namespace pricedesk
