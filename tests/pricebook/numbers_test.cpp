// The number readers of the data lines and of the configuration: what each
// takes as blanks before the number and what a too-long number becomes.
#include <gtest/gtest.h>

#include <cstdint>

#include "pricebook/fields.h"
#include "shell/config.h"

namespace pricedesk {
namespace {

struct NumberCase {
  const char* text;
  int64_t data;       // data_number: every white space, wraps
  int64_t data_held;  // data_number_held: every white space, held
  long config;        // leading_number: space and tab only, held
};

TEST(LeadingNumbers, BlanksSignsAndOverflow) {
  const NumberCase cases[] = {
      {" \t-12;x", -12, -12, -12},
      {"+7", 7, 7, 7},
      {"\n5", 5, 5, 0},
      {"\v\f\r9", 9, 9, 0},
      {"", 0, 0, 0},
      {"+-3", 0, 0, 0},
      {"x12", 0, 0, 0},
      {"99999999999999999999", 7766279631452241919, INT64_MAX, INT64_MAX},
      {"-99999999999999999999", -7766279631452241919, -INT64_MAX, -INT64_MAX},
      {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(data_number(c.text), c.data) << c.text;
    EXPECT_EQ(data_number_held(c.text), c.data_held) << c.text;
    EXPECT_EQ(leading_number(c.text), c.config) << c.text;
  }
  EXPECT_EQ(data_int16("70000"), 4464);  // what a 16-bit atoi gives
}

}  // namespace
}  // namespace pricedesk
