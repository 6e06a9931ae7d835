#pragma once
// What the line analyser makes of one statement: the records it cuts the statement
// into (offsets into the text it read), the statement's span, where the next statement
// begins, the else state after it and the error found. The executor, the evaluator,
// the substitution and the statement cache read it.

#include <cstdint>
#include <string_view>

namespace zok {

class FrontEndOutput;

enum class RecordKind : uint8_t {
  Text = 0, Keyword = 1, Number = 2, ExprPart = 3, Label = 4, Let = 5
};

// One analysed piece of a statement. subtype: the keyword number for a keyword record,
// the operand class (1 number, 2 rnd, 3 time) for a number record, 0 otherwise.
struct LineRecord {
  RecordKind kind = RecordKind::Text;
  uint8_t subtype = 0;
  uint32_t start = 0, end = 0, delim = 0;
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
  int8_t error = 0;  // the analyser's error code (Analyser::error_message), 0 for none
  const char* text = nullptr;
  uint32_t length = 0;
  // The statement cache's entry of the statement, nullptr when it has none. Valid
  // until the cache is next asked for an entry or keeps an analysis: while the
  // statement is carried out, never after the next statement's analysis.
  struct CachedStatement* cached = nullptr;

  // text[start, end) of a record (empty when end <= start).
  std::string_view text_of(const LineRecord& r) const {
    if (text == nullptr || r.end <= r.start || r.start >= length) return {};
    const uint32_t end = r.end < length ? r.end : length;
    return std::string_view(text + r.start, end - r.start);
  }
};

}  // namespace zok
