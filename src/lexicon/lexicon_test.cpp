#include "lexicon/lexicon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zok {
namespace {

TEST(Keywords, FoundInAnyCaseAndOnlyWhole) {
  EXPECT_EQ(keyword_index("ForGet_procs"), KwForgetProcs);
  EXPECT_EQ(keyword_index("PLN"), KwPln);
  EXPECT_EQ(keyword_index("p"), KwP);
  EXPECT_EQ(keyword_index("prin"), -1);
  EXPECT_EQ(keyword_index("printx"), -1);
  EXPECT_EQ(keyword_index(""), -1);
  for (int k = 0; k < kKeywordCount; ++k) {
    SCOPED_TRACE(std::string(kKeywords[k].name));
    EXPECT_EQ(keyword_index(kKeywords[k].name), k);
    EXPECT_LE(kKeywords[k].min_records, kKeywords[k].max_records);
  }
}

TEST(StatementEnd, TerminatorsAndTheirLengths) {
  struct Case {
    std::string text;  // the text; the statement ends are looked for at offset 1
    uint32_t pos;
    uint32_t sep_len;
    bool ended;
  };
  const Case cases[] = {
      {"x\r\ny", 1, 2, true},     {"x\ry", 1, 1, true},
      // Texts come with CR LF line ends: an LF of its own ends nothing.
      {"x\ny", 1, 0, false},
      {"x&y", 1, 1, true},        {"xa", 1, 0, false},    {"x", 1, 0, true},
      {std::string("x\0y", 3), 1, 1, true},
      // A comment runs to the next CR (or NUL) and is passed over.
      {"x; note\r\ny", 7, 2, true}, {"x; note", 7, 0, true}, {"x; a\nb\r\n", 6, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StatementEnd e =
        statement_end_at(c.text.c_str(), static_cast<uint32_t>(c.text.size()), 1);
    EXPECT_EQ(e.pos, c.pos);
    EXPECT_EQ(e.sep_len, c.sep_len);
    EXPECT_EQ(e.ended, c.ended);
  }
}

TEST(SubstitutionPair, InnermostRightmostWhenBalanced) {
  struct Case {
    std::string statement;
    bool found;
    uint32_t open, close, end;
    bool code_unclosed;
  };
  const Case cases[] = {
      {"p #a$ b", true, 2, 4, 7, false},
      {"p #a$ #b$", true, 6, 8, 9, false},
      {"p #a #b$ $", true, 5, 7, 10, false},    // the innermost first
      {"p #a", false, 0, 0, 4, false},          // unbalanced
      {"p a$ #b", false, 0, 0, 7, false},
      {"p $#", false, 0, 0, 4, false},          // the last # is not closed
      {"p #a$ & #b$", true, 2, 4, 6, false},    // the statement ends at &
      {"p ##65$ x", false, 0, 0, 9, false},     // a character code closes nothing
      {"p ##65 #a$", false, 0, 0, 10, false},   // its $ is the one after it
      {"p ##65\r\n$", false, 0, 0, 9, false},   // searched past the line end
      {"p ##65", false, 0, 0, 6, true},
      {"p #/$#a$", true, 5, 7, 8, false},       // #/ passes over its $
      {"p #/;#a$", false, 0, 0, 4, false},      // but not over a terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const SubstitutionPair p = find_substitution_pair(
        c.statement.c_str(), static_cast<uint32_t>(c.statement.size()), 0);
    EXPECT_EQ(p.found, c.found);
    if (c.found) {
      EXPECT_EQ(p.open, c.open);
      EXPECT_EQ(p.close, c.close);
    }
    EXPECT_EQ(p.end, c.end);
    EXPECT_EQ(p.code_unclosed, c.code_unclosed);
  }
}

TEST(FindElse, NestingAndTheLineEnd) {
  struct Case {
    std::string text;  // searched from offset 0
    bool ignore_first_then;
    uint32_t result;
  };
  const Case cases[] = {
      {"p a else p b", false, 9},                   // just past "else "
      {"p a ELSE p b", false, 9},                   // any case
      {"if 0 then p a else p b else p c", false, 28},  // the inner if takes the first
      {"p a\r\nelse p b", false, 3},                 // the line ends first
      {"p aelse x", false, 8},                      // inside a word too
      {"p a else", false, 8},                       // no blank after it: the end
      {"then p a else p b", true, 14},              // the statement's own then
      {"p a ; else p b", false, 11},                // over a comment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_else(c.text.c_str(), static_cast<uint32_t>(c.text.size()), 0,
                        c.ignore_first_then),
              c.result);
  }
}

// Texts of many lines made of the pieces that matter to the two searches, and of
// others, the same for each run.
std::string piece_text(uint64_t seed, size_t pieces, const std::vector<std::string>& kinds) {
  std::string text(1, '\0');  // byte 0 holds no text
  for (size_t i = 0; i < pieces; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    text += kinds[(seed >> 33) % kinds.size()];
  }
  return text;
}

// ElseSearch answers as find_else does from every position of generated lines.
TEST(FindElse, TheSearchOfALineAnswersAsTheScan) {
  const std::vector<std::string> kinds = {"then ", "else ", "THEN ", "Else ", "then", "else",
                                          "xthen ", "thenelse ", "if 1 ", "p a", " ", "&",
                                          ";", "\r\n", "\r\n", "e", "\0"};
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const std::string text = piece_text(seed, 300, kinds);
    const auto n = static_cast<uint32_t>(text.size());
    ElseSearch search;
    // In the order of the text, and back from its end (a new line read each time).
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t p = pass == 0 ? k : n - 1 - k;
        for (bool ignore : {false, true}) {
          ASSERT_EQ(search.find(text.c_str(), n, p, ignore), find_else(text.c_str(), n, p, ignore))
              << "seed " << seed << ", from " << p << (ignore ? ", first then ignored" : "");
        }
      }
    }
  }
}

// SubstitutionSearch answers as find_substitution_pair does, from starts in the order
// of the text, skipping some, and from before the last one.
TEST(SubstitutionPair, TheSearchOfALineAnswersAsTheScan) {
  const std::vector<std::string> kinds = {"#", "$", "##6", "#/", "p a", " ", "&", ";",
                                          "\r\n", "if 1 then ", "x"};
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const std::string text = piece_text(seed, 300, kinds);
    const auto n = static_cast<uint32_t>(text.size());
    SubstitutionSearch search;
    for (uint32_t p = 0; p < n; p += 1 + p % 3) {
      for (uint32_t start : {p, p > 5 ? p - 5 : 0}) {
        const SubstitutionPair a = search.find(text.c_str(), n, start);
        const SubstitutionPair b = find_substitution_pair(text.c_str(), n, start);
        ASSERT_EQ(a.end, b.end) << "seed " << seed << ", from " << start;
        ASSERT_EQ(a.found, b.found) << "seed " << seed << ", from " << start;
        ASSERT_EQ(a.code_unclosed, b.code_unclosed) << "seed " << seed << ", from " << start;
        if (b.found) {
          ASSERT_EQ(a.open, b.open) << "seed " << seed << ", from " << start;
          ASSERT_EQ(a.close, b.close) << "seed " << seed << ", from " << start;
        }
      }
    }
  }
}

TEST(Phrase, BlanksSkippedAndDropped) {
  struct Case {
    std::string text, phrase;
  };
  const Case cases[] = {
      {"  a b  ", "a b"},       {"a;b", "a"},          {"\ta&b", "a"},
      {"", ""},                 {"   ", ""},           {"\"a\\\"\"", "\"a\\\"\""},
      {"\"a\\\"", "\"a"},       // a backslash-quote inside quotes is never the last one
      {"a\\\"", "a\\\""},       // outside quotes it is two characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(phrase_skipping_blanks(c.text), c.phrase);
  }
}

TEST(DecimalPrefix, TheUsualNotation) {
  struct Case {
    std::string text;
    size_t length;
  };
  const Case cases[] = {
      {"12", 2},     {"-3.5x", 4},  {"+.5", 3},   {"5.", 2},    {".", 0},    {"+", 0},
      {"x1", 0},     {"1e5", 3},    {"1e", 1},    {"1e+", 1},   {"2E-3 ", 4}, {"", 0},
      {" 1", 0},     // blanks are the caller's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimal_prefix_length(c.text), c.length);
  }
}

}  // namespace
}  // namespace zok
