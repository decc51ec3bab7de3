/*
 * Puts a small option file in place, loads it with load_univfile and reads the resulting texts
 * back by number through book.univpt. The file name is built from config.autoyear at each load and
 * left in catalogue.optionfile, while switches.debug decides whether messages about duplicates and
 * space are collected. Book, catalogue and config are global, so several loads within one test
 * also show that a later load replaces the earlier texts.
 */
#include <string>

#include "catalogue/state.h"
#include "catalogue/univfile.h"
#include "pricebook/collecting_test.h"
#include "pricebook/pricebook.h"
#include "shell/state.h"
#include "support/harness.h"
#include "ui/watching_keys.h"

namespace pricedesk::test {
namespace {

class UnivFile : public CollectingTest {
 protected:
  // Keeps an unset slot, "(none)", apart from a slot holding an empty text.
  std::string text(int n) { return book.univpt[n] ? book.univpt[n] : "(none)"; }
};

TEST_F(UnivFile, TextsDuplicatesAndNumbers) {
  switches.debug = 1;
  copy_fixture("makefiles/option.93");
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  EXPECT_STREQ(catalogue.optionfile, "option.93");
  EXPECT_EQ(book.univdataflg, 1);
  // The later line wins, yet the replaced text still counts towards the size: 14 is this text with
  // its closing zero, 5 is "last", 1 the empty text and 61 the long one, which leaves 13 for the
  // text it replaced.
  EXPECT_EQ(text(12), "Second twelve");
  EXPECT_EQ(text(0), "(none)");
  EXPECT_EQ(text(254), "(none)");
  EXPECT_EQ(text(253), "last");
  EXPECT_EQ(text(7), "") << "no \";\": an empty text";
  EXPECT_EQ(text(20), "12345678901234567890123456789012345678901234");
  ASSERT_EQ(diags().size(), 2u);
  EXPECT_EQ(diags()[0].first, "#12;Second twelve");
  EXPECT_EQ(diags()[0].second, "is a duplicate.  Hit any key to continue");
  // 13 + 14 + 5 + 1 + 61: each text counts with its full length.
  EXPECT_EQ(diags()[1].first, " Global opt size = 94, MAX = 4000");
}

TEST_F(UnivFile, QuietWithoutDebug) {
  copy_fixture("makefiles/option.93");
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  EXPECT_TRUE(diags().empty());
  EXPECT_EQ(text(12), "Second twelve");
}

TEST_F(UnivFile, NameRebuiltWithTheYearInForce) {
  write_file("option.94", "#5;Ninety-four\n");
  // The trailing blank must not end up in the file name.
  std::snprintf(config.autoyear, sizeof config.autoyear, ".94 ");
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  EXPECT_STREQ(catalogue.optionfile, "option.94");
  EXPECT_EQ(text(5), "Ninety-four");
  write_file("option.95", "#5;Ninety-five\n");
  std::snprintf(config.autoyear, sizeof config.autoyear, ".95");
  // univdataflg is already 1 from the first load, so load_univfile does not skip reading on
  // account of the flag.
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  EXPECT_STREQ(catalogue.optionfile, "option.95");
  EXPECT_EQ(text(5), "Ninety-five");
}

TEST_F(UnivFile, MissingFileIsReported) {
  WatchingKeys watch;
  watch.push(13);
  keyboard_set_source(&watch);
  EXPECT_FALSE(load_univfile(book, catalogue, config));
  // watch is a local object, so the keyboard must stop using it before the test ends.
  keyboard_set_source(&keys_);
  ASSERT_EQ(watch.snapshots.size(), 1u);
  EXPECT_EQ(watch.at(0).text(23, 3, 27), "IO error on option.YR file.");
  EXPECT_EQ(watch.at(0).text(24, 3, 24), "Hit any key to continue.");
  EXPECT_EQ(book.univdataflg, 0);
  EXPECT_EQ(book.univdata, nullptr);
}

TEST_F(UnivFile, BlockCapacityIsEnforced) {
  switches.debug = 1;
  std::string file;
  for (int n = 1; n <= 70; ++n) file += "#" + std::to_string(n) + ";" + std::string(60, 'a') + "\n";
  write_file("option.93", file);
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  EXPECT_NE(book.univpt[65], nullptr);  // 65 x 61 = 3965
  EXPECT_EQ(book.univpt[66], nullptr);
  EXPECT_EQ(diags().back().first, " Global opt size = 3965, MAX = 4000");
  EXPECT_EQ(diags().size(), 6u);
}

TEST_F(UnivFile, ScrambledAndLongLines) {
  std::string scrambled;
  unsigned char key = 0xE7;
  // The key drops by one with each character, so "#" is stored as 0x23 ^ 0xE7 = 0xC4 and the line
  // does not begin with a plain "#".
  for (char c : std::string("#9;Hidden text")) scrambled += static_cast<char>(c ^ key--);
  // A line longer than 79 characters is read in pieces; the piece after the
  // first does not begin with "#" and counts for nothing.
  write_file("option.93", scrambled + "\n#10;" + std::string(90, 'b') + "#11;x\n");
  ASSERT_TRUE(load_univfile(book, catalogue, config));
  EXPECT_EQ(text(9), "Hidden text");
  // The first piece holds "#10;" and 75 of the letters, of which 44 are kept.
  EXPECT_EQ(text(10), std::string(44, 'b'));
  EXPECT_EQ(text(11), "(none)");
}

TEST_F(UnivFile, DamagedLinesStayInTheirSlots) {
  struct Case {
    std::string line;
    int n;             // the slot the line may fill
    const char* text;  // what it holds afterwards, "(none)" for empty
  } cases[] = {
      {"#65548;wraps to twelve", 12, "(none)"},  // 65536 + 12 is no number of the file
      {"#18446744073709551628;2^64 + 12", 12, "(none)"},
      {"#99999999999999999999999;huge", 12, "(none)"},
      {"#-5;negative", 5, "(none)"},
      {"# 7;spaces before the number", 7, "spaces before the number"},
      {"#+8;signed", 8, "signed"},
      {std::string("#9;cut\0at the zero", 18), 9, "cut"},
      {std::string("#10\0;after a zero", 18), 10, ""},
      {std::string("\0#11;zero first", 16), 11, "(none)"},
      {"#13;semi;colons;kept", 13, "semi;colons;kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    write_file("option.93", c.line + "\n");
    ASSERT_TRUE(load_univfile(book, catalogue, config));
    EXPECT_EQ(text(c.n), c.text);
    // The book is reused from case to case, so this also checks that each load clears the slot
    // filled by the case before.
    for (int n = 0; n < kUnivSlots; ++n) {
      if (n != c.n) {
        EXPECT_EQ(book.univpt[n], nullptr) << n;
      }
    }
  }
}

}  // namespace
}  // namespace pricedesk::test
