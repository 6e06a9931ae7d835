#include "source/line_ends.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zok {
namespace {

std::string settled(std::string text) {
  settle_line_ends(text);
  return text;
}

TEST(LineEndsTest, EveryLfGetsItsCr) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"no line end", "pln a", "pln a"},
      {"LF lines", ":a\npln x\nend\n", ":a\r\npln x\r\nend\r\n"},
      {"an LF first", "\n:a", "\r\n:a"},
      {"empty LF lines", "a\n\n\nb", "a\r\n\r\n\r\nb"},
      {"CR LF stays", ":a\r\npln x\r\n", ":a\r\npln x\r\n"},
      {"a lone CR stays", "a\rb\r", "a\rb\r"},
      {"a lone CR before CR LF", "a\r\r\nb", "a\r\r\nb"},
      {"an LF after the LF of CR LF", "a\r\n\nb", "a\r\n\r\nb"},
      {"mixed", "a\nb\r\nc\n", "a\r\nb\r\nc\r\n"},
      {"a NUL before an LF", std::string("a\0\nb", 4), std::string("a\0\r\nb", 5)},
      {"across sixteen-byte blocks", std::string(15, 'x') + "\r\n" + std::string(14, 'y') + "\n\n",
       std::string(15, 'x') + "\r\n" + std::string(14, 'y') + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(settled(c.in), c.out);
  }
}

// A DOS file's text is left where it is: loading it costs one search.
TEST(LineEndsTest, DosTextIsNotCopied) {
  std::string text = ":a\r\npln " + std::string(100, 'x') + "\r\nend\r\n";
  const char* before = text.data();
  const std::string copy = text;
  settle_line_ends(text);
  EXPECT_EQ(text.data(), before);
  EXPECT_EQ(text, copy);
}

// Byte by byte, on texts of line-end bytes, letters and NULs of every length: the
// sixteen-byte search finds exactly the LFs a plain walk finds.
TEST(LineEndsTest, SameAsAPlainWalkOnGeneratedTexts) {
  const char alphabet[] = {'\r', '\n', 'a', '\0', ' '};
  std::mt19937 rng(1251);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const size_t n = rng() % 70;
    for (size_t i = 0; i < n; ++i) text.push_back(alphabet[rng() % sizeof alphabet]);
    std::string expected;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) expected.push_back('\r');
      expected.push_back(text[i]);
    }
    ASSERT_EQ(settled(text), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace zok
