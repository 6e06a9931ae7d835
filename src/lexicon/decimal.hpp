#pragma once
// Decimal numbers as text read as doubles: correctly rounded, and the same whatever
// the C locale says the decimal point is. The quest language's numbers and the
// ZOK_DELAY value are read through here.

#include <string_view>

namespace zok {

struct DecimalValue {
  double value = 0;
  // The number is not zero but rounds to zero, or it is too large for a double; value
  // is then 0 or HUGE_VAL.
  bool out_of_range = false;
};

// `text` is a number as decimal_prefix_length (lexicon.hpp) measures one, without
// its sign: digits with at most one '.', and optionally an exponent ('e' or 'E', a
// sign, digits). No blanks.
// Uses std::from_chars where the C++ library reads doubles with it, otherwise
// parse_decimal_c.
DecimalValue parse_decimal(std::string_view text);

// The same through the C library's strtod_l in the "C" locale.
DecimalValue parse_decimal_c(std::string_view text);

}  // namespace zok
