#include "lexicon/decimal.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace zok {
namespace {

struct Case {
  const char* text;
  double value;
  bool out_of_range;
};

// Both readings give the same, correctly rounded double; the browser build reads
// through the C library.
TEST(Decimal, BothReadingsAgree) {
  const Case cases[] = {
      {"0", 0, false},
      {"000.000", 0, false},
      {"42", 42, false},
      {"0.1", 0.1, false},
      {"123.456", 123.456, false},
      {"7.", 7, false},
      {".5", 0.5, false},
      {"1e3", 1000, false},
      {"1.5E+2", 150, false},
      {"2e-1", 0.2, false},
      {"9007199254740993", 9007199254740992.0, false},  // halfway: rounds to even
      {"1.7976931348623157e308", 1.7976931348623157e308, false},
      {"4.9e-324", 4.9e-324, false},  // the smallest subnormal
      {"1e400", HUGE_VAL, true},
      {"1.8e308", HUGE_VAL, true},
      {"1e-400", 0, true},
      {"2e-324", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (DecimalValue d : {parse_decimal(c.text), parse_decimal_c(c.text)}) {
      EXPECT_EQ(d.value, c.value);
      EXPECT_EQ(d.out_of_range, c.out_of_range);
    }
  }
  // A mantissa of 400 digits with a negative exponent is still too large.
  std::string long_one = "1" + std::string(400, '0') + "e-10";
  EXPECT_EQ(parse_decimal(long_one).value, HUGE_VAL);
  EXPECT_TRUE(parse_decimal(long_one).out_of_range);
}

}  // namespace
}  // namespace zok
