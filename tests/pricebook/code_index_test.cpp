#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pricebook/pricebook.h"

namespace pricedesk::test {
namespace {

void set_code(option& r, const std::string& code) {
  std::memset(r.id, ' ', 7);
  std::memcpy(r.id, code.data(), std::min<size_t>(code.size(), 7));
  r.id[7] = 0;
}

int16_t first_carrying(const bigbuf& b, const char* id) {
  for (int16_t i = 0; i < b.optcnt; ++i)
    if (std::memcmp(b.options[i].id, id, 7) == 0) return i;
  return -1;
}

// The index must answer exactly as a walk from the first record would,
// duplicates and blank captions included, on a full table.
TEST(CodeIndex, FindsTheFirstRecordCarryingEachCode) {
  auto b = std::make_unique<bigbuf>();
  b->optcnt = kMaxRecords;
  for (int i = 0; i < kMaxRecords; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%03d", i % 150);  // records 150.. repeat codes
    set_code(b->options[i], i % 37 == 0 ? "" : code);   // blank, like captions
  }
  CodeIndex index;
  index.build(*b);
  for (int i = 0; i < kMaxRecords; ++i) {
    const char* id = b->options[i].id;
    EXPECT_EQ(index.find(*b, id), first_carrying(*b, id)) << id;
  }
  for (const char* absent : {"C999   ", "C00    ", "C0000  ", "c001   ", "       X"}) {
    EXPECT_EQ(index.find(*b, absent), first_carrying(*b, absent)) << absent;
  }
}

TEST(CodeIndex, SeesOnlyTheRecordsInUse) {
  auto b = std::make_unique<bigbuf>();
  set_code(b->options[0], "AAA");
  set_code(b->options[1], "BBB");
  b->optcnt = 1;
  CodeIndex index;
  index.build(*b);
  EXPECT_EQ(index.find(*b, "AAA    "), 0);
  EXPECT_EQ(index.find(*b, "BBB    "), -1);
}

}  // namespace
}  // namespace pricedesk::test
