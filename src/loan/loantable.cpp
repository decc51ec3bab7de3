#include "loan/loantable.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/config.h"
#include "shell/state.h"
#include "ui/colours.h"
#include "ui/conventions.h"
#include "ui/lineedit.h"

namespace pricedesk {

namespace {

constexpr int kFirstRate = 3;
constexpr int kLastRate = 14;
constexpr int kTerms = 6;
// The amount is typed at 9,52; echo past column 78 would run over the frame
// and the hint below it, and no amount needs more than the 27 columns left.
constexpr int kInputChars = 27;
constexpr long kLoanLimit = 65000;
constexpr int kPrintWidth = 78;

constexpr char kRateHeading[] =
    "mo     3%    4%    5%    6%    7%    8%    9%   10%   11%   12%   13%   14%";

int term_months(int t) { return 12 * (t + 1); }
int rate_column(int r) { return 7 + 6 * (r - kFirstRate); }

using CellFigure = double (*)(uint16_t, int, int);

struct TableBlock {
  CellFigure figure;
  int width;  // of each figure, in whole dollars
};
constexpr TableBlock kPayments = {monthly_payment, 4};
constexpr TableBlock kInterest = {total_interest, 5};

void draw_block(const TableBlock& block, uint16_t loan, int first_row) {
  for (int t = 0; t < kTerms; ++t) {
    unsigned row = static_cast<unsigned>(first_row + t);
    disp_move(row, 2);
    disp_printf("%d", term_months(t));
    for (int r = kFirstRate; r <= kLastRate; ++r) {
      disp_move(row, static_cast<unsigned>(rate_column(r)));
      disp_printf("%*.0f", block.width, block.figure(loan, r, t));
    }
  }
}

// One printed line of a block: built in a blank line so that every figure
// stands at its column whatever the width of its neighbours.
void print_block(FILE* prn, const TableBlock& block, uint16_t loan) {
  for (int t = 0; t < kTerms; ++t) {
    char line[kPrintWidth + 2];
    std::memset(line, ' ', sizeof line);
    std::snprintf(line + 2, sizeof line - 2, "%d", term_months(t));
    for (int r = kFirstRate; r <= kLastRate; ++r) {
      size_t col = static_cast<size_t>(rate_column(r));
      std::snprintf(line + col, sizeof line - col, "%*.0f", block.width, block.figure(loan, r, t));
    }
    for (int c = 0; c < kPrintWidth; ++c)
      if (line[c] == 0) line[c] = ' ';
    line[kPrintWidth] = 0;
    std::fprintf(prn, "%s\n", line);
  }
}

void print_table(uint16_t loan) {
  FILE* prn = print_begin();
  if (!prn) return;
  std::fprintf(prn, "\n\n            MONTHLY PAYMENT TABLE for $%d Loan \n\n", static_cast<int>(loan));
  std::fprintf(prn, "  mo     3%%    4%%    5%%    6%%    7%%    8%%    9%%   10%%   11%%   12%%   13%%   14%%\n");
  print_block(prn, kPayments, loan);
  std::fprintf(prn, "\n           Total Interst on Loan.\n");
  print_block(prn, kInterest, loan);
  std::fputs("\f", prn);
  print_end(prn);
}

void draw_prompt_screen(uint8_t rev) {
  disp_move(8, 0);
  disp_eeop();
  disp_blankbox(colours.dataatr, 8, 0, 24, 79);
  disp_box(0, rev, 8, 0, 24, 79);
  disp_setattr(rev);
  disp_move(8, 27);
  disp_puts("DETERMINE MONTHLY PAYMENTS");
  disp_setattr(colours.dataatr);
  disp_move(9, 20);
  disp_puts("Enter Loan Amount (no commas):");
  disp_move(10, 25);
  disp_puts("Adj for TT&L, rebate, etc.");
}

bool nothing_typed(const std::string& typed) {
  return typed.find_first_not_of(' ') == std::string::npos;
}

// The amount typed at 9,52; nullopt when Esc left the prompt.  An Enter
// with nothing typed asks again: a table for an amount no one gave would
// be nothing but zeros.
std::optional<long> read_amount() {
  std::string typed;
  do {
    typed.clear();
    disp_move(9, 52);
    disp_flush();
    if (!read_line(typed, kInputChars)) return std::nullopt;
  } while (nothing_typed(typed));
  long amount = leading_number(typed.c_str());
  disp_move(10, 25);
  disp_printf("%28s", "");
  disp_move(10, 45);
  disp_flush();
  return amount;
}

bool amount_accepted(long amount) {
  if (amount < kLoanLimit) return true;
  dispmsg("Loan amount must be less than $65,000.", nullptr);
  return false;
}

// A negative amount would wrap to a 16-bit figure no one asked for.  It is
// refused, and asked for again at once, so that the digits typed to put it
// right go into the amount.
std::optional<long> read_amount_not_negative(uint8_t rev) {
  for (;;) {
    std::optional<long> amount = read_amount();
    if (!amount || *amount >= 0) return amount;
    dispmsg("Loan amount must not be negative.", nullptr);
    draw_prompt_screen(rev);
  }
}

void draw_table(uint16_t loan) {
  disp_move(10, 2);
  disp_puts(kRateHeading);
  draw_block(kPayments, loan, 11);
  disp_move(17, 30);
  disp_puts(" Total Interst on Loan.");
  draw_block(kInterest, loan, 18);
}

}  // namespace

double monthly_payment(uint16_t loan, int rate, int term_index) {
  return loan * static_cast<double>(inttbl[rate][term_index]) + 0.5;
}

double total_interest(uint16_t loan, int rate, int term_index) {
  return loan * static_cast<double>(inttbl[rate][term_index]) * term_months(term_index) - loan;
}

int16_t getintdata() {
  ScreenOverlay table(8, 0, 24, 79);
  disp_showcursor();
  uint8_t rev = revatr(static_cast<uint8_t>(colours.dataatr));
  draw_prompt_screen(rev);

  std::optional<long> amount = read_amount_not_negative(rev);
  if (!amount) {  // Esc: nothing to show or print
    disp_hidecursor();
    kb_flush();
    table.close();
    return 0;
  }
  bool shown = amount_accepted(*amount);
  uint16_t loan = static_cast<uint16_t>(shown ? *amount : 0);
  if (shown) draw_table(loan);

  disp_hidecursor();
  disp_move(24, 25);
  disp_setattr(rev);
  disp_puts("F8=print    Any other key to continue");
  disp_setattr(colours.dataatr);
  // With no table on the screen there is nothing to print.
  if (getkey() == key::F8 && shown) print_table(loan);

  kb_flush();
  table.close();
  return 0;
}

}  // namespace pricedesk
