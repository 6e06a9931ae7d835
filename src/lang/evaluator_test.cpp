/*
 * Tests the expression evaluator through the front end's test bench. Each expression is analysed
 * as "v = <expression>" (or as an `if` condition) and evaluated from record 1, and the test checks
 * the value, the status and the record reached. Most cases are also read again with
 * Evaluator::parse, which must end the same way. The cases cover operator priorities, malformed
 * forms and their error lines, inventory counts, text comparison, rnd and time, seeding,
 * overflowing numbers and the bound of the record table. The last test checks that steps replayed
 * from the statement cache give what a direct evaluation gives.
 */
#include "lang/evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lang/front_end_test_support.hpp"

namespace zok {
namespace {

using testing::error_line;
using testing::FrontEndBench;

// Analyses "v = <expression>" and evaluates it from record 1.
struct Calc : FrontEndBench {
  // The record that the last eval() reached; run_cases compares the record that Evaluator::parse
  // reaches against it.
  uint32_t index = 0;
  // Each call reloads and reanalyses the text, so a Calc can be reused: its variables stay, and
  // only the statement changes.
  double eval(const std::string& expression) {
    load("v = " + expression + "\r\n");
    analyse();
    index = 1;
    return evaluate(index);
  }
};

struct EvalCase {
  std::string expression;
  double value;
  EvalStatus status;
};

// Each case is evaluated, and read without evaluating (Evaluator::parse, what the
// quest checker does): the reading ends with the same status at the same record, but
// for a division by zero, which only the values show.
void run_cases(Calc& calc, const std::vector<EvalCase>& cases) {
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(calc.eval(c.expression), c.value);
    EXPECT_EQ(calc.evaluator.last_status(), c.status);
    uint32_t index = 1;
    // Parsing does no arithmetic, so a division by zero still reads as Ok there.
    EXPECT_EQ(Evaluator::parse(calc.st, index),
              c.status == EvalStatus::DivisionByZero ? EvalStatus::Ok : c.status);
    // After a division by zero the evaluation and the reading may stop at different records, so
    // the index is compared only for the other statuses.
    if (c.status != EvalStatus::DivisionByZero) {
      EXPECT_EQ(index, calc.index);
    }
  }
}

// These cases pin down priorities: "1 or 0 and 0" is 1, so `and` binds tighter than `or`; "not 0
// and 0" is 0, so `not` binds tighter than `and`. "0.5 and 3" is 1, so any non-zero value counts
// as true, and "nosuchvar + 1" is 1, so an unknown name reads as 0.
TEST(Evaluate, ArithmeticAndPriorities) {
  Calc calc;
  calc.set("x", 2);
  run_cases(calc, {
                      {"1+2*3", 7, EvalStatus::Ok},
                      {"(1+2)*3", 9, EvalStatus::Ok},
                      {"10-2-3", 5, EvalStatus::Ok},
                      {"8/2/2", 2, EvalStatus::Ok},
                      {"2*-3", -6, EvalStatus::Ok},
                      {"-x", -2, EvalStatus::Ok},
                      {"+x", 2, EvalStatus::Ok},
                      {"1.5 + .25", 1.75, EvalStatus::Ok},
                      {"((x))", 2, EvalStatus::Ok},
                      {"1 < 2 = 1", 1, EvalStatus::Ok},
                      {"3 >= 3 and 2 <> 2", 0, EvalStatus::Ok},
                      {"1 or 0 and 0", 1, EvalStatus::Ok},
                      {"not 0 and 0", 0, EvalStatus::Ok},
                      {"not (0 and 0)", 1, EvalStatus::Ok},
                      {"2 == 2", 1, EvalStatus::Ok},
                      {"0.5 and 3", 1, EvalStatus::Ok},
                      {"nosuchvar + 1", 1, EvalStatus::Ok},
                  });
}

// Two signs in a row, `not` before a sign, an empty expression and empty parentheses are all
// Malformed. In "1/(x-2) + 5" the division by zero makes the whole value 0, not 5.
TEST(Evaluate, MalformedExpressionsGiveZeroAndTheirStatus) {
  Calc calc;
  calc.set("x", 2);
  calc.set("a", 1);
  calc.set("b", 1);
  run_cases(calc, {
                      {"--x", 0, EvalStatus::Malformed},
                      {"not -x", 0, EvalStatus::Malformed},
                      {"a not b", 0, EvalStatus::Malformed},
                      {"(a)(b)", 0, EvalStatus::Malformed},
                      {"a +", 0, EvalStatus::Malformed},
                      {"", 0, EvalStatus::Malformed},
                      {"()", 0, EvalStatus::Malformed},
                      {"a)", 0, EvalStatus::NoOpen},
                      {"(a", 0, EvalStatus::NoClose},
                      {"1/0", 0, EvalStatus::DivisionByZero},
                      {"1/(x-2) + 5", 0, EvalStatus::DivisionByZero},
                  });
}

// A fresh Calc for each case keeps the screen to that one error. For "1 not 2" (Malformed) the
// message is only the bare prefix.
TEST(Evaluate, ErrorLinesAreShown) {
  struct Case {
    std::string expression;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"1/0", "в выражении: деление на ноль"},
      {"(1", "в выражении: не хватает закрывающей скобки"},
      {"1)", "в выражении: не хватает открывающей скобки"},
      {"1 not 2", "в выражении"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Calc calc;
    calc.eval(c.expression);
    EXPECT_EQ(calc.take_screen(), error_line(c.message));
  }
}

TEST(Evaluate, InventoryAndCountGap) {
  Calc calc;
  calc.set_item("knife", 3);
  calc.set_item("crumb", 0.5);
  run_cases(calc, {
                      {"knife", 1, EvalStatus::Ok},
                      {"2 knife", 1, EvalStatus::Ok},
                      {"4 knife", 0, EvalStatus::Ok},
                      {"not 4 knife", 1, EvalStatus::Ok},
                      {"-2 knife", 1, EvalStatus::Ok},
                      {"Inv_knife", 3, EvalStatus::Ok},
                      {"2 3", 1, EvalStatus::Ok},
                      {"crumb", 0, EvalStatus::Ok},
                      {"1 crumb", 0, EvalStatus::Ok},
                      {"0.5 crumb", 1, EvalStatus::Ok},
                      {"2 knife and 1 knife", 1, EvalStatus::Ok},
                  });
}

// `=` compares texts without regard to case, and `==` matches a pattern in which `*` stands for
// any run of characters. For the five-letter "Hello", "s = 5" is 1 and "s = 4" is 0. A
// comparison's 1 can take part in arithmetic.
TEST(Evaluate, Strings) {
  Calc calc;
  calc.set_text("s", "Hello");
  calc.set_text("t", "hELLo");
  run_cases(calc, {
                      {"s = \"hello\"", 1, EvalStatus::Ok},
                      {"s = t", 1, EvalStatus::Ok},
                      {"s = \"help\"", 0, EvalStatus::Ok},
                      {"s == \"h*o\"", 1, EvalStatus::Ok},
                      {"s == \"*ell\"", 1, EvalStatus::Ok},
                      {"s == \"x*\"", 0, EvalStatus::Ok},
                      {"s = 5", 1, EvalStatus::Ok},
                      {"s = 4", 0, EvalStatus::Ok},
                      {"s <> \"x\"", 0, EvalStatus::Ok},
                      {"s + 7", 0, EvalStatus::Ok},
                      {"(s = \"HELLO\") + 1", 2, EvalStatus::Ok},
                  });
}

TEST(Evaluate, IndexStopsAtTheLastRecord) {
  Calc calc;
  calc.load("if a > 1 then p x\r\n");
  calc.analyse();
  // The statement ends at `then`, so the records after it belong to the next statement.
  ASSERT_EQ(calc.st.record_count, 3);
  uint32_t index = 1;
  calc.evaluate(index);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(calc.st.records[index].delim, Token::Then);

  calc.eval("1 + (2");
  EXPECT_EQ(calc.index, 3u);  // the record of the end that met the open (
  calc.eval("1 not 2");
  EXPECT_EQ(calc.index, 1u);  // the record at which the form check failed
}

// Across 300 draws, rnd6 must give only whole numbers from 1 to 6 and must show each of them. rnd
// and rnd0 stay within [0, 1], and rnd1 is always 1. An argument too large to hold still yields a
// number from 1 to 2^31.
TEST(Evaluate, RndAndTime) {
  Calc calc;
  bool seen[7] = {};
  for (int i = 0; i < 300; ++i) {
    double d = calc.eval("rnd6");
    ASSERT_EQ(d, std::floor(d));
    ASSERT_GE(d, 1);
    ASSERT_LE(d, 6);
    seen[static_cast<int>(d)] = true;
    double f = calc.eval(i % 2 ? "rnd" : "rnd0");
    ASSERT_GE(f, 0);
    ASSERT_LE(f, 1);
  }
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(seen[k]) << k;
  EXPECT_EQ(calc.eval("rnd1"), 1);
  double big = calc.eval("rnd99999999999999999999999");
  EXPECT_GE(big, 1);
  EXPECT_LE(big, 2147483648.0);

  calc.platform.clock = 0;
  EXPECT_EQ(calc.eval("time"), 0);
  calc.platform.clock = 91 * 5 * 10;  // 910 ticks
  EXPECT_EQ(calc.eval("time"), 10);
}

// Two evaluators given the same seed give the same numbers, and random() never passes 2147483647.
TEST(Evaluate, TheSameSeedGivesTheSameNumbers) {
  Calc a;
  Calc b;
  a.evaluator.reseed(42);
  b.evaluator.reseed(42);
  for (int i = 0; i < 20; ++i) {
    uint32_t x = a.evaluator.random();
    EXPECT_EQ(x, b.evaluator.random());
    EXPECT_LE(x, 2147483647u);
  }
}

// A literal too large to hold becomes HUGE_VAL, and one too small becomes 0. No error status is
// expected for either.
TEST(Evaluate, HugeNumbers) {
  Calc calc;
  EXPECT_EQ(calc.eval(std::string(400, '9')), HUGE_VAL);
  EXPECT_EQ(calc.eval("0." + std::string(400, '0') + "1"), 0);
}

// Only 254 records fit. Record 0 holds `v`, so records 1 to 253 each take a `1`, and the sum is
// kMaxRecords - 1 = 253.
TEST(Evaluate, TenThousandOperatorsAndParentheses) {
  Calc calc;
  std::string sum = "1";
  for (int i = 0; i < 10000; ++i) sum += "+1";
  // The tail beyond the record table is lost; what is left still adds up.
  EXPECT_EQ(calc.eval(sum), kMaxRecords - 1);
  EXPECT_EQ(calc.evaluator.last_status(), EvalStatus::Ok);

  // The table fills with `(`; the last record, the end, then finds no operand.
  std::string nested = std::string(10000, '(') + "1" + std::string(10000, ')');
  EXPECT_EQ(calc.eval(nested), 0);
  EXPECT_EQ(calc.evaluator.last_status(), EvalStatus::Malformed);
  // One hundred levels of parentheses fit in the table and evaluate normally.
  std::string deep = std::string(100, '(') + "7" + std::string(100, ')');
  EXPECT_EQ(calc.eval(deep), 7);

  std::string signs;
  for (int i = 0; i < 10000; ++i) signs += "not ";
  // "not not ... 1" is Malformed, just as "not -x" is.
  EXPECT_EQ(calc.eval(signs + "1"), 0);
  EXPECT_EQ(calc.evaluator.last_status(), EvalStatus::Malformed);
}

// The steps of a cached statement's expression, written down once and done again,
// give what a direct evaluation gives: the value, the status, the record reached, the
// error lines, the generator's next number and the variables quoted texts make, while
// variables are made, changed and removed between the evaluations.
TEST(Evaluate, RecordedStepsDoWhatTheEvaluationDoes) {
  // Expressions mostly well formed (operands between operators, now and then a sign,
  // `not` or parentheses), sometimes not.
  const std::vector<std::string> operands = {"1",    "2.5",  "0",       "x",         "y",
                                             "s",    "t",    "knife",   "none",      "\"q\"",
                                             "rnd3", "rnd",  "time",    "2 knife",   "Inv_knife",
                                             "\"hello\""};
  const std::vector<std::string> operators = {" + ", " - ", " * ", " / ", " < ",   " <= ",
                                              " <> ", " = ", " == ", " > ", " and ", " or "};
  const std::vector<std::string> prefixes = {"", "", "", "not ", "-", "(", "(("};
  std::mt19937 gen(21);
  // Each simple form with each kind of name first, then random ones.
  std::vector<std::string> expressions;
  // 7 names times 8 tails gives 56 fixed forms before the random ones.
  for (const char* name : {"x", "y", "s", "knife", "none", "Inv_knife", "\"q\""})
    for (const char* rest : {" + 1", " / 0", " / 2", " < 3", " = 5", " == 0", " and 1", " or 0"})
      expressions.push_back(std::string(name) + rest);
  while (expressions.size() < 700) {
    std::string expression;
    const int n = 1 + static_cast<int>(gen() % 5);
    for (int i = 0; i < n; ++i) {
      if (i > 0) expression += operators[gen() % operators.size()];
      const std::string& prefix = prefixes[gen() % prefixes.size()];
      expression += prefix + operands[gen() % operands.size()];
      // Each `(` of a prefix is closed three times in four, so some expressions are left
      // unbalanced.
      for (char c : prefix)
        if (c == '(' && gen() % 4 != 0) expression += ")";
    }
    expressions.push_back(expression);
  }
  for (const std::string& expression : expressions) {
    // Half of the lines are `if` conditions ending at `then`, so the evaluation also stops at a
    // Then record.
    const bool is_if = gen() % 2;
    const std::string line = (is_if ? "if " : "v = ") + expression + (is_if ? " then p" : "") +
                             "\r\n";
    SCOPED_TRACE(line);
    Calc cached, plain;
    for (Calc* c : {&cached, &plain}) c->load(line);
    // Only `cached` designates its text, so only its analyses and evaluations can go through the
    // statement cache.
    cached.cache.designate(cached.text, cached.length);
    for (int turn = 0; turn < 4; ++turn) {
      // The same changes of the variables on both sides before each evaluation.
      const uint32_t change = gen();
      for (Calc* c : {&cached, &plain}) {
        c->set("x", static_cast<double>(change % 5));
        c->set("y", change % 3 == 0 ? 0.0 : 7.0);
        if (change % 4 == 0) c->set_text("s", "Hello");
        if (change % 4 == 1) c->store.delete_variable(c->store.find_variable("s", false));
        c->set_item("knife", static_cast<double>(change / 7 % 4));
        if (change % 7 == 0) c->store.start_replay();
        if (change % 7 == 1) c->store.stop_replay();
      }
      std::string results[2];
      Calc* both[2] = {&plain, &cached};
      for (int k = 0; k < 2; ++k) {
        Calc& c = *both[k];
        // The cursor goes back to the start on each turn, so the same statement is analysed and
        // evaluated four times over the changing variables.
        c.pos = 1;
        c.analyse();
        uint32_t index = 1;
        const double value = c.evaluate(index);
        // The next random number shows that both sides drew the same amount. The variable count
        // catches variables made by quoted texts, and the screen catches error lines.
        results[k] = std::to_string(value) + " status " + std::to_string(static_cast<int>(c.evaluator.last_status())) +
                     " index " + std::to_string(index) + " next " +
                     std::to_string(c.evaluator.random()) + " vars " +
                     std::to_string(c.store.total_count()) + " screen [" + c.take_screen() + "]";
      }
      ASSERT_EQ(results[1], results[0]) << "turn " << turn;
    }
  }
}

}  // namespace
}  // namespace zok
