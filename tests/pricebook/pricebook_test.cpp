/*
 * Checks how description numbers resolve to text and how the loaded book, its working copy and the
 * text area are kept. Numbers below 255 are looked up in univpt, and those from 255 on point into
 * the text area at stringpt. After a load, swap_pricebooks puts the loaded book in base2, from
 * which refresh_working_pricebook fills base again.
 */
#include <cstring>

#include "book_fixture.h"

namespace pricedesk::test {
namespace {

class PriceBook : public BookTest {};

TEST_F(PriceBook, DescriptionIndexes) {
  static char ten[] = "Universal ten";
  book.univpt[10] = ten;
  int16_t at = addtext(book, "Model text", 39);
  EXPECT_EQ(at, 256);
  // Ten characters and the closing zero move the next free place on by 11.
  EXPECT_EQ(book.stringxr, 256 + 11);
  EXPECT_EQ(datapt(book, at), book.stringpt + 256);
  EXPECT_EQ(datapt(book, 255), book.stringpt + 255);
  EXPECT_STREQ(datapt(book, kEmptyText), "");
  EXPECT_EQ(datapt(book, 10), ten);
  EXPECT_EQ(datapt(book, 11), nullptr);
  EXPECT_EQ(datapt(book, 254), nullptr);
  EXPECT_EQ(datapt(book, 0), nullptr);
  EXPECT_EQ(datapt(book, -4), nullptr);
  EXPECT_EQ(datapt(book, kTextAreaSize), nullptr) << "never past the text area";
  EXPECT_TRUE(diags().empty()) << "reports only with debug";
}

TEST_F(PriceBook, DebugReportsEachUnresolvedIndex) {
  switches.debug = 1;
  datapt(book, 0);
  datapt(book, 33);
  // The same number is asked for twice because each failed lookup must report, not just the first.
  datapt(book, 33);
  ASSERT_EQ(diags().size(), 3u);
  EXPECT_EQ(diags()[0].first, "Universal option 0 requested.");
  EXPECT_EQ(diags()[1].first, "Error for 33 on info data.\n");
  EXPECT_EQ(diags()[2].first, "Error for 33 on info data.\n");
}

TEST_F(PriceBook, WorkingCopyEqualsTheLoadedBookFieldForField) {
  load(">S\nS1;15000;17000;Sedan\n r; I; A\n>O\nA;O;127;150;Mats\n r; $; A; 0; 200\n");
  swap_pricebooks(book);
  // Taken before the refresh, so the comparison is with the loaded memory itself. The edits to
  // base must be gone, and the loaded cost stays 150 x 84 / 100 = 126.
  bigbuf* loaded = book.base2;
  book.base->options[1].stat = 'S';
  book.base->optcost = 99;
  refresh_working_pricebook(book);
  EXPECT_EQ(std::memcmp(book.base, loaded, sizeof(bigbuf)), 0);
  EXPECT_NE(book.base, book.base2);
  EXPECT_EQ(loaded->options[1].cost, 126);
}

TEST_F(PriceBook, AllocationIsZeroFilledAndReleased) {
  for (size_t i = 0; i < kTextAreaSize; ++i) ASSERT_EQ(book.stringpt[i], 0) << i;
  EXPECT_EQ(book.base2->optcnt, 0);
  release_pricebooks(book);
  EXPECT_EQ(book.base, nullptr);
  EXPECT_EQ(book.stringpt, nullptr);
  EXPECT_EQ(addtext(book, "x", 1), kEmptyText) << "no area, no text";
}

}  // namespace
}  // namespace pricedesk::test
