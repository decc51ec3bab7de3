// The monthly payment table: its factors, its figures, its screen and its
// printout.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "loan/loantable.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/watching_keys.h"

namespace pricedesk {
namespace {

using namespace test;

// Expected factors are rebuilt from the annuity formula instead of copied, with row r holding r
// percent and column t holding 12 * (t + 1) months. Equality can be exact because both sides are
// floats made from a six-decimal value.
TEST(InttblTest, EveryFactorFollowsTheFormulaRoundedUpAtTheSixthDecimal) {
  for (int t = 0; t < 6; ++t) {
    int n = 12 * (t + 1);
    // Row 0 needs its own case: with i at 0 the formula's divisor 1 - 1 is zero. The factor is
    // then 1/n, rounded to nearest and not up, so 12 months gives 0.083333.
    EXPECT_EQ(inttbl[0][t], static_cast<float>(std::round(1e6 / n) / 1e6)) << "0% " << n;
    for (int r = 1; r <= 16; ++r) {
      double i = r / 1200.0;
      double exact = i / (1 - std::pow(1 + i, -n));
      double up = std::ceil(exact * 1e6) / 1e6;
      EXPECT_EQ(inttbl[r][t], static_cast<float>(up)) << r << "% " << n;
      // These two bounds check the expected value itself: ceil must land at or above the exact
      // factor and less than one unit of the sixth decimal away.
      EXPECT_GE(up, exact);
      EXPECT_LT(up - exact, 1e-6);
    }
  }
  // One literal keeps the loop from being the only authority: 1% over 12 months is about
  // 0.0837854, which goes up to 0.083786.
  EXPECT_EQ(inttbl[1][0], 0.083786f);
}

std::string cell(const char* format, double v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Rate is the percentage and term the column index, so 5 means 72 months. 20000 at 6% is 20000 *
// 0.016573 = 331.46, expected as 332, while the interest 331.46 * 72 - 20000 = 3865 comes from the
// payment before it is raised to a whole dollar. 40000 does not fit a signed 16-bit integer, and a
// loan of 0 must give zeros.
TEST(LoanFiguresTest, WorkedFigures) {
  struct Case { uint16_t loan; int rate, term; const char *payment, *interest; };
  for (Case c : {Case{20000, 6, 5, " 332", " 3865"}, {20000, 5, 5, " 323", " 3191"},
                 {20000, 7, 5, " 341", " 4552"}, {20, 6, 5, "   1", "    4"},
                 {0, 3, 0, "   0", "    0"}, {40000, 14, 0, "3592", " 3098"}}) {
    EXPECT_EQ(cell("%4.0f", monthly_payment(c.loan, c.rate, c.term)), c.payment)
        << c.loan << " at " << c.rate << "%";
    EXPECT_EQ(cell("%5.0f", total_interest(c.loan, c.rate, c.term)), c.interest)
        << c.loan << " at " << c.rate << "%";
  }
}

// Starting at 4 and looking back one compares each neighbouring pair from 3% to 14%, the columns
// of the table. The loan must be large for a strict rise: at 20 dollars over 72 months every
// whole-dollar payment would be 1.
TEST(LoanFiguresTest, PaymentsRiseWithTheRateAlongEveryRow) {
  for (int t = 0; t < 6; ++t)
    for (int r = 4; r <= 14; ++r)
      EXPECT_GT(monthly_payment(20000, r, t), monthly_payment(20000, r - 1, t)) << r << " " << t;
}

// Runs getintdata on a screen filled with recognisable text and keeps a snapshot from before the
// call. The watching key source records one screen for each key read, as it stood before that key
// took effect, so tests index the snapshots by counting keys back from the end.
class LoanScreenTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    keyboard_set_source(&watch);
    // Distinct values let the attribute checks tell the colours apart: table figures are expected
    // in 0x13, and the heading, frame and bottom prompt in 0x31, the same two halves swapped.
    colours.dataatr = 0x13;
    colours.msgatr = 0x4A;
    // Something of the caller's on every row.
    for (unsigned r = 0; r < 25; ++r) {
      // Each row gets its own attribute, 0x20 to 0x38, so a row restored in the wrong place or
      // colour differs from the snapshot.
      disp_setattr(static_cast<int>(0x20 + r));
      disp_move(r, 0);
      disp_printf("caller row %02d", r);
    }
    disp_setattr(0x07);
    disp_hidecursor();  // as the program keeps it outside line input
    // Must come last, after the rows are filled and the attribute and cursor are set, since the
    // tests compare the screen after the call with this state.
    before = take_snapshot();
  }
  // All keys have to be queued before the call, because getintdata returns only when the dialogue
  // is over. The amount is ended by Enter; the keys in then answer whatever follows it.
  void run(const char* amount, std::initializer_list<int> then) {
    watch.push_text(amount);
    watch.push('\r');
    for (int k : then) watch.push(k);
    getintdata();
  }
  WatchingKeys watch;
  Snapshot before;
};

TEST_F(LoanScreenTest, TableOnTheScreen) {
  run("20000", {'x'});
  // The last snapshot belongs to the wait for 'x', when the table is complete and still on the
  // screen.
  const Snapshot& s = watch.snapshots.back();
  EXPECT_EQ(s.text(8, 27, 26), "DETERMINE MONTHLY PAYMENTS");
  EXPECT_EQ(s.attr(8, 27), 0x31);
  // Line-drawing codes lie above 127, so the cast is needed where char is signed; 201 is the top
  // left corner of a double-line box.
  EXPECT_EQ(static_cast<unsigned char>(s.rows[8][0]), 201);
  EXPECT_EQ(s.attr(8, 0), 0x31);
  EXPECT_EQ(s.text(9, 20, 37), "Enter Loan Amount (no commas):  20000");
  EXPECT_EQ(s.attr(9, 20), 0x13);
  EXPECT_EQ(s.text(10, 1, 78),
            " mo     3%    4%    5%    6%    7%    8%    9%   10%   11%   12%   13%   14%  ");
  // Six terms put the payments on rows 11 to 16 and the interest on rows 18 to 23, so both
  // 72-month lines are the last of their block.
  EXPECT_EQ(s.text(16, 1, 78),
            " 72    304   313   323   332   341   351   361   371   381   392   402   413  ");
  EXPECT_EQ(s.text(17, 30, 23), " Total Interst on Loan.");
  EXPECT_EQ(s.text(18, 1, 78),
            " 12     327   436   546   656   766   877   988  1100  1212  1324  1436  1549 ");
  EXPECT_EQ(s.text(23, 1, 78),
            " 72    1879  2530  3191  3865  4552  5249  5957  6677  7410  8153  8908  9673 ");
  EXPECT_EQ(s.text(24, 25, 37), "F8=print    Any other key to continue");
  EXPECT_EQ(s.attr(24, 25), 0x31);
  EXPECT_EQ(s.attr(15, 40), 0x13);
  // By now getintdata has returned, so this compares the live screen, not a recorded one, with the
  // caller's text and colours.
  EXPECT_EQ(take_snapshot().rows, before.rows);
  EXPECT_EQ(take_snapshot().attrs, before.attrs);
  EXPECT_EQ(screen_state().hidden, 1);
  EXPECT_EQ(printed(), "");
}

TEST_F(LoanScreenTest, HintIsBlankedAfterTheAmount) {
  // A refused amount is used on purpose: an accepted one would put the table heading on row 10 and
  // cover the place where the hint stood.
  run("65000", {'k', 'x'});
  const Snapshot& prompt = watch.snapshots.back();
  EXPECT_EQ(prompt.text(10, 25, 28), std::string(28, ' '));
  const Snapshot& typing = watch.at(0);
  EXPECT_EQ(typing.text(10, 25, 26), "Adj for TT&L, rebate, etc.");
}

TEST_F(LoanScreenTest, AmountsFromTheLimitUpAreRefused) {
  for (const char* amount : {"65000", "65001", "99999999999999999999"}) {
    watch.snapshots.clear();
    run(amount, {'k', key::F8});
    // One snapshot per character, one for Enter and two for 'k' and F8: "65000" makes 8. It is an
    // ASSERT because the next lines index back from the end. The twenty nines exceed 64 bits and
    // must still be refused.
    ASSERT_EQ(watch.snapshots.size(), 2u + std::strlen(amount) + 1) << amount;
    const Snapshot& msg = watch.snapshots[watch.snapshots.size() - 2];
    EXPECT_EQ(msg.text(23, 3, 38), "Loan amount must be less than $65,000.") << amount;
    EXPECT_EQ(msg.text(24, 3, 24), "Hit any key to continue.");
    const Snapshot& prompt = watch.snapshots.back();
    EXPECT_EQ(prompt.text(11, 1, 78), std::string(78, ' ')) << amount;
    EXPECT_EQ(prompt.text(24, 25, 37), "F8=print    Any other key to continue");
    EXPECT_EQ(printed(), "") << "F8 with no table prints nothing";
  }
}

TEST_F(LoanScreenTest, LongInputStaysInsideTheFrame) {
  const std::string typed(40, '9');
  run(typed.c_str(), {'k', 'x'});
  const Snapshot& msg = watch.snapshots[watch.snapshots.size() - 2];
  // The entry starts at column 52 and the frame stands at 79, leaving 27 columns; the other 13
  // nines must neither overwrite the edge nor run on into row 10.
  EXPECT_EQ(msg.text(9, 52, 27), std::string(27, '9'));
  EXPECT_EQ(static_cast<unsigned char>(msg.rows[9][79]), 186) << "the frame's right edge";
  EXPECT_EQ(static_cast<unsigned char>(msg.rows[10][0]), 186) << "the frame's left edge below";
  EXPECT_EQ(msg.text(23, 3, 38), "Loan amount must be less than $65,000.");
}

TEST_F(LoanScreenTest, AmountJustBelowTheLimitIsTaken) {
  run("64999", {'x'});
  // 64999 * 0.084694 is about 5505.03, shown as 5506.
  EXPECT_EQ(watch.snapshots.back().text(11, 2, 9), "12   5506");
}

// A refused negative amount, or an Enter with nothing typed, asks for the
// amount again: what is typed next is the amount, not a key that leaves.
TEST_F(LoanScreenTest, NegativeOrNoAmountIsAskedForAgain) {
  struct Case { const char* first; std::initializer_list<int> dismiss; const char* message; };
  for (const Case& c : {Case{"-100", {'k'}, "Loan amount must not be negative."},
                        Case{"", {}, nullptr}, Case{"   ", {}, nullptr}}) {
    watch.snapshots.clear();
    watch.push_text(c.first);
    watch.push('\r');
    for (int k : c.dismiss) watch.push(k);
    // The first attempt is already queued, so this single call has to consume both attempts; the
    // remaining count of zero below proves it.
    run("100", {'x'});
    EXPECT_EQ(watch.remaining(), 0u) << c.first;
    if (c.message) {
      // The second attempt reads five keys, '1', '0', '0', Enter and 'x', so the sixth snapshot
      // from the end is the wait for the key that dismisses the message.
      size_t box = watch.snapshots.size() - 6;  // before "100", Enter and 'x'
      EXPECT_EQ(watch.at(box).text(23, 3, 33), c.message);
    }
    // Fifth from the end is the wait for the first '1': the field must be blank again, the hint
    // back, and row 11 still empty.
    const Snapshot& asked = watch.snapshots[watch.snapshots.size() - 5];
    EXPECT_EQ(asked.text(9, 20, 33), "Enter Loan Amount (no commas):   ") << c.first;
    EXPECT_EQ(asked.text(10, 25, 26), "Adj for TT&L, rebate, etc.") << c.first;
    EXPECT_EQ(asked.text(11, 1, 78), std::string(78, ' ')) << "no table of zeros: " << c.first;
    const Snapshot& table = watch.snapshots.back();
    EXPECT_EQ(table.text(9, 52, 3), "100") << c.first;
    EXPECT_EQ(table.text(11, 2, 9), "12      9") << c.first;
    EXPECT_EQ(take_snapshot().rows, before.rows);
  }
}

TEST_F(LoanScreenTest, EscAtThePromptLeavesWithNothingPrinted) {
  watch.push_text("123");
  watch.push(key::Esc);
  getintdata();
  EXPECT_EQ(watch.remaining(), 0u);
  EXPECT_EQ(take_snapshot().rows, before.rows);
  EXPECT_EQ(take_snapshot().attrs, before.attrs);
  EXPECT_EQ(screen_state().hidden, 1);
  EXPECT_EQ(printed(), "");
}

// Only the 20 before the comma counts, so the 6% column at 72 months shows 0.33 raised to 1 and
// interest of 3.87 as 4.
TEST_F(LoanScreenTest, ReadingStopsAtTheComma) {
  run("20,000", {'x'});
  EXPECT_EQ(watch.snapshots.back().text(16, 25, 4), "   1");
  EXPECT_EQ(watch.snapshots.back().text(23, 25, 5), "    4");
}

// Unlike an empty entry, which is asked for again, letters are accepted as the amount 0 and lead
// to a table of zeros.
TEST_F(LoanScreenTest, TextGivesTheAmountZero) {
  run("abc", {'x'});
  const Snapshot& s = watch.snapshots.back();
  EXPECT_EQ(s.text(11, 7, 4), "   0");
  EXPECT_EQ(s.text(23, 73, 5), "    0");
}

// F8 is the last key queued, so printing must also end the dialogue. Trailing blanks count:
// payment lines end with one before the line break, heading and interest lines do not.
TEST_F(LoanScreenTest, PrintoutByteForByte) {
  run("20000", {key::F8});
  EXPECT_EQ(printed(),
            "\r\n\r\n            MONTHLY PAYMENT TABLE for $20000 Loan \r\n\r\n"
            "  mo     3%    4%    5%    6%    7%    8%    9%   10%   11%   12%   13%   14%\r\n"
            "  12   1694  1704  1713  1722  1731  1740  1750  1759  1768  1777  1787  1796 \r\n"
            "  24    860   869   878   887   896   905   914   923   933   942   951   961 \r\n"
            "  36    582   591   600   609   618   627   637   646   655   665   674   684 \r\n"
            "  48    443   452   461   470   479   489   498   508   517   527   537   547 \r\n"
            "  60    360   369   378   387   397   406   416   425   435   445   456   466 \r\n"
            "  72    304   313   323   332   341   351   361   371   381   392   402   413 \r\n"
            "\r\n           Total Interst on Loan.\r\n"
            "  12     327   436   546   656   766   877   988  1100  1212  1324  1436  1549\r\n"
            "  24     631   844  1059  1274  1491  1709  1929  2150  2372  2596  2820  3046\r\n"
            "  36     939  1257  1579  1904  2232  2563  2896  3233  3572  3915  4260  4608\r\n"
            "  48    1250  1677  2109  2547  2989  3436  3891  4348  4812  5281  5755  6234\r\n"
            "  60    1563  2100  2646  3200  3762  4332  4911  5498  6092  6694  7305  7923\r\n"
            "  72    1879  2530  3191  3865  4552  5249  5957  6677  7410  8153  8908  9673\r\n"
            "\f");
  EXPECT_EQ(take_snapshot().rows, before.rows);
}

TEST_F(LoanScreenTest, PrintedAmountIsNeverNegative) {
  // 40000 taken as a signed 16-bit number would print as -25536.
  run("40000", {key::F8});
  EXPECT_NE(printed().find("MONTHLY PAYMENT TABLE for $40000 Loan "), std::string::npos);
}

TEST_F(LoanScreenTest, PrinterUnavailable) {
  printer_unavailable();
  // The extra 'k' dismisses the error box, so the last snapshot is the one that shows it.
  run("20000", {key::F8, 'k'});
  EXPECT_EQ(watch.snapshots.back().text(23, 3, 26), "No printer or print error.");
  EXPECT_EQ(take_snapshot().rows, before.rows);
}

// 'x' alone leaves the table; 'y' and 'z' must be thrown away by getintdata so that they do not
// reach the caller as commands.
TEST_F(LoanScreenTest, KeysTypedAheadAreDiscardedOnLeaving) {
  run("20000", {'x', 'y', 'z'});
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(watch.remaining(), 0u);
}

}  // namespace
}  // namespace pricedesk
