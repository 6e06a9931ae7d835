#pragma once
// What the line analyser makes of one statement: the records it cuts the statement
// into (offsets into the text it read), the statement's span, where the next statement
// begins, the else state after it and the error found. The executor, the evaluator,
// the substitution and the statement cache read it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zok {

class CachedStatement;
class FrontEndOutput;

// Every text the analyser reads starts at position 1: byte 0 is a NUL that holds no
// text (the loaded quest, a saved-game script, a statement's substituted copy).
inline constexpr uint32_t kTextStart = 1;

enum class RecordKind : uint8_t {
  Text = 0, Keyword = 1, Number = 2, ExprPart = 3, Label = 4, Let = 5
};

// What ended a record: the separator or operator found after it. A token's number is
// the position of its character in the analyser's token table
// " \t:,;&\r\nn+-*/+-<<>>==<ao()t" (analyser.cpp; the second `+` and `-` are the
// binary ones, `<<`, `>>` and `==` the two-byte operators), and the three stay in
// step: this list, that table and the analyser's switches. The operators (Not to
// Close) are the evaluator's operators as well, in the same order; so are CountGap and
// End.
enum class Token : uint8_t {
  // Separators.
  Space, Tab, Colon, Comma, Semicolon, Ampersand, CR, LF,
  // Operators. An assignment's `=` is Equal; `inv+` and `inv-` end at PlusSign and
  // MinusSign.
  Not, PlusSign, MinusSign, Mul, Div, Add, Sub, Less, LessEq, Greater, GreaterEq, Equal,
  Match, NotEqual, And, Or, Open, Close,
  Then,      // `then` in an `if` condition: the condition's end
  CountGap,  // a number followed by blanks and a name (`2 knife`)
  End,       // never a record's: the evaluator's end of an expression
};
inline constexpr size_t kTokenCount = static_cast<size_t>(Token::End) + 1;

// What a number record holds.
enum class OperandClass : uint8_t {
  None,    // no number record
  Number,  // digits with at most one '.'
  Random,  // `rnd` and digits
  Time,    // `time`
};

// One analysed piece of a statement: text[start, end), the keyword (a Kw* number of
// the keyword table) of a keyword record, the class of a number record.
struct LineRecord {
  RecordKind kind = RecordKind::Text;
  uint8_t keyword = 0;
  OperandClass operand = OperandClass::None;
  Token delim = Token::Space;
  uint32_t start = 0, end = 0;
};

// What is wrong with a statement, found before it runs: by its analysis, or (the last
// one) by its substitution. Each has its error line (error_message, analyser.hpp).
enum class StatementError : uint8_t {
  None,
  Line,              // neither a label, an assignment nor a keyword statement's form
  EmptyExpression,   // `name =` and nothing
  Strange,           // a label or an assignment that goes on after its end
  TooFew,            // fewer arguments than the keyword takes
  TooMany,           // more
  Missing,           // a needed argument left out (btn's label, inv's count or name)
  IfWithoutThen,
  SubstitutionLoop,  // the substitution's passes reached their bounds
};

// What an evaluation came to: Ok, or what went wrong (each has its error line,
// error_message in evaluator.hpp). Not numbers: no status is a StatementError.
enum class EvalStatus : uint8_t {
  Ok,
  Malformed,       // operands and operators in a wrong order
  NoOpen,          // a `)` without its `(`
  NoClose,         // a `(` without its `)`
  DivisionByZero,
  LeftOver,        // operands or operators left over: a fault of the evaluation itself
};

// The statement being analysed: start moves past leading blanks; end becomes the
// largest end of any record (the end of the last argument).
struct StatementSpan {
  uint32_t start = 0;
  uint32_t end = 0;
};

inline constexpr int kMaxRecords = 254;

// After an `if` whose condition held, an `else` (a lower-case `e` starting "lse" in any
// case) ends the statement that is read next, and the rest of the line is the else
// branch, never run. The state lasts to the end of the if's line.
enum class ElseState : uint8_t { None, Holding };

// What the analyser reads.
enum class TextKind : uint8_t {
  Text,  // the text itself (the quest or a saved-game script)
  Copy,  // a statement's substituted copy
  SubstitutionExpression,  // the expression of a #...$: it ends at `$`, no else is looked for
};

struct AnalyseMode {
  TextKind kind = TextKind::Text;
  ElseState else_state = ElseState::None;
  bool leave_spaces = false;  // instr_leave_spc is not 0: `instr` keeps the value's blanks
  // Option d: where the analysis is shown and a key awaited; nullptr for no trace.
  FrontEndOutput* trace = nullptr;
  // Where the line of the statement ends (its CR or NUL, or the text's length), when
  // the caller knows it already; 0 when the analyser is to find it. An else branch
  // passed over ends there without being read again.
  uint32_t line_end = 0;
};

// One analysed statement. records[0, record_count) hold offsets into `text`
// (NUL-terminated, `length` bytes before its final NUL), which must outlive them. The
// records are the statement's own storage, or, for a statement given back by the
// statement cache, the cache's copy: valid until the next analysis.
struct Statement {
  Statement() : records(storage) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  const LineRecord* records;
  LineRecord storage[kMaxRecords];  // where an analysis writes the records
  uint8_t record_count = 0;
  StatementSpan span;
  uint32_t next_pos = 0;  // where the next statement begins (never past the text's end)
  ElseState else_state = ElseState::None;  // the state after the statement
  // An `else` ended the statement inside a copy: the rest of the text's line is the
  // else branch and must be passed over as well.
  bool skip_rest_of_line = false;
  StatementError error = StatementError::None;
  const char* text = nullptr;
  uint32_t length = 0;
  // The statement cache's entry of the statement, nullptr when it has none. Valid
  // until the cache is next asked for an entry or keeps an analysis: while the
  // statement is carried out, never after the next statement's analysis.
  CachedStatement* cached = nullptr;

  // text[start, end) of a record (empty when end <= start).
  std::string_view text_of(const LineRecord& r) const {
    if (text == nullptr || r.end <= r.start || r.start >= length) return {};
    const uint32_t end = r.end < length ? r.end : length;
    return std::string_view(text + r.start, end - r.start);
  }
};

}  // namespace zok
