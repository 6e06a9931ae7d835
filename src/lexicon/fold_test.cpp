/*
 * Checks the CP866 fold table, whole-string and length-limited folded comparison, find_char_or_end
 * and mask_match against fixed expected results. Each mask case is run with both argument orders,
 * so the which = 1 and which = 2 paths must agree.
 */
#include "lexicon/fold.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zok {
namespace {

// CP866 spellings of the Cyrillic words used below.
const std::string kPrivetUpper = "\x8F\x90\x88\x82\x85\x92";  // ПРИВЕТ
const std::string kPrivetLower = "\xAF\xE0\xA8\xA2\xA5\xE2";  // привет

// 26 Latin capitals, 16 plus 16 Cyrillic ones and Ё make the 59. No nonzero byte may fold to NUL,
// since NUL ends a text for compare_nocase_n and mask_match.
TEST(FoldTable, FoldsExactlyTheFiftyNineCapitals) {
  int folded = 0;
  for (int b = 0; b < 256; ++b) {
    uint8_t f = fold(static_cast<uint8_t>(b));
    if (f != b) ++folded;
    if (b != 0) {
      EXPECT_NE(f, 0) << b;
    }
  }
  EXPECT_EQ(folded, 59);
  EXPECT_EQ(fold('Q'), 'q');
  EXPECT_EQ(fold(0x80), 0xA0);  // А -> а
  EXPECT_EQ(fold(0x9F), 0xEF);  // Я -> я
  EXPECT_EQ(fold(0xF0), 0xF1);  // Ё -> ё
  EXPECT_EQ(fold(0xF2), 0xF2);  // Є stays
}

TEST(Compare, WholeStrings) {
  EXPECT_EQ(compare_nocase(kPrivetUpper, kPrivetLower), 0);
  EXPECT_EQ(compare_nocase("\xF0\xAB\xAA\xA0", "\xF1\xAB\xAA\xA0"), 0);  // Ёлка / ёлка
  EXPECT_EQ(compare_nocase("\xF2", "\xF3"), 1);                          // Є / є
  EXPECT_EQ(compare_nocase("abc", "abcd"), 1);
  EXPECT_EQ(compare_nocase("", ""), 0);
}

TEST(Compare, Prefixes) {
  EXPECT_EQ(compare_nocase_n("abcdef", "ABCxyz", 3), 0);
  // Both strings end at index 2 and read as NUL there, so n = 5 still gives 0; in the next case
  // NUL against 'c' gives 1.
  EXPECT_EQ(compare_nocase_n("ab", "ab", 5), 0);
  EXPECT_EQ(compare_nocase_n("ab", "abc", 3), 1);
  EXPECT_EQ(compare_nocase_n("x", "y", 0), 0);
  EXPECT_EQ(compare_nocase_n("Inv_apple", "inv_", 4), 0);
}

TEST(FindChar, ReturnsEndWhenAbsent) {
  EXPECT_EQ(find_char_or_end("abc", 'x'), 3u);
  EXPECT_EQ(find_char_or_end("abc", 'b'), 1u);
}

struct MaskCase {
  const char* str;
  const char* mask;
  int result;
};

TEST(MaskMatch, Table) {
  // A `?` that meets the string's end finishes the match at once, so "ab" matches "ab?xyz"; the
  // raw 0x08 and 0x1D bytes act as `*` and `?`.
  const MaskCase cases[] = {
      {"anything", "*", 0}, {"", "*", 0},         {"", "", 0},
      {"a", "", 1},         {"", "a*", 1},        {"ABC", "a*", 0},
      {"abc", "a?c", 0},    {"ab", "a?c", 1},     {"ab", "ab?", 0},
      {"ab", "ab?xyz", 0},  {"xbcx", "*bc", 0},   {"aXbYc", "a*b*c", 0},
      {"acb", "a*b*c", 1},  {"a*", "a\\*", 0},    {"ab", "a\\*", 1},
      {"Hello", "h*o", 0},  {"Hello", "*ell", 0}, {"abc", "a**c", 0},
      {"a?", "a\\?", 0},    {"ax", "a\\?", 1},    {"", "?", 0},
      {"abc", "a\x08", 0},  {"abc", "a\x1D" "c", 0},
      {"\x8A\x8B\x9E\x97", "*\xEE\xE7", 0},  // КЛЮЧ matches *юч
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.str) + " ~ " + c.mask);
    EXPECT_EQ(mask_match(c.str, c.mask, 2), c.result);
    EXPECT_EQ(mask_match(c.mask, c.str, 1), c.result);
  }
}

}  // namespace
}  // namespace zok
