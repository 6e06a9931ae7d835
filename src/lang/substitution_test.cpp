/*
 * Tests the Substituter through FrontEndBench. The helper loads a line, substitutes the statement
 * at its start, and returns the copy without its leading NUL. The cases cover numbers, text
 * variables through #%name$, the blank #$, nested pairs, unbalanced pairs that leave everything
 * unreplaced, ## and #/ left alone, precision, expression errors, the statement end, and both
 * bounds on the passes.
 */
#include "lang/substitution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/front_end_test_support.hpp"

namespace zok {
namespace {

using testing::error_line;
using testing::FrontEndBench;

// Substitutes the statement at the start of `line` as the executor does and returns
// the copy's text, or "(none)" when nothing was replaced.
std::string substitute(FrontEndBench& fe, const std::string& line) {
  fe.load(line);
  if (!fe.substitute()) return "(none)";
  // Byte 0 of the copy is a NUL that holds no text, so the text begins at 1, and copy_length
  // counts that byte.
  EXPECT_EQ(fe.substituter.copy_text()[0], '\0');
  return std::string(fe.substituter.copy_text() + 1, fe.substituter.copy_length() - 1);
}

TEST(Substitute, ValuesIntoTheCopy) {
  struct Case {
    std::string line;
    std::string copy;
  };
  // In "#%name $" the name includes its trailing space, so nothing is found and a blank is
  // inserted. "#%gold$" names a number, not a text, and also gives a blank. A stray $ or #
  // unbalances the statement and nothing is replaced. In "#x$ ; #y$" the copy ends where the
  // comment begins.
  const std::vector<Case> cases = {
      {"p You have #gold$ coins\r\n", "p You have 5 coins"},
      {"p #gold*2+1$\r\n", "p 11"},
      {"p #half$\r\n", "p 2.50"},
      {"p #minus$\r\n", "p -3"},
      {"p #0*-1$\r\n", "p 0"},
      {"p Hi, #%name$!\r\n", "p Hi, Bob!"},
      {"p #%name $\r\n", "p  "},
      {"p #%gold$\r\n", "p  "},
      {"p #%nobody$\r\n", "p  "},
      {"p #% my name$\r\n", "p Ann Lee"},
      {"p a#$b\r\n", "p a b"},
      {"p a# $b\r\n", "p a b"},
      {"p #x+#y$$\r\n", "p 3"},
      {"p #a#b$$\r\n", "p 7"},  // #a4$: the name a4
      {"p #x$ #y$\r\n", "p 1 2"},
      {"p ##65$\r\n", "(none)"},
      {"p line#/$next\r\n", "(none)"},
      {"p ##65$ #x$ #/$\r\n", "p ##65$ 1 #/$"},
      {"p price 5$\r\n", "(none)"},
      {"p #x$ costs 5$\r\n", "(none)"},
      {"p #x$ # y\r\n", "(none)"},
      {"p #x$ ; #y$\r\n", "p 1 "},
      {"p \"#x$\"\r\n", "p \"1\""},
      {"x = #y$ + 1\r\n", "x = 2 + 1"},
      {"p #x$", "p 1"},
      {"p #%inner$\r\n", "p 1 and 2"},  // a value holding #...$ is replaced in turn
      {"p plain text\r\n", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FrontEndBench fe;
    fe.set("gold", 5);
    fe.set("half", 2.5);
    fe.set("minus", -3);
    fe.set("x", 1);
    fe.set("y", 2);
    fe.set("b", 4);
    fe.set("a4", 7);
    fe.set_text("name", "Bob");
    fe.set_text(" my name", "Ann Lee");
    fe.set_text("inner", "#x$ and #y$");
    EXPECT_EQ(substitute(fe, c.line), c.copy);
    // None of these cases shows an error line.
    EXPECT_EQ(fe.take_screen(), "");
  }
}

TEST(Substitute, FractionsFollowThePrecision) {
  FrontEndBench fe;
  fe.set("gold", 2.5);
  // The default format gives two decimals, and fp_prec 1 gives one. 1e300 is whole, so it is
  // printed without decimals as 301 digits, and the 40-byte buffer keeps 39 of them.
  EXPECT_EQ(substitute(fe, "p #gold$\r\n"), "p 2.50");
  fe.set("fp_prec", 1);
  EXPECT_EQ(substitute(fe, "p #gold$\r\n"), "p 2.5");
  fe.set("gold", 1e300);
  std::string copy = substitute(fe, "p #gold$!\r\n");
  EXPECT_EQ(copy.size(), 2u + 39u + 1u);  // at most 39 characters are inserted
  EXPECT_EQ(copy.back(), '!');
}

TEST(Substitute, ExpressionErrorsInsertZero) {
  FrontEndBench fe;
  // Division by zero shows its error line and inserts 0.
  EXPECT_EQ(substitute(fe, "p #1/0$ left\r\n"), "p 0 left");
  EXPECT_EQ(fe.take_screen(), error_line("в выражении: деление на ноль"));
}

TEST(Substitute, StatementEndAndCursor) {
  FrontEndBench fe;
  fe.set("a", 1);
  fe.load("p #a$ & p b\r\n");
  ASSERT_TRUE(fe.substitute());
  ASSERT_TRUE(fe.substituter.has_copy());
  // Byte 0 is a NUL, so p is at 1 and the & at 7.
  EXPECT_EQ(fe.substituter.statement_end(), 7u);  // the &

  // The bench now reads the copy "p 1 ". The analysis gives two records and moves the position to
  // the copy's end.
  fe.enter_copy();
  fe.analyse();
  ASSERT_EQ(fe.st.record_count, 2);
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "1 ");
  EXPECT_EQ(fe.pos, fe.length);

  fe.substituter.release();
  EXPECT_FALSE(fe.substituter.has_copy());
}

TEST(Substitute, AssignmentFromTheCopy) {
  FrontEndBench fe;
  fe.set("y", 2);
  fe.load("x = #y$ + 1\r\n");
  ASSERT_TRUE(fe.substitute());
  fe.enter_copy();
  fe.analyse();
  uint32_t index = 1;
  EXPECT_EQ(fe.evaluate(index), 3);
}

TEST(Substitute, AValueThatReproducesItselfIsStopped) {
  FrontEndBench fe;
  fe.set_text("s", "#%s$");
  // The value brings back its own pair each pass, so all 1000 passes run, and the copy stays as
  // the last one left it.
  EXPECT_EQ(substitute(fe, "p #%s$\r\n"), "p #%s$");
  EXPECT_EQ(fe.take_screen(), error_line("в подстановке: слишком много замен"));

  // A value that grows the copy is stopped by its size.
  fe.set_text("g", "#%g$" + std::string(10000, 'x'));
  std::string copy = substitute(fe, "p #%g$\r\n");
  EXPECT_LE(copy.size(), 2u + kMaxCopyGrowth + 6);
  EXPECT_GT(copy.size(), 50000u);
  EXPECT_EQ(fe.take_screen(), error_line("в подстановке: слишком много замен"));

  // Deep but finite nesting that needs more passes than allowed is stopped as well.
  auto nest = [](int depth) {
    std::string s = "p ";
    for (int i = 0; i < depth; ++i) s += "#(";
    s += "1";
    for (int i = 0; i < depth; ++i) s += ")$";
    return s;
  };
  copy = substitute(fe, nest(5000));
  EXPECT_TRUE(copy == nest(4000)) << "the copy after the passes is not the expected one";
  EXPECT_EQ(fe.take_screen(), error_line("в подстановке: слишком много замен"));
}

TEST(Substitute, AnUnclosedCharacterCodeRunsToTheEndOfTheText) {
  FrontEndBench fe;
  fe.set("a", 1);
  // `##` looks for its `$` beyond the line; without one the text's end closes it.
  EXPECT_EQ(substitute(fe, "p #a$ ##65\r\nq"), "p 1 ##65\r\nq");
  EXPECT_EQ(fe.substituter.statement_end(), fe.length);
}

}  // namespace
}  // namespace zok
