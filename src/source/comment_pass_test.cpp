/*
 * Checks strip_comments two ways, against a table of hand-written cases and against the reference
 * implementation on random texts cut into random pieces. Both compare whole buffers, including the
 * NUL that strip_comments puts at byte 0.
 */
#include "source/comment_pass.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "source/reference_loading_test_support.hpp"

namespace zok {
namespace {

// Passes the text as one piece; an empty text becomes an empty piece list, not a piece of length
// zero.
std::string strip(const std::string& text) {
  PieceList pieces;
  if (!text.empty()) pieces.push_back({text.data(), text.size()});
  return strip_comments(pieces);
}

// Expected buffers start with the NUL written at byte 0, so each case lists only the text after
// it.
std::string nul_first(const std::string& s) { return std::string(1, '\0') + s; }

TEST(CommentPassTest, Rules) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // Each case pairs a whole input with its whole expected text; the NUL cases are built with
  // explicit lengths because a literal would end at its first NUL.
  const std::vector<Case> cases = {
      {"semicolon inside printed text", "pln Price; 5 roubles\r\nend\r\n", "pln Price\r\nend\r\n"},
      {"semicolon without a CR after it stays", "a;b", "a;b"},
      {"a line of comment only", ";note\r\nx", "\r\nx"},
      {"block comment across three line ends",
       "pln a/* one\r\ntwo\r\nthree\r\n */b\r\n", "pln ab\r\n"},
      {"unclosed block comment stays", "a/* b\r\nc", "a/* b\r\nc"},
      {"slash without a star", "a/b*/c", "a/b*/c"},
      {"the star of /* does not close it", "a/*/b*/c", "ac"},
      {"continuation", "pln Hello,\r\n  _ world\r\n", "pln Hello, world\r\n"},
      {"continuation with tabs", "a\r\n\t \t_b", "ab"},
      {"underscore later on the line is text", "a\r\n b_", "a\r\n b_"},
      {"an LF is no line end of its own (the loader gives it its CR)", "x;c\ny\r\nz\n_a",
       "x\r\nz\n_a"},
      {"the two bytes after CR are skipped whatever they are", "a\rx_b", "ab"},
      {"a comment that leaves a continued line", "a;c\r\n_b", "ab"},
      {"comment brought up by a joined line", "a\r\n_;c\r\nb", "a\r\nb"},
      {"block comment after a joined line", "a\r\n_/*x*/b", "ab"},
      {"continuation of a continuation", "a\r\n_b\r\n_c", "abc"},
      {"stops at NUL", std::string("a;b\0;c\r\n", 8), std::string("a;b\0;c\r\n", 8)},
      {"semicolon search stops at NUL", std::string("a;b\0\r\n", 6), std::string("a;b\0\r\n", 6)},
      {"block search stops at NUL", std::string("/*\0*/", 5), std::string("/*\0*/", 5)},
      {"a continuation may swallow a NUL", std::string("a\r\0_;x\r\nb", 9), "a\r\nb"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(strip(c.in), nul_first(c.out));
  }
}

// The pass over pieces gives exactly what the literal rules give, however the text is
// cut into pieces.
TEST(CommentPassTest, SameAsTheLiteralRulesOnGeneratedTexts) {
  const std::vector<std::string> tokens = {
      "a", "bc", " ", "\t", ";", "/", "*", "/*", "*/", "\r", "\n", "\r\n", "_", "\r\n  _",
      std::string(1, '\0'), "pln ", "x;y", "\r\n\t_", "\r\n;c\r\n", "\r\n_;"};
  // A fixed seed makes every round repeatable, so the round number that the assertion reports
  // leads back to the same text and the same cuts.
  std::mt19937 rng(1234);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += tokens[rng() % tokens.size()];
    // With the NUL tokens rarer: most texts should be processed to their end.
    if (rng() % 3) text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    PieceList pieces;
    size_t at = 0;
    while (at < text.size()) {
      size_t len = 1 + rng() % 6;
      if (len > text.size() - at) len = text.size() - at;
      pieces.push_back({text.data() + at, len});
      at += len;
    }
    std::string expected = nul_first(text);
    reference::strip_comments(expected);
    ASSERT_EQ(strip_comments(pieces), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace zok
