/*
 * Tests that the statement cache never changes what an analysis or a substitution yields. Each
 * test builds the same front end twice, one bench whose text is designated for the cache and one
 * plain, and compares the two. Outcome and describe turn one analysis into a single string, so a
 * mismatch shows every field at once. analyse_at sets the position and else state before each run,
 * so both benches start from the same state. Further tests check that the cache is bypassed while
 * tracing or for other texts, that it starts empty on a new text, and that it stays right past its
 * bounds.
 */
#include "lang/statement_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lang/front_end_test_support.hpp"

namespace zok {
namespace {

using testing::FrontEndBench;

// Everything an analysis yields.
struct Outcome {
  // Only the first record_count entries are copied, so stale slots past the count never take part
  // in a comparison.
  std::vector<LineRecord> records;  // records[0, record_count)
  StatementSpan span;
  uint32_t next_pos = 0;
  ElseState else_state = ElseState::None;
  bool skip_rest_of_line = false;
  StatementError error = StatementError::None;
  std::string screen;  // error lines
};

// Enums are printed as integers, and all fields go into one string so that an ASSERT_EQ on two
// descriptions reports every difference together.
std::string describe(const Outcome& o) {
  std::string s = "records";
  for (const LineRecord& r : o.records) {
    s += " {" + std::to_string(static_cast<int>(r.kind)) + "," + std::to_string(r.keyword) + "," +
         std::to_string(static_cast<int>(r.operand)) + "," + std::to_string(r.start) + "," +
         std::to_string(r.end) + "," + std::to_string(static_cast<int>(r.delim)) + "}";
  }
  s += " span " + std::to_string(o.span.start) + "-" + std::to_string(o.span.end);
  s += " next " + std::to_string(o.next_pos);
  s += o.else_state == ElseState::Holding ? " else holding" : " else none";
  s += o.skip_rest_of_line ? " skip the line" : "";
  s += " error " + std::to_string(static_cast<int>(o.error));
  s += " screen [" + o.screen + "]";
  return s;
}

// pos and else_state are inputs of the analysis and are set on every call. A nonzero else_state
// means Holding. The results are read from fe.st after analyse returns.
Outcome analyse_at(FrontEndBench& fe, uint32_t start, uint8_t else_state) {
  fe.pos = start;
  fe.else_state = else_state ? ElseState::Holding : ElseState::None;
  StatementSpan span = fe.analyse();
  Outcome o;
  o.records.assign(fe.st.records, fe.st.records + fe.st.record_count);
  o.span = span;
  o.next_pos = fe.st.next_pos;
  o.else_state = fe.st.else_state;
  o.skip_rest_of_line = fe.st.skip_rest_of_line;
  o.error = fe.st.error;
  o.screen = fe.take_screen();
  return o;
}

// A front end whose current text is designated for the cache, and one without.
struct Pair {
  FrontEndBench cached;
  FrontEndBench plain;
  // Both benches get the same variables, item and text, so the designation below is their only
  // difference.
  explicit Pair(const std::string& text) {
    for (FrontEndBench* fe : {&cached, &plain}) {
      fe->set("a", 2);
      fe->set_text("s", "one two");
      fe->set_item("knife", 1);
      fe->load(text);
    }
    // Designation comes after load because it takes the loaded text's address and length. Another
    // text at another address is not served, as NotUsedForCopiesAndOtherTexts shows.
    cached.cache.designate(cached.text, cached.length);
  }
};

// The starts of the statements of a text, as the analysis walks it.
std::vector<uint32_t> statement_starts(FrontEndBench& fe) {
  // Analysis starts at 1 because byte 0 holds no text. Each analyse moves fe.pos past the
  // statement it read, and the else state is reset so every start is found from None. Error lines
  // printed on the way are taken and discarded.
  std::vector<uint32_t> starts;
  fe.pos = 1;
  while (fe.pos < fe.length) {
    starts.push_back(fe.pos);
    fe.else_state = ElseState::None;
    fe.analyse();
  }
  fe.take_screen();
  return starts;
}

const char* const kTrickyText =
    "x = 1 + 2\r\n"
    "if a > 1 then b = 2 else c = 3\r\n"
    "p text with else inside\r\n"
    "pln Else at the start; comment\r\n"
    "btn room, Go on, now\r\n"
    "inv+ 3, sword\r\n"
    "inv-knife\r\n"
    "instr s = a b  \r\n"
    "cls now\r\n"
    "goto\r\n"
    ":label ; note\r\n"
    "pln #a$ and #%s$ here\r\n"
    "my var = 5 & y = 2\r\n"
    "unknown words here\r\n"
    "p  two ; comment\r\n"
    "if a then\r\n"
    "if 2 knife and not (a = 3) then p yes & p no\r\n"
    "tokens s\r\n"
    "x = \"quoted else text\" + 1\r\n"
    "  ; a comment line\r\n"
    "else x = 1\r\n"
    "btn room\r\n"
    "x = a<=b<>c==d>=e\r\n"
    "p ab\0cd\r\n"
    "goto far";

TEST(StatementCache, GivesBackWhatTheAnalysisYields) {
  // The length stops at the embedded NUL, and 10 more bytes bring in the NUL, "cd", CRLF and "goto
  // ". The text therefore ends at "goto " and holds a NUL inside a statement.
  const std::string text(kTrickyText, std::char_traits<char>::length(kTrickyText) + 10);
  Pair pair(text);
  const std::vector<uint32_t> starts = statement_starts(pair.plain);
  // The text has 25 lines, and each gives at least one statement start.
  ASSERT_GE(starts.size(), 25u);
  // Every statement start and also starts in the middle of statements (a then branch
  // begins there), from both else states, twice: the second time from the cache.
  std::vector<uint32_t> positions = starts;
  // Every third position lands mostly inside statements. Deduplication keeps each (position, else
  // state) key to one run per round, which the hit count below relies on.
  for (uint32_t p = 1; p < pair.plain.length; p += 3) positions.push_back(p);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (int round = 0; round < 2; ++round) {
    for (uint32_t start : positions) {
      for (uint8_t es : {0, 1}) {
        SCOPED_TRACE("start " + std::to_string(start) + " else " + std::to_string(es) +
                     " round " + std::to_string(round));
        const Outcome expected = analyse_at(pair.plain, start, es);
        const Outcome got = analyse_at(pair.cached, start, es);
        ASSERT_EQ(describe(got), describe(expected));
      }
    }
  }
  EXPECT_GT(pair.cached.cache.size(), 0u);
  // Round 0 fills the cache and round 1 hits once per position and else state, so the count is 2 ×
  // positions.
  EXPECT_EQ(pair.cached.cache.hits(), 2 * positions.size());
}

// The result of instr depends on instr_leave_spc, a setting outside the text. Alternating 0, 1, 0,
// 1 shows that a kept analysis is not replayed under the other setting. Each setting runs the
// cached bench twice: once to fill and once from the cache.
TEST(StatementCache, InstrFollowsTheLeaveSetting) {
  Pair pair("instr s =  a b  \r\n");
  for (double leave : {0.0, 1.0, 0.0, 1.0}) {
    SCOPED_TRACE(leave);
    pair.cached.set("instr_leave_spc", leave);
    pair.plain.set("instr_leave_spc", leave);
    const Outcome expected = analyse_at(pair.plain, 1, 0);
    ASSERT_EQ(describe(analyse_at(pair.cached, 1, 0)), describe(expected));
    ASSERT_EQ(describe(analyse_at(pair.cached, 1, 0)), describe(expected));
  }
}

// The first analysis fills the cache. With trace on, the plain bench prints a trace, and the
// cached one must print the same, so a kept result does not stand in for a traced run.
TEST(StatementCache, NotUsedWhileTracing) {
  Pair pair("x = 1 + 2\r\n");
  analyse_at(pair.cached, 1, 0);  // kept
  pair.cached.trace = true;
  pair.plain.trace = true;
  const Outcome expected = analyse_at(pair.plain, 1, 0);
  EXPECT_NE(expected.screen, "");
  EXPECT_EQ(describe(analyse_at(pair.cached, 1, 0)), describe(expected));
}

TEST(StatementCache, NotUsedForCopiesAndOtherTexts) {
  Pair pair("x = 1 + 2\r\n");
  FrontEndBench& a = pair.cached;
  analyse_at(pair.cached, 1, 0);
  const uint64_t hits = a.cache.hits();
  // Another text of the same length at another address, then the designated address
  // read as a shorter text, then a designated text read as a substituted copy: each is
  // analysed as it is.
  const std::string other = std::string(1, '\0') + "goto room\r\n";
  const char* saved = a.text;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    for (FrontEndBench* fe : {&pair.cached, &pair.plain}) {
      fe->text = k == 1 ? saved : other.c_str();
      fe->length = k == 1 ? 4 : static_cast<uint32_t>(other.size());  // "x ="
      fe->kind = k == 2 ? TextKind::Copy : TextKind::Text;
    }
    // At k == 2 the cache is designated at exactly this address and length, so only the Copy kind
    // keeps it from being used.
    if (k == 2) a.cache.designate(other.c_str(), static_cast<uint32_t>(other.size()));
    const Outcome expected = analyse_at(pair.plain, 1, 0);
    EXPECT_EQ(describe(analyse_at(pair.cached, 1, 0)), describe(expected));
  }
  // None of the three runs was served from the cache.
  EXPECT_EQ(a.cache.hits(), hits);
}

// The substitution's verdict: a statement without #...$ is not scanned again, and
// one with it is substituted every time.
TEST(StatementCache, SubstitutionVerdict) {
  const std::string text(kTrickyText, std::char_traits<char>::length(kTrickyText) + 10);
  Pair pair(text);
  const std::vector<uint32_t> starts = statement_starts(pair.plain);
  for (int round = 0; round < 2; ++round) {
    for (uint32_t start : starts) {
      SCOPED_TRACE("start " + std::to_string(start) + " round " + std::to_string(round));
      std::string results[2];
      FrontEndBench* both[2] = {&pair.plain, &pair.cached};
      for (int k = 0; k < 2; ++k) {
        FrontEndBench& fe = *both[k];
        fe.pos = start;
        // Positions differ between rounds only through the cache: the second round may answer from
        // a NothingToSubstitute verdict, and that answer must give the same end and position.
        const bool made = fe.substitute();
        results[k] = std::to_string(made) + " end " +
                     std::to_string(fe.substituter.statement_end()) + " pos " +
                     std::to_string(fe.pos) + " copy [" +
                     (made ? std::string(fe.substituter.copy_text() + 1) : std::string()) +
                     "] screen [" + fe.take_screen() + "]";
        // Drops the copy before the next run.
        fe.substituter.release();
      }
      EXPECT_EQ(results[1], results[0]);
    }
  }
}

// Random statements made of the language's pieces: the cache never changes a result,
// whatever the statement.
TEST(StatementCache, RandomStatements) {
  // Fragments such as "E" and "lse" can join into "Else", and "\\\"" puts an escaped quote into
  // the text.
  const std::vector<std::string> pieces = {
      "if ", "then ", "else ", "p ", "pln ", "btn ", "inv", "+", "-", "goto ", "instr ", "x",
      " = ", "=", "a", "b c", ",", " , ", "\"q t\"", "\\\"", "(", ")", " and ", " or ",
      " not ", "<", "<=", "<>", "==", ">", "1", "2.5", "rnd3", "time", "knife", ";", "&",
      ":", "#a$", "$", "  ", "\t", "E", "lse", "tokens ", "cls", "end"};
  // The fixed seed makes the same text and positions on every run.
  std::mt19937 rng(8);
  std::string text;
  for (int line = 0; line < 200; ++line) {
    const int n = 1 + static_cast<int>(rng() % 9);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    // About one line in seven ends with a bare LF instead of CRLF.
    text += rng() % 7 == 0 ? "\n" : "\r\n";
  }
  Pair pair(text);
  std::vector<uint32_t> positions;
  for (uint32_t p = 1; p < pair.plain.length; p += 1 + rng() % 4) positions.push_back(p);
  for (int round = 0; round < 2; ++round) {
    for (uint32_t start : positions) {
      // The parity of start picks the else state, so both states occur across the positions.
      const uint8_t es = static_cast<uint8_t>(start & 1);
      const Outcome expected = analyse_at(pair.plain, start, es);
      const Outcome got = analyse_at(pair.cached, start, es);
      ASSERT_EQ(describe(got), describe(expected)) << "start " << start << " round " << round;
    }
  }
  EXPECT_GT(pair.cached.cache.hits(), positions.size() / 2);
}

// The cache keys on address and length, not on bytes. Designating the same array keeps the entry,
// while b, with equal bytes at another address, empties the cache.
TEST(StatementCache, StartsAgainEmptyWhenDesignatingAnotherText) {
  StatementCache cache;
  const char a[] = "\0x=1";
  const char b[] = "\0x=1";
  cache.designate(a, 4);
  cache.entry(1, 0).note_nothing_to_substitute(4);
  EXPECT_EQ(cache.size(), 1u);
  cache.designate(a, 4);  // the same text: kept
  EXPECT_EQ(cache.entry(1, 0).subst_verdict(), SubstVerdict::NothingToSubstitute);
  cache.designate(b, 4);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_TRUE(cache.holds(b, 4));
  EXPECT_FALSE(cache.holds(a, 4));
  // The same address with another length is not held either.
  EXPECT_FALSE(cache.holds(b, 3));
  cache.forget();
  EXPECT_FALSE(cache.holds(b, 4));
}

// Past its bounds the cache starts again empty; what it holds stays right.
TEST(StatementCache, BoundedAndStillRight) {
  StatementCache cache;
  const char text[] = "\0x";
  cache.designate(text, 2);
  const uint32_t many = 300000;
  // 300000 entries pass the cache's bounds. After a reset, the last start is made anew and kept,
  // while start 1 was dropped and comes back as Unknown.
  for (uint32_t start = 1; start <= many; ++start) cache.entry(start, 0).note_nothing_to_substitute(2);
  EXPECT_LT(cache.size(), many);
  EXPECT_EQ(cache.entry(many, 0).subst_verdict(), SubstVerdict::NothingToSubstitute);
  EXPECT_EQ(cache.entry(1, 0).subst_verdict(), SubstVerdict::Unknown);  // dropped: made anew

  // kMaxRecords + 7 records let any offset start % 7 (0 to 6) plus up to kMaxRecords records stay
  // inside the vector. Record i spans i to i + 1.
  std::vector<LineRecord> records(kMaxRecords + 7);
  for (uint32_t i = 0; i < records.size(); ++i)
    records[i] = LineRecord{RecordKind::Text, 0, OperandClass::None, Token::CR, i, i + 1};
  for (uint32_t start = 1; start <= 3000; ++start) {
    KeptAnalysis c;
    // This gives between 1 and kMaxRecords records. For example, start 10 keeps records from
    // offset 3.
    c.record_count = static_cast<uint8_t>(1 + start % kMaxRecords);
    c.next_pos = start;
    cache.keep_analysis(start, 1, c, records.data() + start % 7);
    const CachedStatement& kept = cache.entry(start, 1);
    ASSERT_TRUE(kept.analysed());
    ASSERT_EQ(kept.analysis().next_pos, start);
    ASSERT_EQ(kept.analysis().record_count, c.record_count);
    const LineRecord* got = cache.records_at(kept.first_record());
    // The records read back must be the slice that was passed. The first starts at the offset, and
    // the last ends at offset + count.
    ASSERT_EQ(got[0].start, start % 7);
    ASSERT_EQ(got[kept.analysis().record_count - 1].end,
              start % 7 + kept.analysis().record_count);
  }
}

}  // namespace
}  // namespace zok
