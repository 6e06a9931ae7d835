#pragma once
// The pieces the line analyser cuts a statement into, and the span of the statement:
// offsets into the text being executed, read by the executor, the evaluator and the
// statement cache.

#include <cstdint>

namespace zok {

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

}  // namespace zok
