/*
 * Runs fit_row over a table of rows, each with the columns it has and the text that must come
 * back. Blanks give way first; a figure that still does not fit turns into stars, while text is
 * cut.
 */
#include "platform/rowfit.h"

#include <gtest/gtest.h>

namespace pricedesk {
namespace {

TEST(FitRow, FiguresAreWholeOrStarsAndTextIsCut) {
  // With room for 15, " 123456789 123456789" keeps its first figure and the blank, 11 columns, and
  // the second becomes 4 stars. A shortened number would read as a different amount.
  struct Case {
    const char* what;
    const char* row;
    size_t room;
    const char* shown;
  } cases[] = {
      {"a row that fits is left alone", " 15011   17000   ", 17, " 15011   17000   "},
      {"blanks past the edge go first", "AB  1500    ", 8, "AB  1500"},
      {"the rightmost gap narrows first", "Sedan     12000  12000000", 24, "Sedan     12000 12000000"},
      {"then the gaps to its left", "Sedan   12000 12000000", 20, "Sedan 12000 12000000"},
      {"the approximate mark stays with its figure", " 12000000*  12000475", 19, " 12000000* 12000475"},
      {"no blanks left: stars to the edge", " 123456789 123456789", 15, " 123456789 ****"},
      {"a figure wholly past the edge is not shown", "1234 5678", 4, "1234"},
      {"text crossing the edge is cut as before", "  7  Power sunroof", 12, "  7  Power s"},
      {"text is not squeezed for other text", "A    Sunroof package", 10, "A    Sunro"},
      {"a negative figure is a figure", "TOTAL    -1500000", 14, "TOTAL -1500000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_row(c.row, c.room), c.shown) << c.what;
}

}  // namespace
}  // namespace pricedesk
