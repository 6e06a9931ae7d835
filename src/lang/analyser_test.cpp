/*
 * Tests the line analyser through FrontEndBench: each test loads a text, calls analyse one
 * statement at a time, and checks the records (kind, text, delimiter), the text left at the cursor
 * and the error line the bench's screen shows. A table of cases covers keyword, assignment, label
 * and expression statements. Further tests cover offsets, the instr_leave_spc setting, operand
 * classes, agreement with phrase_skipping_blanks, the else state carried between statements, the
 * option-d trace, and bounds under long or random input. Most tests start from a fresh bench, so
 * state carries over only where a test sets it (else_state, kind, trace).
 */
#include "lang/analyser.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lang/front_end_test_support.hpp"

namespace zok {
namespace {

using testing::error_line;
using testing::FrontEndBench;
using K = RecordKind;

// One expected record, written so that a case can be compared with the analysed Statement through
// describe.
struct Rec {
  RecordKind kind;
  std::string text;
  // The delimiter token as a plain number; describe prints the analysed record's delim as the same
  // integer.
  uint32_t delim;
};

struct LineCase {
  const char* name;
  std::string line;
  std::vector<Rec> records;
  // Checked through fe.rest(), so it shows where the next statement begins, for example past a
  // CRLF or after an ampersand.
  std::string rest;   // the text at the cursor afterwards
  std::string error;  // the error line shown, UTF-8 message ("" for none)
};

// Renders only the first record_count records as "kind:text:delim " pieces, so one EXPECT_EQ shows
// both whole lists when they differ; a statement with no records gives "".
std::string describe(const Statement& a) {
  std::string s;
  for (int i = 0; i < a.record_count; ++i) {
    const LineRecord& r = a.records[i];
    s += std::to_string(static_cast<int>(r.kind)) + ":" + std::string(a.text_of(r)) + ":" +
         std::to_string(static_cast<int>(r.delim)) + " ";
  }
  return s;
}

// Same rendering for the expected list, so an empty list matches a statement with record_count 0.
std::string describe(const std::vector<Rec>& recs) {
  std::string s;
  for (const Rec& r : recs) {
    s += std::to_string(static_cast<int>(r.kind)) + ":" + r.text + ":" + std::to_string(r.delim) +
         " ";
  }
  return s;
}

TEST(AnalyseLine, RecordsOfStatements) {
  // The cases pin the small rules: print skips exactly one byte after its keyword ("p  two" gives
  // " two") and keeps trailing blanks before a comment; btn splits only at its first comma; a word
  // such as "if(" is not a keyword, and the statement then yields nothing but still moves the
  // cursor to the next line.
  const std::vector<LineCase> cases = {
      {"print skips exactly one byte", "p  two\r\nnext", {{K::Keyword, "p", 0}, {K::Text, " two", 6}},
       "next", ""},
      {"print keeps trailing blanks, comment skipped", "p text ; note\r\nnext",
       {{K::Keyword, "p", 0}, {K::Text, "text ", 4}}, "next", ""},
      {"print without text", "println\r\nnext", {{K::Keyword, "println", 6}}, "next", ""},
      {"keyword statement whatever follows", "p = 5\r\n", {{K::Keyword, "p", 19}, {K::Text, "= 5", 6}},
       "", ""},
      {"plain keyword trims", "goto  room 5  \r\n", {{K::Keyword, "goto", 0}, {K::Text, "room 5", 6}},
       "", ""},
      {"btn splits at the first comma", "btn room, Go on, now\r\n",
       {{K::Keyword, "btn", 0}, {K::Text, "room", 3}, {K::Text, "Go on, now", 6}}, "", ""},
      {"btn without caption", "btn room\r\n", {}, "", ": слишком мало параметров"},
      {"btn without comma", "btn a b\r\n", {}, "", ": слишком мало параметров"},
      {"inv with sign and count", "inv+ 3, sword\r\n",
       {{K::Keyword, "inv", 9}, {K::Text, "3", 3}, {K::Text, "sword", 6}}, "", ""},
      {"inv with sign glued", "inv-sword\r\n", {{K::Keyword, "inv", 10}, {K::Text, "sword", 6}}, "",
       ""},
      {"inv alone", "inv\r\n", {}, "", ": слишком мало параметров"},
      {"plain keyword with too much", "cls now\r\n", {}, "", ": слишком много параметров"},
      {"goto without label", "goto\r\n", {}, "", ": слишком мало параметров"},
      {"keywords ignore case", "PRINT x\r\n", {{K::Keyword, "PRINT", 0}, {K::Text, "x", 6}}, "", ""},
      {"forget_procs", "Forget_Procs\r\n", {{K::Keyword, "Forget_Procs", 6}}, "", ""},
      {"name with blanks", "my var = 5\r\n", {{K::Let, "my var", 19}, {K::Number, "5", 6}}, "", ""},
      {"two statements on a line", "x=1&y=2\r\n", {{K::Let, "x", 19}, {K::Number, "1", 5}},
       "y=2\r\n", ""},
      {"if up to then", "if a>1 then b=2\r\n",
       {{K::Keyword, "if", 0}, {K::ExprPart, "a", 17}, {K::Number, "1", 26}}, " b=2\r\n", ""},
      {"then at the line end is no operator", "if a then\r\n", {}, "", ": if без then"},
      {"count gap", "if 2 knife then x\r\n",
       {{K::Keyword, "if", 0}, {K::Number, "2", 27}, {K::ExprPart, "knife", 26}}, " x\r\n", ""},
      {"if( is no keyword", "if(a) then\r\nnext", {}, "next", ""},
      {"quoted operand keeps its operators", "x = \"a+b\" + c\r\n",
       {{K::Let, "x", 19}, {K::ExprPart, "\"a+b\"", 9}, {K::ExprPart, "c", 6}}, "", ""},
      {"two-byte operators", "x = a<=b<>c==d>=e\r\n",
       {{K::Let, "x", 19},
        {K::ExprPart, "a", 16},
        {K::ExprPart, "b", 21},
        {K::ExprPart, "c", 20},
        {K::ExprPart, "d", 18},
        {K::ExprPart, "e", 6}},
       "", ""},
      {"word operators need blanks", "x = a and(b) or not c\r\n",
       {{K::Let, "x", 19},
        {K::ExprPart, "a", 22},
        {K::ExprPart, "", 24},
        {K::ExprPart, "b", 25},
        {K::ExprPart, "", 23},
        {K::ExprPart, "", 8},
        {K::ExprPart, "c", 6}},
       "", ""},
      {"operator words inside names", "x = band + nota\r\n",
       {{K::Let, "x", 19}, {K::ExprPart, "band", 9}, {K::ExprPart, "nota", 6}}, "", ""},
      {"numbers, rnd and time", "x = 5. + .5 + rnd6 + TIME + rndx\r\n",
       {{K::Let, "x", 19},
        {K::Number, "5.", 9},
        {K::Number, ".5", 9},
        {K::Number, "rnd6", 9},
        {K::Number, "TIME", 9},
        {K::ExprPart, "rndx", 6}},
       "", ""},
      {"a sign is an operator", "x = -5\r\n",
       {{K::Let, "x", 19}, {K::ExprPart, "", 10}, {K::Number, "5", 6}}, "", ""},
      {"empty expression is analysed", "x =\r\n", {{K::Let, "x", 19}, {K::ExprPart, "", 6}}, "",
       ""},
      {"label", ":room ; note\r\nnext", {{K::Label, "room", 6}}, "next", ""},
      {"label trimmed, its comment to the end", ":   a name \t ; x", {{K::Label, "a name", 6}}, "",
       ""},
      {"not a statement", "hello world\r\nnext", {}, "next", ""},
      {"instr", "instr s = hello  \r\n",
       {{K::Keyword, "instr", 0}, {K::ExprPart, "s", 19}, {K::Text, "hello", 6}}, "", ""},
      {"instr without =", "instr s hello\r\nnext", {}, "next", ""},
      {"comment line after a statement", "x=1\r\n; note\r\nnext",
       {{K::Let, "x", 19}, {K::Number, "1", 6}}, "\r\nnext", ""},
      {"statement at the end of the text", "goto far", {{K::Keyword, "goto", 0}, {K::Text, "far", 6}},
       "", ""},
      {"a NUL inside the text ends the statement", std::string("p ab\0cd", 7),
       {{K::Keyword, "p", 0}, {K::Text, "ab", 6}}, "cd", ""},
      {"comment after a finished keyword statement", "cls ; x=5\r\nnext",
       {{K::Keyword, "cls", 4}}, "next", ""},
  };
  // Each case runs on a new bench, so the screen and the else state of one case cannot leak into
  // the next.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEndBench fe;
    fe.load(c.line);
    fe.analyse();
    EXPECT_EQ(describe(fe.st), describe(c.records));
    EXPECT_EQ(fe.rest(), c.rest);
    // A case whose error is "" expects an empty screen; any other case expects exactly the error
    // line that error_line builds from its message.
    EXPECT_EQ(fe.take_screen(), c.error.empty() ? "" : error_line(c.error));
  }
}

// The offsets run one above the zero-based index of each byte: 'g' sits at index 2 and starts at
// 3, and every end is one past the last byte, so "room 5" spans 9 to 15.
TEST(AnalyseLine, OffsetsAndSpan) {
  FrontEndBench fe;
  fe.load("  goto  room 5  & x");
  StatementSpan span = fe.analyse();
  ASSERT_EQ(fe.st.record_count, 2);
  EXPECT_EQ(span.start, 3u);
  // The blanks between "5" and the ampersand are trimmed, so the span ends where the record does.
  EXPECT_EQ(span.end, 15u);  // end of "room 5"
  EXPECT_EQ(fe.st.records[0].start, 3u);
  EXPECT_EQ(fe.st.records[0].end, 7u);
  EXPECT_EQ(fe.st.records[1].start, 9u);
  EXPECT_EQ(fe.st.records[1].end, 15u);
  EXPECT_EQ(fe.st.records[1].delim, Token::Ampersand);
  // The cursor resumes right after the ampersand, with its blank still in place.
  EXPECT_EQ(fe.rest(), " x");
}

// With instr_leave_spc set to 1, the value keeps the blank after '=' and its trailing blanks; the
// table case without the setting gives "hello".
TEST(AnalyseLine, InstrKeepsBlanksWhenAsked) {
  FrontEndBench fe;
  fe.set("instr_leave_spc", 1);
  fe.load("instr s = hello  \r\n");
  fe.analyse();
  ASSERT_EQ(fe.st.record_count, 3);
  EXPECT_EQ(fe.st.text_of(fe.st.records[2]), " hello  ");
}

// A number takes digits with at most one dot and needs at least one digit; rnd may be followed
// only by digits; time must be the whole word. Case is ignored in each of these.
TEST(Classify, Operands) {
  EXPECT_EQ(Analyser::classify_operand(""), OperandClass::None);
  EXPECT_EQ(Analyser::classify_operand("."), OperandClass::None);
  EXPECT_EQ(Analyser::classify_operand("12.5"), OperandClass::Number);
  EXPECT_EQ(Analyser::classify_operand("1.2.3"), OperandClass::None);
  EXPECT_EQ(Analyser::classify_operand("RND"), OperandClass::Random);
  EXPECT_EQ(Analyser::classify_operand("rnd12"), OperandClass::Random);
  EXPECT_EQ(Analyser::classify_operand("rnd1x"), OperandClass::None);
  EXPECT_EQ(Analyser::classify_operand("Time"), OperandClass::Time);
  EXPECT_EQ(Analyser::classify_operand("times"), OperandClass::None);
}

// The saved-game writer predicts with phrase_skipping_blanks what a restore reads of an
// `instr` value (instr_leave_spc 0) and of an item name after `inv+ N,`: the prediction
// must be what the analyser reads, whatever the text.
TEST(Phrase, TheLexiconTrimsAsTheAnalyserReads) {
  // A fixed seed makes a failing value reproducible; SCOPED_TRACE prints it between brackets.
  std::mt19937 gen(11);
  const std::string pieces[] = {" ", "\t", "a", "b c", "\"", "\\", "\\\"", "=", "+", "-", ",",
                                "(", ")", "and", " not ", "#", "$", "x y", "ё"};
  for (int round = 0; round < 2000; ++round) {
    std::string value;
    // From zero to seven pieces, so the empty value is tested as well.
    const int n = static_cast<int>(gen() % 8);
    for (int i = 0; i < n; ++i) value += pieces[gen() % std::size(pieces)];
    SCOPED_TRACE("[" + value + "]");
    const std::string expected(phrase_skipping_blanks(value));
    FrontEndBench fe;
    fe.load("instr s=" + value + "\r\n");
    fe.analyse();
    // instr gives three records for every value here, even an empty one.
    ASSERT_EQ(fe.st.record_count, 3);
    EXPECT_EQ(fe.st.text_of(fe.st.records[2]), expected);
    fe.load("inv+ 1," + value + "\r\n");
    fe.analyse();
    if (fe.st.record_count == 3) {
      // The item name is rebuilt from the start of the third record to the end of the statement's
      // span, so any records the analyser split further out of the value are part of it.
      LineRecord name;
      name.start = fe.st.records[2].start;
      name.end = fe.st.span.end;
      EXPECT_EQ(fe.st.text_of(name), expected);
    } else {
      // Fewer than three records means the statement was refused for a missing parameter.
      EXPECT_EQ(expected, "");  // no name: the statement lacks a parameter
    }
    fe.take_screen();
  }
}

// ---- else ----

// Analyses an `if` that holds and the then-branch after it, as the executor does.
void run_holding_if(FrontEndBench& fe) {
  // The if line is analysed first; setting Holding afterwards stands for a condition that held, so
  // the next analyse reads the then-branch.
  fe.analyse();
  ASSERT_EQ(fe.st.records[0].keyword, KwIf);
  fe.else_state = ElseState::Holding;
}

// The print text stops at "else" but keeps its trailing blank, the cursor jumps to the next line,
// and the state falls back to None. skip_rest_of_line stays false because the analyser itself
// skipped the rest of this text's line.
TEST(Else, EndsTheThenBranchAndSkipsTheLine) {
  FrontEndBench fe;
  fe.load("if 1 then p yes else p no\r\nnext");
  run_holding_if(fe);
  fe.analyse();
  ASSERT_EQ(fe.st.record_count, 2);
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "yes ");
  EXPECT_EQ(fe.rest(), "next");
  EXPECT_EQ(fe.else_state, ElseState::None);
  EXPECT_FALSE(fe.st.skip_rest_of_line);
}

// Because "Else" does not end the branch, the print text runs on to the end of the line, and the
// line end clears the state.
TEST(Else, OnlyALowerCaseEStartsIt) {
  FrontEndBench fe;
  fe.load("if 1 then p yes Else p no\r\nnext");
  run_holding_if(fe);
  fe.analyse();
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "yes Else p no");
  EXPECT_EQ(fe.else_state, ElseState::None);  // the line ended
}

// After a name operand, the else branch is skipped rather than read as part of the expression. A
// then-branch that is not a statement at all still gets the cursor moved to the next line.
TEST(Else, AfterANameOperandTheElseBranchIsNotRead) {
  FrontEndBench fe;
  fe.load("if 1 then b = c else b = d\r\nnext");
  run_holding_if(fe);
  fe.analyse();
  EXPECT_EQ(describe(fe.st), describe({{K::Let, "b", 19}, {K::ExprPart, "c", 6}}));
  EXPECT_EQ(fe.rest(), "next");

  fe.load("if 1 then foo else x = 1\r\nnext");
  run_holding_if(fe);
  fe.analyse();
  EXPECT_EQ(fe.st.record_count, 0);
  EXPECT_EQ(fe.rest(), "next");
}

// Holding survives an ampersand, so the first statement ends with the state still set and the
// second one meets the else. In the second text the line end clears the state, so "else" on the
// next line is plain print text.
TEST(Else, LastsOverAmpersandsButNotPastTheLine) {
  FrontEndBench fe;
  fe.load("if 1 then p a & p b else p c\r\np d else e\r\n");
  run_holding_if(fe);
  fe.analyse();
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "a ");
  EXPECT_EQ(fe.else_state, ElseState::Holding);
  fe.analyse();
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "b ");
  EXPECT_EQ(fe.else_state, ElseState::None);

  fe.load("if 1 then p a\r\np something else\r\n");
  run_holding_if(fe);
  fe.analyse();
  EXPECT_EQ(fe.else_state, ElseState::None);
  fe.analyse();
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "something else");
}

// In a Copy text the analyser asks the caller to skip the remaining part of the line instead of
// moving past it itself, and it still resets the state.
TEST(Else, InsideACopyAsksToSkipTheTextsLine) {
  FrontEndBench fe;
  fe.load("p yes else p no");
  fe.kind = TextKind::Copy;
  fe.else_state = ElseState::Holding;
  fe.analyse();
  EXPECT_EQ(fe.st.text_of(fe.st.records[1]), "yes ");
  EXPECT_TRUE(fe.st.skip_rest_of_line);
  EXPECT_EQ(fe.else_state, ElseState::None);

  // A then-branch that ends with the copy leaves the state to the executor.
  fe.load("p yes");
  fe.kind = TextKind::Copy;
  fe.else_state = ElseState::Holding;
  fe.analyse();
  EXPECT_FALSE(fe.st.skip_rest_of_line);
  EXPECT_EQ(fe.else_state, ElseState::Holding);
}

// ---- Trace ----

TEST(Trace, TokenLineAndDump) {
  // The GW> line lists each token as |text|{delim}; the AD> dump gives each record as index, kind,
  // text and {start, end, delim}, with start and end as the offsets shown in OffsetsAndSpan.
  FrontEndBench fe;
  fe.trace = true;
  fe.load("x = 5\r\n");
  fe.analyse();
  EXPECT_EQ(fe.take_screen(),
            "GW> |x|{19} |5|{6}\n"
            "AD> analyse string: x = 5\n"
            "AD> analyse_line return 2 records\n"
            "AD>     0: let      : x  {1, 2, 19}\n"
            "AD>     1: number   : 5  {5, 6, 6}\n");
  EXPECT_EQ(fe.output.pauses, 1);  // one wait for a key, after the dump
  EXPECT_EQ(fe.st.record_count, 2);
}

// The look of each piece: the console shows headings in white (interp's
// console_output_test).
TEST(Trace, NamesAreShownTwiceAndHeadingsStandOut) {
  // A name made of several words shows first as its first word with delim 0 and then as the whole
  // name. Only the first seven pieces have a fixed form and style; every later piece must be Body.
  FrontEndBench fe;
  fe.trace = true;
  fe.load("x = my var\r\n");
  fe.analyse();
  using P = std::pair<TraceStyle, std::string>;
  const std::vector<P>& pieces = fe.output.trace_pieces;
  ASSERT_GE(pieces.size(), 7u);
  const std::vector<P> first = {{TraceStyle::Heading, "GW>"}, {TraceStyle::Body, " |x|{19}"},
                                {TraceStyle::Body, " |my|{0}"}, {TraceStyle::Body, " |my var|{6}"},
                                {TraceStyle::Body, "\r\n"},
                                {TraceStyle::Heading, "AD> analyse string: x = my var\r\n"},
                                {TraceStyle::Body, "AD> analyse_line return 2 records\r\n"}};
  EXPECT_EQ(std::vector<P>(pieces.begin(), pieces.begin() + 7), first);
  for (size_t i = 7; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].first, TraceStyle::Body) << i;
}

// ---- Bounds ----

TEST(Bounds, ManyOperatorsFillTheTableAndStopAtTheTerminator) {
  // 10000 "+1" operators are far more than the table holds; the records stop at kMaxRecords, the
  // last one ends at the CR, and the cursor still reaches the next line.
  FrontEndBench fe;
  std::string expr = "x = 1";
  for (int i = 0; i < 10000; ++i) expr += "+1";
  fe.load(expr + "\r\nnext");
  fe.analyse();
  EXPECT_EQ(fe.st.record_count, kMaxRecords);
  EXPECT_EQ(fe.st.records[kMaxRecords - 1].delim, Token::CR);
  EXPECT_EQ(fe.rest(), "next");

  // substr(5) drops "x = 1" and keeps only the "+1" chain, so the same overflow inside an if
  // condition is refused with the error line instead of being cut short.
  fe.load("if 1" + expr.substr(5) + " then p");
  fe.analyse();
  EXPECT_EQ(fe.st.record_count, 0);
  EXPECT_EQ(fe.take_screen(), error_line(": слишком много параметров"));
}

TEST(Bounds, QuotesAndEscapes) {
  FrontEndBench fe;
  // An escaped quote neither closes the string nor lets its operators count.
  fe.load("x = \"a \\\" + b\" + c\r\n");
  fe.analyse();
  EXPECT_EQ(describe(fe.st),
            describe({{K::Let, "x", 19}, {K::ExprPart, "\"a \\\" + b\"", 9}, {K::ExprPart, "c", 6}}));
  // A quote that is never closed runs to the terminator, which still ends the statement.
  fe.load("x = \"a + b & c\r\nnext");
  fe.analyse();
  EXPECT_EQ(describe(fe.st), describe({{K::Let, "x", 19}, {K::ExprPart, "\"a + b", 5}}));
  EXPECT_EQ(fe.rest(), " c\r\nnext");
}

// Random statements of every byte value: the analysis of each statement in turn must
// end, stay inside the text, and move on. The text buffer has exactly its own size.
TEST(Bounds, ArbitraryBytes) {
  // A third of the bytes are random values from 0 to 255, NUL included; fe.load gives the buffer
  // exactly the text's size, so any read past the end would show up.
  std::mt19937 gen(7);
  const std::string pieces[] = {" ", "\t", "=", "+", "-", "(", ")", "\"", "\\", "#", "$",
                                "&", ";", "\r\n", ",", ":", "p ", "if ", " then ", " else ",
                                " and ", " not ", "inv", "btn ", "instr ", "x", "5", ".", "<", ">"};
  for (int round = 0; round < 300; ++round) {
    FrontEndBench fe;
    std::string text;
    const int n = static_cast<int>(gen() % 60);
    for (int i = 0; i < n; ++i) {
      if (gen() % 3 == 0) {
        text.push_back(static_cast<char>(gen() % 256));
      } else {
        text += pieces[gen() % std::size(pieces)];
      }
    }
    fe.load(text);
    // The else state is randomised before each statement so that both paths run on every kind of
    // text.
    fe.else_state = gen() % 2 ? ElseState::Holding : ElseState::None;
    int statements = 0;
    // The cap of 1000 statements stops a run whose cursor fails to advance; the ASSERT_LT after
    // the loop reports the text if the cap was reached.
    while (fe.pos < fe.length && statements < 1000) {
      const uint32_t before = fe.pos;
      StatementSpan span = fe.analyse();
      ++statements;
      ASSERT_LE(fe.pos, fe.length);
      for (int i = 0; i < fe.st.record_count; ++i) {
        ASSERT_LE(fe.st.records[i].start, fe.st.records[i].end);
        ASSERT_LE(fe.st.records[i].end, fe.length);
      }
      ASSERT_LE(span.end, fe.length);
      const LineRecord& r0 = fe.st.records[0];
      if (fe.st.record_count > 0 &&
          (r0.kind == K::Let || (r0.kind == K::Keyword && r0.keyword == KwIf))) {
        // evaluate starts after the first record and takes index by reference; it must stop inside
        // the record list.
        uint32_t index = 1;
        fe.evaluate(index);
        ASSERT_LT(index, fe.st.record_count);
      }
      // Every analyse must move the cursor forward, or the walk through the text would never end.
      ASSERT_GT(fe.pos, before);
      fe.else_state = gen() % 2 ? ElseState::Holding : ElseState::None;
    }
    ASSERT_LT(statements, 1000) << text;
    fe.take_screen();
  }
}

}  // namespace
}  // namespace zok
