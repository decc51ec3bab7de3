/*
 * Checks how one style or option line becomes a record: its ratio and stored invoice, its code,
 * status and description, and what happens when a value, the record table or the text area runs
 * out of room. The fixture passes each line to bldsentry or bldoentry, which fill the book that
 * rec and text then read back. Styles go to the record at stylecnt and options to the one at
 * optcnt, so loops that look at record 0 again reset the counts they use. Tests that expect a
 * diagnostic set switches.debug first.
 */
#include <cstring>
#include <string>

#include "book_fixture.h"
#include "pricebook/builders.h"

namespace pricedesk::test {
namespace {

class Builders : public BookTest {
 protected:
  // Builds one line in a buffer as large as the reader's.
  int16_t style(const char* line) { return bldsentry(book, DataLine::of(buffer(line)), approximate_); }
  // Returns the option count after the line, so an unchanged count means that no record was made;
  // style returns 0 for success instead.
  int16_t opt(const char* line) { return bldoentry(book, DataLine::of(buffer(line))); }
  char* buffer(const char* line) {
    // Clearing the whole buffer and copying at most one byte less than its size keeps a closing
    // zero, and no rest of a longer earlier line stays behind. Each call overwrites the line
    // before it.
    std::memset(buf_, 0, sizeof buf_);
    std::strncpy(buf_, line, sizeof buf_ - 1);
    return buf_;
  }
  char buf_[kStyleLineSize];
  bool approximate_ = false;  // the model's mark for its style prices
};

// The expected ratio is costper and the invoice worked out from it is stored. A style's own
// invoice gives a ratio in thousandths, the other rows have hundredths.
struct Figure {
  bool style;
  int invoice, list;
  int costper, stored;
};

// For a style, 15000 of 17000 gives 883 thousandths, and 17000 x 883 / 1000 stores 15011 instead
// of the file's 15000. For an option, 127 of 150 gives 84 hundredths, which stores 126. An invoice
// of 0 takes the model's 85, and a list of 0 gives the ratio -1 and keeps the file's invoice.
TEST_F(Builders, WorkedFiguresWithModelPercentage85) {
  const Figure figures[] = {
      {true, 15000, 17000, 883, 15011}, {true, 0, 17000, 85, 14450},  {false, 127, 150, 84, 126},
      {false, 0, 150, 85, 128},         {false, 853, 1000, 85, 850},  {false, -85, -100, 85, -84},
      {false, 100, 0, -1, 100},         {false, -20, 150, -13, -20},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(testing::Message() << f.invoice << "/" << f.list);
    b().stylecnt = b().optcnt = 0;
    char line[80];
    if (f.style) {
      snprintf(line, sizeof line, "S1;%d;%d;Sedan;", f.invoice, f.list);
      ASSERT_EQ(style(line), 0);
    } else {
      snprintf(line, sizeof line, "A1;O;%d;%d;Mats", f.invoice, f.list);
      ASSERT_EQ(opt(line), 1);
    }
    EXPECT_EQ(rec(0).costper, f.costper);
    EXPECT_EQ(rec(0).cost, f.stored);
    EXPECT_EQ(rec(0).list, f.list);
  }
}

// The invoice worked out from a ratio is divided by ten a second time on
// conditions that differ per record kind: a style line when its ratio came
// from an invoice or the model's percentage is above 200, an option line
// never.  The rows sit on both sides of each condition.
TEST_F(Builders, InvoiceFromRatioAtEachDivisionEdge) {
  struct Row {
    bool style;
    int16_t model_percent;
    const char* prices;  // "invoice;list"
    int32_t stored;
  };
  // At 200 percent a list of 1000 stores 2000 for both kinds. At 201 the style's extra division
  // gives 201, while the option stays at 2010. For the style prices 1;3 the ratio is 333, and 3 x
  // 333 / 1000 = 0.999 rounds to 1.
  const Row rows[] = {
      {true, 200, "0;1000", 2000},   {true, 201, "0;1000", 201},   {true, 85, "0;999", 849},
      {true, 85, "200;1000", 200},   {true, 85, "201;1000", 201},  {true, 85, "1;3", 1},
      {false, 200, "0;1000", 2000},  {false, 201, "0;1000", 2010}, {false, 85, "201;1000", 200},
      {false, 85, "0;999", 849},     {false, 85, "2;3", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.style ? "style " : "option ") << row.prices << " at "
                                    << row.model_percent);
    b().stylecnt = b().optcnt = 0;
    // Set before the line is built, because an invoice of 0 is worked out from this percentage.
    b().percent = row.model_percent;
    char line[80];
    if (row.style) {
      snprintf(line, sizeof line, "S1;%s;Sedan;", row.prices);
      ASSERT_EQ(style(line), 0);
    } else {
      snprintf(line, sizeof line, "A1;O;%s;Mats", row.prices);
      ASSERT_EQ(opt(line), 1);
    }
    EXPECT_EQ(rec(0).cost, row.stored);
  }
}

// The second argument picks the unit: 0 gives thousandths (900 for 900000 of 1000000) and 1 gives
// hundredths (100 for equal amounts). A cost of 0 with a list returns the model's percentage as it
// is, both at 0 give 100, and a cost without a list gives -1.
TEST_F(Builders, PercentSpecialValues) {
  EXPECT_EQ(percent(book, 0, 0, 0), 100);
  EXPECT_EQ(percent(book, 1, 0, 0), 100);
  EXPECT_EQ(percent(book, 1, 5, 0), -1);
  EXPECT_EQ(percent(book, 0, 0, 500), 85);
  EXPECT_EQ(percent(book, 1, 0, 500), 85);
  // 32-bit cost x 10000 would overflow; the ratio stays right.
  EXPECT_EQ(percent(book, 0, 900000, 1000000), 900);
  EXPECT_EQ(percent(book, 1, 2000000000, 2000000000), 100);
}

// A ratio of 100 thousandths looks just like 100 percent; without the second division by ten, LOW
// would store 1000 instead of 100.
TEST_F(Builders, StyleWithInvoiceAFifthOfListKeepsTheFilesInvoice) {
  ASSERT_EQ(style("LOW;100;1000;Cheap"), 0);
  EXPECT_EQ(rec(0).costper, 100);
  EXPECT_EQ(rec(0).cost, 100);
  ASSERT_EQ(style("LOW2;200;1000;Cheap"), 0);
  EXPECT_EQ(rec(1).cost, 200);
}

TEST_F(Builders, StyleFields) {
  approximate_ = true;
  EXPECT_EQ(style("S1;100;200"), 1) << "two ';' make no record";
  EXPECT_EQ(b().stylecnt, 0);
  EXPECT_EQ(style("S1;15000;17000;"), 0);
  EXPECT_EQ(text(rec(0).descriptxr), "");
  EXPECT_EQ(style("LONGCODE9;15000;17000;4 Door Sedan;ignored field"), 0);
  // A code keeps seven characters, so the last two of these nine are dropped.
  EXPECT_EQ(id(1), "LONGCOD");
  EXPECT_EQ(text(rec(1).descriptxr), "4 Door Sedan");
  EXPECT_EQ(style("S3;0;17000;12345678901234567890123456789012345678901234567890"), 0);
  // A style's description is cut to 42 characters, here from 50.
  EXPECT_EQ(text(rec(2).descriptxr), "123456789012345678901234567890123456789012");
  // These are the three records made while approximate_ was true; the refused line took no place
  // among them.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec(i).stat, 'E');
    EXPECT_EQ(rec(i).orgstat, 'E');
    EXPECT_EQ(rec(i).aprox, '*');
    EXPECT_EQ(rec(i).discost, 0);
  }
  approximate_ = false;
  EXPECT_EQ(style("S4;0;0;Free"), 0);
  EXPECT_EQ(rec(3).costper, 100);
  EXPECT_EQ(rec(3).aprox, ' ');
}

TEST_F(Builders, OptionFields) {
  EXPECT_EQ(opt("A1;O;100;200"), 0) << "three ';' make no record";
  EXPECT_EQ(opt("ABC;  S;100;200;Floor mats;more"), 1);
  const option& r = rec(0);
  EXPECT_EQ(id(0), "ABC    ");
  // Two blanks before the status are skipped, but only a limited number are, as the line with six
  // shows below.
  EXPECT_EQ(r.stat, 'S');
  EXPECT_EQ(r.orgstat, 'S');
  EXPECT_EQ(r.ref, 1);
  EXPECT_EQ(r.aprox, '*');
  EXPECT_EQ(r.refline, 0);
  EXPECT_EQ(r.discost, r.cost);
  EXPECT_EQ(r.dislist, 200);
  EXPECT_EQ(text(r.descriptxr), "Floor mats");
  EXPECT_EQ(opt("B;      O;1;2;x"), 2);
  EXPECT_EQ(rec(1).stat, ' ') << "six leading spaces give a space";
  EXPECT_EQ(opt("C;O;1;2;1234567890123456789012345678901234567890123"), 3);
  // An option's description is cut to 39 characters, three fewer than a style's.
  EXPECT_EQ(text(rec(2).descriptxr), "123456789012345678901234567890123456789");
}

// With debug on, the file's 127 is stored although the ratio is still 84; the same line without
// debug stores 126. A repeated code is reported but still gets its own record, so the count goes
// on to 2.
TEST_F(Builders, DebugKeepsFileInvoiceAndReportsDuplicates) {
  switches.debug = 1;
  EXPECT_EQ(opt("A1;O;127;150;x"), 1);
  EXPECT_EQ(rec(0).cost, 127);
  EXPECT_EQ(rec(0).costper, 84);
  EXPECT_EQ(opt("A1;O;1;2;again"), 2);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].first, "A1 is defined more than once.");
  EXPECT_EQ(findopt(book, "A1     ", 1), 0) << "the first keeps being found";
}

TEST_F(Builders, OptionDescriptionForms) {
  book.univdata = nullptr;
  // The book keeps only a pointer to this text, so static storage keeps it valid after the test
  // body ends.
  static char twelve[] = "Power sunroof";
  book.univpt[12] = twelve;
  struct Case {
    const char* line;
    int16_t xr;  // universal index expected, or 0 when a text is stored
    const char* shown;
  } cases[] = {
      {"A;O;0;0;#012", 12, "Power sunroof"},
      {"A;O;0;0; #012", 12, "Power sunroof"},
      {"A;O;0;0;#012 with tilt and a very long tail of words", 0,
       "Power sunroof with tilt and a very long"},
      {"A;O;0;0;#254", 0, "#254"},
      {"A;O;0;0;#65548", 0, "#65548"},  // 65536 + 12: too large, not 12
      {"A;O;0;0;#65548 and more", 0, "#65548 and more"},
      {"A;O;0;0;#18446744073709551628", 0, "#18446744073709551628"},  // 2^64 + 12
      {"A;O;0;0;#000 zero", 0, "#000 zero"},
      {"A;O;0;0;x#012", 12, "Power sunroof"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    b().optcnt = 0;
    int16_t before = book.stringxr;
    ASSERT_EQ(opt(c.line), 1);
    // A universal description is kept as its number and takes no text space, so stringxr must not
    // move. With words after the number, the universal text and the words are joined, cut to 39
    // characters and stored as a text, whose index starts at 256.
    if (c.xr) {
      EXPECT_EQ(rec(0).descriptxr, c.xr);
      EXPECT_EQ(book.stringxr, before);
    } else {
      EXPECT_GE(rec(0).descriptxr, 256);
    }
    EXPECT_EQ(text(rec(0).descriptxr), c.shown);
  }
}

TEST_F(Builders, InvalidUniversalNumberReportedWithDebug) {
  switches.debug = 1;
  ASSERT_EQ(opt("BADNUM;O;0;0;#300"), 1);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].first, "BADNUM ");
  EXPECT_EQ(diags()[0].second, "invalid option number.  Hit any key to continue.");
}

// A price counts only when a ';' closes it: in "#012;O;150;200" the 150 is kept and the 200
// becomes 0. Prices are copied as text of at most seven characters, so 12345678901 becomes
// 1234567. A result other than 0 means that the line was not rewritten.
TEST_F(Builders, UniversalOptionLine) {
  static char twelve[] = "Tilt wheel";
  book.univpt[12] = twelve;
  struct Case {
    const char* line;
    int16_t result;
    const char* rewritten;
  } cases[] = {
      {"#012;O;", 0, "#012; O;  0;  0; #012;\n"},
      {"#012; S ;150;200;rest ignored", 0, "#012; S; 150; 200; #012;\n"},
      {"#012;O;150", 0, "#012; O;  0;  0; #012;\n"},
      {"#012;O;150;200", 0, "#012; O; 150;  0; #012;\n"},
      {"#012;O;12345678901;2;", 0, "#012; O; 1234567; 2; #012;\n"},
      {"#255;O;", 1, nullptr},
      {"#18446744073709551628;O;", 1, nullptr},  // 2^64 + 12 is still above 254
      {"#012", 2, nullptr},
      {"#012;O", 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    char out[kStyleLineSize] = {};
    EXPECT_EQ(bldoptline(DataLine::of(c.line), out), c.result);
    if (c.rewritten) {
      EXPECT_STREQ(out, c.rewritten);
    }
  }
  b().optcnt = 0;
  // Two ';' are too few for an ordinary option line, but the rewritten line has all its fields and
  // so makes a record.
  ASSERT_EQ(opt("#012;O;"), 1);
  EXPECT_EQ(id(0), "#012   ");
  EXPECT_EQ(rec(0).stat, 'O');
  EXPECT_EQ(rec(0).cost, 0);
  EXPECT_EQ(rec(0).list, 0);
  EXPECT_EQ(rec(0).descriptxr, 12);
  // The 1 returned here is not a new count, so the count is checked separately to show that no
  // record was added.
  EXPECT_EQ(opt("#300;O;"), 1) << "refusal value of the rewrite";
  EXPECT_EQ(b().optcnt, 1);
}

// A field's code as one word is field_id's code, whether the field's line
// has eight bytes left after it (read as one word) or fewer.
TEST_F(Builders, FieldCodeWordIsFieldIdsCode) {
  const char* fields[] = {"O007", " CM01", "   AB CD", "ABCDEFGHIJ", "", "   ", "ABCDEFG", "A B", "X"};
  for (const char* text : fields) {
    for (bool room_after : {true, false}) {
      SCOPED_TRACE(testing::Message() << '"' << text << "\" room after: " << room_after);
      std::string line = std::string(text) + (room_after ? ";ZZZZZZZZZZ" : "");
      // Without the tail the line ends with the field, so for "O007" an eight-byte read would run
      // past its four characters.
      Field f{line.data(), std::strlen(text), room_after, line.data() + line.size()};
      char id[8];
      field_id(f, id);
      uint64_t word = field_code_word(f);
      // Comparing the bytes in memory order, not the number, keeps the check independent of the
      // machine's byte order.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&word), 8), std::string(id, 8));
    }
  }
}

TEST_F(Builders, BldidAndFindopt) {
  char out[8];
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"   AB CD", "AB     "}, {"ABC", "ABC    "}, {"ABCDEFGHIJ", "ABCDEFG"}, {"", "       "},
  };
  for (const Case& c : cases) {
    bldid(c.in, out);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  // AB becomes record 0 and the two ABC lines records 1 and 2, so a search for ABC must stop at 1.
  opt("AB;O;1;1;x");
  opt("ABC;O;1;1;x");
  opt("ABC;O;1;1;again");
  EXPECT_EQ(findopt(book, "ABC    ", 0), 1);
  EXPECT_EQ(findopt(book, "AB     ", 0), 0);
  EXPECT_EQ(findopt(book, "ABC", 0), 1) << "a shorter code compares its own length";
  EXPECT_EQ(findopt(book, "A", 0), 0);
  opt("ABCDEFGXYZ;O;1;1;x");
  EXPECT_EQ(findopt(book, "ABCDEFGHIJ", 0), 3) << "at most 7 characters are compared";
  EXPECT_EQ(findopt(book, "ZZ     ", 1), -1);
  EXPECT_EQ(findopt(book, "       ", 1), -1) << "a blank code names no record";
  EXPECT_TRUE(diags().empty());
  switches.debug = 1;
  // A miss is reported only with debug on and a last argument of 1, so just the second of these
  // calls adds a diagnostic.
  EXPECT_EQ(findopt(book, "ZZ     ", 0), -1);
  EXPECT_EQ(findopt(book, "ZZ     ", 1), -1);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].first, "Opt=ZZ      not found.\n");
}

// An option's list wraps at 16 bits, so 70000 becomes 70000 - 65536 = 4464. A style's list wraps
// at 32 bits, so 4294967297, which is 2^32 + 1, becomes 1.
TEST_F(Builders, NumbersTooLargeForTheirFieldWrap) {
  ASSERT_EQ(opt("BIG;O;99999999999999999999999;70000;x"), 1);
  EXPECT_EQ(rec(0).list, static_cast<int16_t>(70000));
  ASSERT_EQ(style("BIG;99999999999;4294967297;x"), 0);
  EXPECT_EQ(rec(0).list, 1) << "the style overwrote record 0 (no option section)";
}

TEST_F(Builders, RecordCapacityIsEnforced) {
  switches.debug = 1;
  // Setting the count to the limit stands for a full table; a refused line must leave it there, as
  // a higher count would reach past the records.
  b().optcnt = kMaxRecords;
  EXPECT_EQ(opt("A;O;1;1;x"), 0);
  EXPECT_EQ(b().optcnt, kMaxRecords);
  b().stylecnt = kMaxRecords;
  EXPECT_NE(style("S;1;1;x"), 0);
  EXPECT_EQ(b().stylecnt, kMaxRecords);
  EXPECT_EQ(diags().size(), 2u);
  EXPECT_TRUE(diag_has("Record table full"));
}

TEST_F(Builders, TextAreaCapacityIsEnforced) {
  switches.debug = 1;
  // Of the five bytes left, "abc" and its closing zero take four. "abcdef" needs seven, so its
  // record is still made but gets the empty text, and stringxr stays where it was.
  book.stringxr = kTextAreaSize - 5;
  ASSERT_EQ(opt("A;O;1;1;abc"), 1);
  EXPECT_EQ(rec(0).descriptxr, kTextAreaSize - 5);
  ASSERT_EQ(opt("B;O;1;1;abcdef"), 2);
  EXPECT_EQ(rec(1).descriptxr, kEmptyText);
  EXPECT_EQ(text(rec(1).descriptxr), "");
  EXPECT_EQ(book.stringxr, kTextAreaSize - 1);
  EXPECT_TRUE(diag_has("Model text area full"));
}

}  // namespace
}  // namespace pricedesk::test
