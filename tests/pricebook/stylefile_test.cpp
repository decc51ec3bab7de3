/*
 * Checks how a style file is read into the shared price book. A test hands load() a file as text
 * or a named fixture, or runs pass1 and pass2 itself on an open file, and then compares the
 * records, relations, price changes and information lines left in the book. The first pass leaves
 * in stylefpt the position where the second begins, so the two must run in that order on the same
 * open file. Records own their relations and price changes as runs, a start index and a count, in
 * two shared tables. Tests that fill either of those tables must also queue key presses, because
 * the message shown then waits for a key. The last part feeds randomly damaged files and checks
 * only that counts and runs stay inside their tables.
 */
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <random>

#include "book_fixture.h"
#include "pricebook/builders.h"
#include "pricebook/stylefile.h"
#include "ui/watching_keys.h"

namespace pricedesk::test {
namespace {

// Gives universal numbers 12 and 45 a text, so that "#12" and "#45" in a test file have something
// to refer to.
class StyleFileBase : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    // The book keeps plain pointers to these arrays, so they are static and outlive this call.
    static char twelve[] = "Power sunroof";
    static char fortyfive[] = "Cruise control";
    book.univpt[12] = twelve;
    book.univpt[45] = fortyfive;
  }
  const pchange& pc(int i) { return b().pchg[i]; }
};
class StyleFile : public StyleFileBase {};

TEST_F(StyleFile, SmallFileBothPasses) {
  load(
      "Info line A\n"
      "Info line B\n"
      "\n"
      ">HSample heading\n"
      ">s500;\n"
      "%85\n"
      ">S\n"
      "S1;15000;17000;Sedan\n"
      " rel; I; A1; B1\n"
      ">O\n"
      "A1;O;100;120;Mats\n"
      " rel; i; B1\n"
      "B1;O;0;150;Rack\n");
  EXPECT_EQ(b().stylecnt, 1);
  EXPECT_EQ(b().optcnt, 3);
  // A relation is shown as its code letter and the zero-based number of the record it points at.
  // S1 is 0, A1 is 1 and B1 is 2, so S1's line naming A1 and B1 reads "I1 I2". Both codes stand
  // later in the file than the line that names them.
  EXPECT_EQ(relations(0), "I1 I2");
  EXPECT_EQ(relations(1), "i2");
  EXPECT_EQ(relations(2), "");
  EXPECT_EQ(b().iecnt, 3);
  EXPECT_EQ(text(book.infoxrtbl[0]), "Info line A");
  EXPECT_EQ(text(book.infoxrtbl[1]), "Info line B");
  EXPECT_EQ(book.infoxrtbl[2], 0) << "the blank line is taken out at >S";
  EXPECT_STREQ(book.stringpt + 1, "Sample heading");
  EXPECT_EQ(b().headerxr, 1);
  EXPECT_EQ(b().orgshcost, 500);
  EXPECT_EQ(b().orgshlist, 500);
  // An option's ref is its record number plus one, while the relations above use the zero-based
  // number.
  EXPECT_EQ(rec(1).ref, 2);
  EXPECT_EQ(rec(1).cost, 100);
}

TEST_F(StyleFile, SectionsControlLinesCaptionsAndPriceChanges) {
  load_fixture("sections.s");
  // ">s600" has no ";" and is skipped; ">s700;" counts.
  EXPECT_EQ(b().orgshcost, 700);
  EXPECT_EQ(b().orgshlist, 700);
  EXPECT_STREQ(book.stringpt + 1, "second heading");
  EXPECT_EQ(b().percent, 85);
  ASSERT_EQ(b().stylecnt, 2);
  EXPECT_EQ(rec(0).cost, 15011);
  // The expected cost is 85 percent of the 17000 list price: 17000 * 85 / 100 = 14450.
  EXPECT_EQ(rec(1).cost, 14450);
  // The second ">O" and the late ">S" are ignored: B and C are options.
  ASSERT_EQ(b().optcnt, 6);
  EXPECT_EQ(id(2), "       ");
  EXPECT_EQ(rec(2).stat, 'C');
  EXPECT_EQ(rec(2).orgstat, 'C');
  EXPECT_EQ(rec(2).ref, 3);
  EXPECT_EQ(rec(2).aprox, ' ');
  EXPECT_EQ(text(rec(2).descriptxr), "Interior");
  EXPECT_EQ(id(3), "A      ");
  EXPECT_EQ(rec(3).ref, 4);
  EXPECT_EQ(id(4), "B      ");
  EXPECT_EQ(id(5), "C      ");
  EXPECT_EQ(rec(5).stat, 'O');
  // Orphan relation lines (information section, before the first style,
  // right after ">O") are dropped; the caption owns the line after it.
  EXPECT_EQ(relations(0), "");
  EXPECT_EQ(relations(1), "O3");
  EXPECT_EQ(relations(2), "i3");
  EXPECT_EQ(relations(3), "");
  EXPECT_EQ(b().iecnt, 2);
  ASSERT_EQ(b().pccnt, 3);
  // The three price changes form one run that starts at entry 0. A record with none still gets a
  // start, the next free entry, which is why rec(4).prxr is 3 further down.
  EXPECT_EQ(rec(3).prxr, 0);
  EXPECT_EQ(rec(3).prcnt, 3);
  EXPECT_EQ(pc(0).type, '$');
  EXPECT_EQ(pc(0).ref, 4);
  EXPECT_EQ(pc(0).ocost, 170);
  EXPECT_EQ(pc(0).olist, 200);
  EXPECT_EQ(pc(0).ref1, kNoRecord);
  EXPECT_EQ(pc(0).ref2, kNoRecord);
  EXPECT_EQ(pc(1).type, '&');
  EXPECT_EQ(pc(1).ref, 3);
  EXPECT_EQ(pc(1).ref1, 4);
  EXPECT_EQ(pc(1).ref2, kNoRecord) << "the list ends at a code not found";
  EXPECT_EQ(pc(1).ocost, 10);
  EXPECT_EQ(pc(1).olist, 20);
  EXPECT_EQ(pc(2).type, '|');
  EXPECT_EQ(pc(2).ref, 4);
  for (int i : {4, 5}) EXPECT_EQ(rec(i).prcnt, 0);
  // Two whole records, field by field.
  const option& sedan = rec(0);
  EXPECT_EQ(sedan.ref, 0);
  EXPECT_EQ(id(0), "S1     ");
  EXPECT_EQ(text(sedan.descriptxr), "Sedan");
  EXPECT_EQ(sedan.cost, 15011);
  EXPECT_EQ(sedan.list, 17000);
  EXPECT_EQ(sedan.discost, 0);
  EXPECT_EQ(sedan.dislist, 0);
  EXPECT_EQ(sedan.stat, 'E');
  EXPECT_EQ(sedan.orgstat, 'E');
  EXPECT_EQ(sedan.refline, 0);
  // The style's figure is in tenths of a percent, 15011 * 1000 / 17000 = 883, but the option's
  // below is in whole percent, 126 * 100 / 150 = 84.
  EXPECT_EQ(sedan.costper, 883);
  EXPECT_EQ(sedan.iexr, 0);
  EXPECT_EQ(sedan.iecnt, 0);
  EXPECT_EQ(sedan.prxr, 0);
  EXPECT_EQ(sedan.prcnt, 0);
  EXPECT_EQ(sedan.aprox, ' ');
  const option& mats = rec(3);
  EXPECT_EQ(mats.ref, 4);
  EXPECT_EQ(text(mats.descriptxr), "Mats");
  EXPECT_EQ(mats.cost, 126);
  EXPECT_EQ(mats.list, 150);
  EXPECT_EQ(mats.discost, 126);
  EXPECT_EQ(mats.dislist, 150);
  EXPECT_EQ(mats.stat, 'O');
  EXPECT_EQ(mats.orgstat, 'O');
  EXPECT_EQ(mats.refline, 0);
  EXPECT_EQ(mats.costper, 84);
  EXPECT_EQ(mats.iexr, 2);
  EXPECT_EQ(mats.iecnt, 0);
  EXPECT_EQ(mats.aprox, '*');
  EXPECT_EQ(rec(4).prxr, 3);
  EXPECT_EQ(b().linecnt, 0);
  // Information: "Info", the orphan line cut at ";"; the blank one taken out.
  EXPECT_EQ(text(book.infoxrtbl[0]), "Info");
  EXPECT_EQ(text(book.infoxrtbl[1]), " orphan info line starting with a space");
  EXPECT_EQ(book.infoxrtbl[2], 0);
}

// One price change line and the entry it must give. The refs are zero-based record numbers, with
// 254 where there is no record.
struct PriceChangeCase {
  const char* line;
  int count;  // price changes made
  char type;
  int ref, ref1, ref2, ocost, olist;
};

TEST_F(StyleFile, PriceChangeLines) {
  // The line sits under A, so A to D are records 0 to 3. A cost of 0 is worked out from the list
  // price, 200 * 85 / 100 = 170, and any other cost is kept as typed. An unknown code on a "$"
  // line makes no price change at all, but "&" and "|" lines still make one with 254 for the
  // missing records. Their list takes at most three codes and stops at the first one unknown,
  // empty or not closed by ";".
  const PriceChangeCase cases[] = {
      {" x; $; B; 0; 200", 1, '$', 1, 254, 254, 170, 200},
      {" x; $; B; 150; 200", 1, '$', 1, 254, 254, 150, 200},
      {" x; $; B; 20; 200", 1, '$', 1, 254, 254, 20, 200},  // a tenth of the list
      {" x; $; B; 75; 0", 1, '$', 1, 254, 254, 75, 0},
      {" x; $; NOSUCH; 0; 200", 0, 0, 0, 0, 0, 0, 0},
      {" x; $; B", 0, 0, 0, 0, 0, 0, 0},
      {" x; $; B; 0", 0, 0, 0, 0, 0, 0, 0},
      {" x; &; 10; 20; A; B; C; D;", 1, '&', 0, 1, 2, 10, 20},
      {" x; |; 10; 20; A; B;", 1, '|', 0, 1, 254, 10, 20},
      {" x; |; 10; 20; A; B", 1, '|', 0, 254, 254, 10, 20},  // B not ended by ";"
      {" x; &; 10; 20; NOSUCH; A;", 1, '&', 254, 254, 254, 10, 20},
      {" x; &; 10; 20;    A; B;", 1, '&', 254, 254, 254, 10, 20},
      {" x; &; 10; 20; A;; B;", 1, '&', 0, 254, 254, 10, 20},
      {" x; &; 10", 0, 0, 0, 0, 0, 0, 0},
      {" x; &; 0; 200", 1, '&', 254, 254, 254, 170, 200},
  };
  for (const PriceChangeCase& c : cases) {
    SCOPED_TRACE(c.line);
    load(std::string(">S\n>O\nA;O;0;10;A\n") + c.line + "\nB;O;0;10;B\nC;O;0;10;C\nD;O;0;10;D\n");
    ASSERT_EQ(b().pccnt, c.count);
    EXPECT_EQ(rec(0).prcnt, c.count);
    // With no price change made, there is no entry 0 to compare.
    if (c.count == 0) continue;
    EXPECT_EQ(pc(0).type, c.type);
    EXPECT_EQ(pc(0).ref, c.ref);
    EXPECT_EQ(pc(0).ref1, c.ref1);
    EXPECT_EQ(pc(0).ref2, c.ref2);
    EXPECT_EQ(pc(0).ocost, c.ocost);
    EXPECT_EQ(pc(0).olist, c.olist);
  }
}

// Unlike the list of a price change, a relation list steps over an unknown code and goes on; only
// an empty field ends it. In the first case NOSUCH is passed over and C is stored, but the ";;"
// after C keeps D out. The last code needs no closing ";".
TEST_F(StyleFile, RelationListsAndCodeLetters) {
  struct Case {
    const char* line;
    const char* relations;
  } cases[] = {
      {" list; i; B; NOSUCH; C;; D", "i1 i2"},
      {" list;   n; B ; C", "n1 n2"},
      {" list; U; B", ""},  // a "u" to B: B has no relations to take over
      {" list; N; B;", "N1"},
      {" list; i", ""},            // no second ";"
      {" list i; B", ""},          // no second ";" either
      {" list; X; B", ""},         // not a code letter
      {" list;       i; B", ""},   // six spaces: the letter is a space
      {" list; d; B; D", "d1 d3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    load(std::string(">S\n>O\nA;O;0;10;A\n") + c.line + "\nB;O;0;10;B\nC;O;0;10;C\nD;O;0;10;D\n");
    EXPECT_EQ(relations(0), c.relations);
  }
}

TEST_F(StyleFile, DebugReportsUnknownCodesAndWrongSections) {
  switches.debug = 1;
  load(
      ">S\nS1;0;100;Sedan\n"
      " bad; i; A\n"
      " stylish; U; A\n"
      ">O\nA;O;0;10;A\n"
      " wrong; I; A\n"
      " what; X; A\n"
      " list; i; NOSUCH; A\n");
  EXPECT_TRUE(diag_has("Following line not valid for Style data."));
  EXPECT_TRUE(diag_has("Following line not valid for Option data."));
  EXPECT_TRUE(diag_has("Can not proc following line.  Press any key to continue."));
  EXPECT_TRUE(diag_has("Opt=NOSUCH  not found.\n"));
  EXPECT_TRUE(diag_has(" what; X; A"));
  // The four relations are S1's own "i", the "i" copied to it from A, and A's "I" and "i".
  EXPECT_TRUE(diag_has("optcnt=2/254  iecnt=4/1000  pccnt=0/130"));
  // Reported, then stored all the same; the style's "U" follows A and
  // takes over its "i" (not its "I").
  EXPECT_EQ(relations(0), "i1 i1");
  EXPECT_EQ(relations(1), "I1 i1");
}

TEST_F(StyleFile, UniversalReferences) {
  load_fixture("chain.s");
  // S1 0, A 1, B 2, C 3, D 4, X 5, Y 6, Z 7
  EXPECT_EQ(relations(1), "i5 e6") << "A takes B's i and e, not its N";
  EXPECT_EQ(relations(2), "i5 e6 N7");
  // C follows D, whose "u" back to C copies what C holds so far; D's own
  // "u", already followed, stays as a "U" on which no rule acts.
  EXPECT_EQ(relations(3), "i5 e6 i5 e6");
  EXPECT_EQ(relations(4), "e6 U3");
  // 2 for A, 3 for B, 4 for C and 2 for D make the 11, so no other record holds any.
  EXPECT_EQ(b().iecnt, 11);
  // Following a reference changes the length of a run in the middle of the table. The runs after
  // it must move along, so that each still starts where the one before ends.
  for (int i = 1; i < b().optcnt; ++i)
    EXPECT_EQ(rec(i).iexr, rec(i - 1).iexr + rec(i - 1).iecnt) << i;
}

TEST_F(StyleFile, ReferenceToItselfEnds) {
  load(">S\n>O\nA;O;0;10;A\n r; i; B\n r; u; A\n r; u; A\nB;O;0;10;B\n");
  // Each "u" is replaced by a copy of the relations A holds at that moment, so the single "i1"
  // becomes two and then four. The copying ends because the references themselves are not copied.
  EXPECT_EQ(relations(0), "i1 i1 i1 i1");
}

TEST_F(StyleFile, ListEndAndRefusedOptionFixtures) {
  load_fixture("listend.s");
  EXPECT_EQ(relations(1), "i2 i3");
  load_fixture("fewfields.s");
  EXPECT_EQ(b().optcnt, 3);
  EXPECT_EQ(id(2), "B      ");
  EXPECT_EQ(relations(1), "i2") << "the refused line's relation stays with A";
}

TEST_F(StyleFile, RefusedStyleLineTakesNoRelations) {
  load(">S\nS1;0;100;One\nS2;0;100\n r; O; A\n>O\nA;O;0;10;A\n");
  EXPECT_EQ(b().stylecnt, 1);
  // S2's line has too few fields and makes no record, so the relation line under it goes to S1,
  // the last record accepted. A is then record 1.
  EXPECT_EQ(relations(0), "O1");
}

TEST_F(StyleFile, InformationLineForms) {
  load_fixture("infolines.s");
  const char* shown[] = {
      "Plain text line",
      nullptr,  // universal 45
      "Before Power sunroof after",
      "    Power sunroof lead",
      "Last shown",
      "0123456789012345678901234567890123456789012345678901234567890123456789012345",
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    if (shown[i]) {
      // An entry below 256 is a universal number and one from 256 up is a place in the text area,
      // so one table can hold both kinds.
      EXPECT_GE(book.infoxrtbl[i], 256);
      EXPECT_EQ(text(book.infoxrtbl[i]), shown[i]);
    }
  }
  EXPECT_EQ(book.infoxrtbl[1], 45);
  EXPECT_EQ(book.infoxrtbl[6], 0);
  // The second pass starts at the last information line (the blank one).
  std::string content = read_file("FIXTURE");
  // Adding one steps over the newline that ends the line before, to the start of the blank line
  // itself.
  EXPECT_EQ(book.stylefpt, static_cast<int32_t>(content.find("\n\n>HInfo") + 1));
}

TEST_F(StyleFile, InformationUniversalNumbersOutOfRangeStayText) {
  switches.debug = 1;
  // 65581 and 65548 are 45 and 12 plus 65536, the last 12 plus 2^64: too
  // large, not 45 and 12.
  load("#0\n#255\n#254\nx #300 longer text\n#12\n#65581\nx #65548 longer text\n"
       "x #18446744073709551628 text\n\n>S\n");
  EXPECT_EQ(text(book.infoxrtbl[0]), "#0");
  EXPECT_EQ(text(book.infoxrtbl[1]), "#255");
  // 254 is the highest number taken as a universal; 0 and 255 stay text.
  EXPECT_EQ(book.infoxrtbl[2], 254);
  EXPECT_EQ(text(book.infoxrtbl[3]), "x #300 longer text");
  EXPECT_EQ(book.infoxrtbl[4], 12);
  EXPECT_EQ(text(book.infoxrtbl[5]), "#65581");
  EXPECT_EQ(text(book.infoxrtbl[6]), "x #65548 longer text");
  EXPECT_EQ(text(book.infoxrtbl[7]), "x #18446744073709551628 text");
  EXPECT_EQ(book.infoxrtbl[8], 0);
  EXPECT_TRUE(diag_has("invalid option number.  Hit any key to continue."));
}

TEST_F(StyleFile, SecondPassStartsAtTheOnlyInformationLineOrAtTheStart) {
  load("Only\n>S\nS1;0;1;x\n");
  EXPECT_EQ(book.stylefpt, 0);
  // The last information line is taken out again at ">S", so a single one leaves the table empty.
  EXPECT_EQ(book.infoxrtbl[0], 0);
  load("* comment\nA\n* c2\nB\n>S\n");
  // "* comment" and its newline take 10 bytes and "A" with its newline 2, which gives 12.
  EXPECT_EQ(book.stylefpt, 12) << "right after A: the comment before B";
}

// The second pass starts at the last information line and so meets "%5 off" again. Read there as a
// control line, it would make the cost 10 instead of 170.
TEST_F(StyleFile, PercentInTheLastInformationLineChangesNothing) {
  load("Info\n%5 off\n>S\n>O\nA;O;0;100;A\n r; $; A; 0; 200\n");
  EXPECT_EQ(b().percent, 85);
  EXPECT_EQ(pc(0).ocost, 170);
}

TEST_F(StyleFile, HeadingAndModelFiguresKeptFromTheModelBefore) {
  load(">HFirst model\n>s400;\n%80\n>S\nS1;0;1000;x\n");
  // This file has no heading, ">s" or "%" line, so what the first load set stays in force: a cost
  // of 0 becomes 80 percent of 1000.
  load(">S\nS1;0;1000;x\n");
  EXPECT_STREQ(book.stringpt + 1, "First model");
  EXPECT_EQ(b().headerxr, 1);
  EXPECT_EQ(b().orgshcost, 400);
  EXPECT_EQ(b().percent, 80);
  EXPECT_EQ(rec(0).cost, 800);
  load(">HA much shorter\n>S\n");
  EXPECT_STREQ(book.stringpt + 1, "A much shorter");
  std::string long_heading(90, 'h');
  load(">H" + long_heading + "\n>S\n");
  EXPECT_EQ(std::string(book.stringpt + 1), long_heading.substr(0, 77));
  // The 77 characters kept fill positions 1 to 77 and their ending zero is at 78, so nothing may
  // have been written here.
  EXPECT_EQ(book.stringpt[79], 0);
}

TEST_F(StyleFile, LongLineIsReadInTwoPieces) {
  std::string first = "A;O;0;100;" + std::string(89, 'x');  // 99 characters
  // The first piece ends after 99 characters. What is left begins with a space, which makes it a
  // relation line for A, record 0. The description keeps 39 of its 89 characters.
  load(">S\n>O\n" + first + " r; i; A\n");
  ASSERT_EQ(b().optcnt, 1);
  EXPECT_EQ(relations(0), "i0") << "the rest of the line is a relation line of its own";
  EXPECT_EQ(text(rec(0).descriptxr), std::string(39, 'x'));
}

TEST_F(StyleFile, CaptionOnlyInOptionSection) {
  load(">S\n>cStyle caption;x\nS1;0;1;x\n>O\n>c;Seats\nA;O;0;1;A\n>Cno semicolon\nB;O;0;1;B\n");
  // The records are S1, the caption "Seats", A, the caption without text, and B. The caption line
  // under ">S" makes none.
  ASSERT_EQ(b().optcnt, 5);
  EXPECT_EQ(b().stylecnt, 1);
  EXPECT_EQ(text(rec(1).descriptxr), "Seats");
  EXPECT_EQ(rec(1).ref, 2);
  EXPECT_EQ(rec(2).ref, 3);
  EXPECT_EQ(rec(3).stat, 'C');
  EXPECT_EQ(text(rec(3).descriptxr), "");
}

TEST_F(StyleFile, ScrambledCrlfAndCtrlZFixtures) {
  load_fixture("scrambled.s");
  ASSERT_EQ(b().optcnt, 2);
  EXPECT_EQ(id(0), "SC1    ");
  EXPECT_EQ(text(rec(0).descriptxr), "Scrambled sedan");
  EXPECT_EQ(rec(0).cost, 15011);
  EXPECT_EQ(relations(0), "I1");

  load_fixture("crlf.s");
  // A carriage return left at the end of the heading would make this comparison fail.
  EXPECT_STREQ(book.stringpt + 1, "Crlf heading");
  EXPECT_EQ(b().orgshcost, 450);
  ASSERT_EQ(b().optcnt, 2);
  EXPECT_EQ(text(rec(1).descriptxr), "Mats");
  EXPECT_EQ(relations(1), "i1");
  EXPECT_EQ(text(book.infoxrtbl[0]), "Info");

  load_fixture("ctrlz.s");
  EXPECT_EQ(b().optcnt, 2);
}

TEST_F(StyleFile, EndMarkerEndsTheData) {
  // Other lines that begin with "*" are comments, but this one stops the reading, so neither B nor
  // the relation after it is seen.
  load(">S\n>O\nA;O;0;1;A\n*eof\nB;O;0;1;B\n r; i; A\n");
  EXPECT_EQ(b().optcnt, 1);
  EXPECT_EQ(b().iecnt, 0);
}

TEST_F(StyleFile, BadInputLoadsAsFarAsItCan) {
  // The length is passed because the text holds a zero byte, where a plain character pointer would
  // end.
  std::string nul("A;O;0;1;Nul\0here\n", 18);
  load(">S\n>O\n" + nul + std::string("\0B;O;0;1;B\n", 11) + "C;O;0;1;C\n" +
       std::string(300, ';') + "\n" + std::string(250, 'Z') + "\n");
  // The description stops at the zero byte. The line that begins with one makes no record, so C
  // comes straight after A.
  EXPECT_EQ(text(rec(0).descriptxr), "Nul");
  EXPECT_EQ(id(1), "C      ");
  EXPECT_LE(b().optcnt, kMaxRecords);
  load("");
  EXPECT_EQ(b().optcnt, 0);
  EXPECT_EQ(book.infoxrtbl[0], 0);
}

TEST_F(StyleFile, OnlyStylesStillCountAsRecordsInUse) {
  load(">S\nS1;0;1;x\n r; O; S2\nS2;0;1;y\n");
  EXPECT_EQ(b().stylecnt, 2);
  // optcnt counts every record in use, styles included, and not the options alone.
  EXPECT_EQ(b().optcnt, 2);
  EXPECT_EQ(relations(0), "O1");
}

TEST_F(StyleFile, LoadReportOnlyWithMeminfoOrDebug) {
  load(">S\nS1;0;1;x\n>O\nA;O;0;1;Mats\n r; i; A\n");
  EXPECT_TRUE(diags().empty());
  switches.meminfo = 1;
  load(">S\nS1;0;1;x\n>O\nA;O;0;1;Mats\n r; i; A\n");
  ASSERT_EQ(diags().size(), 1u);
  // The text figure starts from 256: "x" and its ending zero take 2 bytes and "Mats" takes 5,
  // which makes 263.
  EXPECT_EQ(diags()[0].first, "optcnt=2/254  iecnt=1/1000  pccnt=0/130  text=263/6000");
  EXPECT_EQ(diags()[0].second, "");
}

// ------------------------------------------------------------- capacities

std::string options(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "O" + std::to_string(i) + ";O;0;10;Opt\n";
  return s;
}

std::string relation_lines(int count, const char* target) {
  std::string s;
  while (count > 0) {
    std::string line = " r; i";
    // Twenty one-letter targets make a line of 5 + 20 * 3 = 65 characters, short of the 99 at
    // which a line is read in two pieces. With longer targets, keep the count low enough to stay
    // under that.
    for (int k = 0; k < 20 && count > 0; ++k, --count) line += std::string("; ") + target;
    s += line + "\n";
  }
  return s;
}

TEST_F(StyleFile, RelationTableFullAtTheThousandth) {
  WatchingKeys watch;
  watch.push(13);
  watch.push(13);
  keyboard_set_source(&watch);
  load(">S\n>O\nA;O;0;1;A\n" + relation_lines(1001, "A"));
  // The fixture's own keys go back in place before the checks, because a failed ASSERT leaves the
  // test at once and would destroy watch while it is still the keyboard source.
  keyboard_set_source(&keys_);
  ASSERT_EQ(watch.snapshots.size(), 2u) << "message at the 1000th and at the dropped 1001st";
  for (const Snapshot& shot : watch.snapshots)
    EXPECT_EQ(shot.text(23, 3, 44), "Prog/data error.  Over max ie or pc entries.");
  // The message at the 1000th relation is only a warning: that one is stored, and the 1001st is
  // the first to be dropped.
  EXPECT_EQ(b().iecnt, kMaxRelations);
  EXPECT_EQ(rec(0).iecnt, kMaxRelations);
}

TEST_F(StyleFile, PriceChangeTableFullAt130) {
  std::string lines;
  for (int i = 0; i < 131; ++i) lines += " p; $; A; 1; 2\n";
  keys({13, 13, 13});
  load(">S\n>O\nA;O;0;1;A\n" + lines + "B;O;0;1;B\n p; $; A; 1; 2\n");
  EXPECT_EQ(keys_left(), 0u) << "at the 130th, and for each of the two dropped";
  EXPECT_EQ(b().pccnt, kMaxPriceChanges);
  EXPECT_EQ(rec(1).prcnt, 0);
  // B's run is empty and starts at the end of the full table, so start plus count still does not
  // pass the number of entries.
  EXPECT_EQ(rec(1).prxr, kMaxPriceChanges);
}

TEST_F(StyleFile, UniversalReferencesCannotOutgrowTheRelationTable) {
  switches.debug = 1;
  // A would take B's 600 relations twice, and with B's own 600 that makes 1800. The table holds
  // 1000, so 800 are refused. A comes first and fills the table, which leaves B with none.
  load(">S\n>O\nA;O;0;1;A\n r; u; B\n r; u; B\nB;O;0;1;B\n" + relation_lines(600, "A"));
  EXPECT_EQ(rec(0).iecnt, kMaxRelations);
  EXPECT_EQ(rec(1).iexr, kMaxRelations);
  EXPECT_EQ(rec(1).iecnt, 0);
  EXPECT_EQ(b().iecnt, kMaxRelations);
  EXPECT_EQ(book.ie_refused, 800);
  EXPECT_TRUE(diag_has("Relation table full (1000): 800 relations left out."));
}

TEST_F(StyleFile, RecordTableFullRefusesTheRestAndTheirRelations) {
  switches.debug = 1;
  // Here the relation line after the refused LATE is dropped, whereas one after a line with too
  // few fields goes to the record before it. Otherwise O199, the last record to fit, would gain
  // "i1".
  load(">S\n>O\n" + options(200) + " r; i; O0\nLATE;O;0;1;Late\n r; i; O1\n>c;Late caption\n");
  EXPECT_EQ(b().optcnt, kMaxRecords);
  EXPECT_EQ(relations(199), "i0");
  EXPECT_EQ(b().iecnt, 1) << "the refused option's relation belongs to no record";
  EXPECT_TRUE(diag_has("Record table full (200)"));
}

TEST_F(StyleFile, InformationTableKeepsItsEndingZero) {
  std::string info;
  for (int i = 0; i < 130; ++i) info += "line " + std::to_string(i) + "\n";
  load(info + ">S\n");
  EXPECT_EQ(text(book.infoxrtbl[117]), "line 117");
  EXPECT_EQ(book.infoxrtbl[118], 0) << "119 stored, the last taken out at >S";
  EXPECT_EQ(book.infoxrtbl[119], 0);
}

TEST_F(StyleFile, TextAreaFullGivesEmptyTexts) {
  std::string lines;
  // 200 descriptions of 39 characters, each with an ending zero, need 8000 bytes, and the load
  // report gives the area as 6000. The later records are kept but share the empty text.
  for (int i = 0; i < 200; ++i) lines += "O" + std::to_string(i) + ";O;0;1;" + std::string(39, 'd') + "\n";
  load(">S\n>O\n" + lines);
  EXPECT_EQ(b().optcnt, 200);
  EXPECT_LE(book.stringxr, kTextAreaSize);
  EXPECT_EQ(rec(199).descriptxr, kEmptyText);
  EXPECT_EQ(text(rec(199).descriptxr), "");
  EXPECT_EQ(text(rec(0).descriptxr), std::string(39, 'd'));
}

TEST_F(StyleFile, DataAtAPositionBeyondTheEndOfTheFile) {
  write_file("MAKE", ">S\nS1;0;1;x\n");
  DosFile* fp = dos_open("MAKE", "r");
  // The position lies far beyond this short file. Both this and the negative one below must read
  // as no data, not as the start of the file.
  pass1(book, fp, {5000});
  pass2(book, fp);
  dos_close(fp);
  EXPECT_EQ(b().optcnt, 0);
  fp = dos_open("MAKE", "r");
  pass1(book, fp, {-3});
  pass2(book, fp);
  dos_close(fp);
  EXPECT_EQ(b().optcnt, 0);
}

// Not a pass/fail measure of speed: it shows the figure, with a bound far
// above it to catch a pass that has gone quadratic or worse.
TEST_F(StyleFile, FullCapacityLoadTime) {
  std::string body = ">HFull\n%85\n>S\n";
  for (int i = 0; i < 10; ++i) body += "S" + std::to_string(i) + ";15000;17000;Style\n r; O; O20\n";
  body += ">O\n";
  int pcs = 0;
  for (int i = 10; i < 200; ++i) {
    body += "O" + std::to_string(i) + ";O;127;150;Option description\n";
    // The counts are chosen to meet the limits exactly: 10 relations from the styles, 40 * 6 = 240
    // and 150 * 5 = 750 from the options make 1000. One more would bring another message and need
    // another key.
    body += relation_lines(i < 50 ? 6 : 5, "O150");
    if (pcs < 130) {
      body += " p; $; O12; 0; 200\n";
      ++pcs;
    }
  }
  write_file("FULL", body);
  keys({13, 13});  // the 1000th relation and the 130th price change
  DosFile* fp = dos_open("FULL", "r");
  // Only the two passes are timed; writing, opening and closing the file stay outside.
  auto start = std::chrono::steady_clock::now();
  pass1(book, fp, {});
  pass2(book, fp);
  auto took = std::chrono::steady_clock::now() - start;
  dos_close(fp);
  EXPECT_EQ(b().optcnt, 200);
  EXPECT_EQ(b().iecnt, kMaxRelations);
  EXPECT_EQ(b().pccnt, kMaxPriceChanges);
  EXPECT_EQ(keys_left(), 0u);
  double us = std::chrono::duration<double, std::micro>(took).count();
  std::cout << "[ timing ] full-capacity style file, both passes: " << us << " us\n";
  EXPECT_LT(us, 50000.0);
}

}  // namespace
}  // namespace pricedesk::test

namespace pricedesk::test {
namespace {

// Whatever a file holds, every count stays within its table and every run
// a record points at lies inside the table it points into.
void expect_book_within_bounds(const bigbuf& b) {
  // The count is checked first because the loop below uses it to index the record table. A failed
  // ASSERT returns from this function only, so the caller goes on with its next run.
  ASSERT_GE(b.optcnt, 0);
  ASSERT_LE(b.optcnt, kMaxRecords);
  ASSERT_LE(b.stylecnt, b.optcnt);
  ASSERT_LE(b.iecnt, kMaxRelations);
  ASSERT_LE(b.pccnt, kMaxPriceChanges);
  ASSERT_LE(book.stringxr, kTextAreaSize);
  for (int i = 0; i < b.optcnt; ++i) {
    const option& r = b.options[i];
    ASSERT_GE(r.iexr, 0);
    ASSERT_LE(r.iexr + r.iecnt, b.iecnt) << i;
    ASSERT_GE(r.prxr, 0);
    ASSERT_LE(r.prxr + r.prcnt, b.pccnt) << i;
    ASSERT_TRUE(r.descriptxr < kTextAreaSize) << i;
  }
  // Relations hold record numbers, so each must name a record in use and not just a slot in the
  // table.
  for (int k = 0; k < b.iecnt; ++k) ASSERT_LT(b.ie[k].ref, b.optcnt);
  bool ended = false;
  // Readers find the end of the information entries by their zero, so one must lie within the
  // table.
  for (int k = 0; k < kInfoTableSize && !ended; ++k) ended = book.infoxrtbl[k] == 0;
  ASSERT_TRUE(ended);
}

class Hostile : public StyleFileBase {};

TEST_F(Hostile, RandomLinesKeepEveryTableInBounds) {
  // Lines of every kind, then damaged: cut short, a piece put in, a byte
  // changed; codes drawn from a few so that relations find their targets.
  static const char* kinds[] = {
      ">S", ">O", ">c;Caption", ">HHeading", ">s500;", "%85", "Info #012 text", "#045",
      "S1;15000;17000;Style", "C1;0;17000;Style", "A;O;127;150;Option", "B;p;0;150;#012",
      "C;I;0;0; #012 more", "#012;O;", "#300;O;1;2;", " r; i; A; B; C", " r; u; B", " r; U; A",
      " r; e; C;; A", " r; N; B", " r; $; A; 0; 200", " r; &; 10; 20; A; B; C; A;",
      " r; |; 10; 20; NOSUCH; A;", " r; X; A", ""};
  static const char* pieces[] = {";", ";;", "#", "#0", "#255", "-99999", "70000", "\f", " ", "u"};
  // The seed is fixed, so a run number reported by a failure can be repeated.
  std::mt19937 gen(1993);
  // Files that overfill the relation or price change table bring up messages that wait for a key,
  // so a large stock of Enter keys is queued beforehand.
  for (int i = 0; i < 20000; ++i) keys({13});
  for (int run = 0; run < 150; ++run) {
    SCOPED_TRACE(run);
    std::string file;
    int lines = static_cast<int>(gen() % 600);
    for (int l = 0; l < lines; ++l) {
      std::string line = kinds[gen() % std::size(kinds)];
      switch (gen() % 6) {
        // The extra one allows a cut at every point, from nothing left to the whole line, and
        // keeps the divisor above zero for an empty line.
        case 0: line = line.substr(0, gen() % (line.size() + 1)); break;
        case 1: line.insert(gen() % (line.size() + 1), pieces[gen() % std::size(pieces)]); break;
        case 2:
          // An empty line has no byte to change, and its size of 0 cannot be a divisor.
          if (!line.empty()) line[gen() % line.size()] = static_cast<char>(gen() % 256);
          break;
        // Up to 149 added characters push some lines past the point where they are read in two
        // pieces.
        case 3: line += std::string(gen() % 150, 'x'); break;
        // Values 4 and 5 leave the line whole, so about a third stay well formed and the tables do
        // fill.
        default: break;
      }
      file += line + '\n';
    }
    load(file);
    expect_book_within_bounds(b());
  }
}

}  // namespace
}  // namespace pricedesk::test
