#include "lexicon/decimal.hpp"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <version>

#include <locale.h>

namespace zok {

DecimalValue parse_decimal(std::string_view text) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  DecimalValue d;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d.value);
  (void)end;
  // from_chars leaves the value alone when it is out of range; the rare case takes
  // the C library's reading, which says which way it went.
  if (ec == std::errc::result_out_of_range) {
    d = parse_decimal_c(text);
    d.out_of_range = true;
  }
  return d;
#else
  return parse_decimal_c(text);
#endif
}

DecimalValue parse_decimal_c(std::string_view text) {
  // The "C" locale, made once: its decimal point is '.', whatever setlocale did.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string copy(text);
  DecimalValue d;
  errno = 0;
  char* end = nullptr;
  d.value = strtod_l(copy.c_str(), &end, c_locale);
  d.out_of_range = errno == ERANGE && (d.value == 0 || std::isinf(d.value));
  return d;
}

}  // namespace zok
