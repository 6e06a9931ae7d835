#pragma once
// The line analyser: the reading cursor over the text being executed, and the cutting
// of one statement into LineRecords (its kind, the keyword, the arguments and the
// operands of an expression with the separator or operator that ended each). Records
// hold offsets into the current text; the text is only read. Error lines and the
// trace of option d go straight to the console.

#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "lang/line_record.hpp"
#include "lang/statement_cache.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/platform.hpp"
#include "state/variable_store.hpp"

namespace zok {

inline constexpr int kMaxRecords = 254;

// Token codes: the position of a character in the token table
// " \t:,;&\r\nn+-*/+-<<>>==<ao()t" (analyser.cpp); 0-7 separators, 8-26 operators,
// 27 the count gap. The evaluator's operator table follows the same order.
inline constexpr uint32_t kTokSpace = 0, kTokTab = 1, kTokComma = 3, kTokSemicolon = 4,
                          kTokAmpersand = 5, kTokCR = 6, kTokLF = 7, kTokNot = 8, kTokPlus = 9,
                          kTokMinus = 10, kTokAssign = 19, kTokThen = 26, kTokCountGap = 27;

// Error codes of report_error beyond the evaluator's statuses (0, -1..-4).
inline constexpr int kErrLine = 1, kErrEmptyExpression = 2, kErrStrange = 3, kErrTooFew = 4,
                     kErrTooMany = 5, kErrMissing = 6, kErrIfWithoutThen = 7,
                     kErrSubstitutionLoop = 8;

class Analyser {
 public:
  Analyser(Console& console, VariableStore& store, Platform& platform);

  // The reading cursor: the text being executed (NUL-terminated; cur_len bytes before
  // its final NUL — the quest text, a save script, or a substituted copy) and the
  // position in it. No scan ever reads past cur_text[cur_len].
  void set_text(const char* text, uint32_t length);  // keeps cur_pos
  const char* cur_text = nullptr;
  uint32_t cur_len = 0;
  uint32_t cur_pos = 0;
  // The terminator at cur_pos as check_statement_end found it: 2 for CR LF, 1 for a
  // lone CR, LF, `&` or a NUL inside the text, 0 for no terminator and for the NUL at
  // the end of the text (so that cur_pos += sep_len never passes cur_len).
  uint32_t sep_len = 0;
  bool stmt_ended = false;

  // 1 after a holding `if` (set by the executor): a lower-case `else` then ends the
  // statement and the rest of the line is skipped (2 while that happens). The state
  // also ends, back to 0, when the analyser finishes a statement of the text itself
  // (not of a substituted copy) whose terminator is a line end: CR, LF, a NUL, or the
  // end of the text. So it never outlives the line of its `if`. When the executor
  // returns from a copy to the text, it calls end_else_at_line_end().
  uint8_t else_state = 0;
  // Set by the substitution while it analyses the expression of a #...$: the whole
  // statement is one expression that ends at `$`; `else` is not looked for there.
  bool subst_expr = false;
  bool reading_copy = false;       // cur_text is a substituted copy (set by the executor)
  bool skip_rest_of_line = false;  // request: `else` met inside a copy (the executor
                                   // skips the rest of the text's line and clears it)

  // Analyses the statement at span.start: fills records and record_count, updates
  // span, leaves cur_pos at the next statement. A statement that breaks the rules of
  // its keyword is reported and gets record_count 0; one that is neither a label, an
  // assignment nor a keyword statement gets record_count 0 silently. A statement of
  // the text designated in statement_cache is analysed once for each else_state and
  // then given back from the cache with every effect the same (see analyser.cpp).
  void analyse_line(StatementSpan& span);
  // What the analysis of the designated text's statements yields. Its owner (the
  // executor: the quest text) designates a text that stays unchanged.
  StatementCache statement_cache;
  // Examines the byte at cur_pos: sets stmt_ended and sep_len (see sep_len); a `;`
  // first moves cur_pos to the line end (the comment is passed over).
  void check_statement_end();
  void skip_blanks();  // advances cur_pos over spaces and tabs
  // The rest of the statement into record (start, end; blanks trimmed at both ends;
  // delim set to kTokCR); raises span->end when span is given; then check_statement_end.
  void read_rest(LineRecord& record, StatementSpan* span);
  // If else_state is 1 and cur_pos is at a line end (CR, LF, NUL), else_state becomes 0.
  void end_else_at_line_end();

  LineRecord records[kMaxRecords];
  uint8_t record_count = 0;
  // cur_text[start, end) of a record (empty when end <= start).
  std::string_view text(const LineRecord& r) const {
    if (cur_text == nullptr || r.end <= r.start || r.start >= cur_len) return {};
    uint32_t end = r.end < cur_len ? r.end : cur_len;
    return std::string_view(cur_text + r.start, end - r.start);
  }

  // Prints "  Ошибка " and the message of an analyser code (1-8) or an evaluator
  // status (0, -1..-4) in the error colour, straight on the console.
  void report_error(int code);
  // The CP866 message of a code ("" for an unknown one).
  static const std::string& error_message(int code);

  // 0 not a number, 1 a number (digits with at most one '.'), 2 `rnd` and digits,
  // 3 `time`.
  static uint8_t classify_operand(std::string_view text);

  // The next token under the current scan settings into record (start, end, delim).
  void next_token(LineRecord& record);

 private:
  void analyse_statement(StatementSpan& span);
  bool instr_leave_on() const;  // instr_leave_spc exists and is not 0
  ScanSettings scan_settings() const;
  void set_scan_settings(const ScanSettings& settings);
  void analyse_expression();
  int check_arguments() const;
  void dump_records(const StatementSpan& span);
  void trace_token(const LineRecord& record);
  bool at_text_end(uint32_t pos) const { return pos >= cur_len; }
  uint8_t byte_at(uint32_t pos) const {
    return pos < cur_len ? static_cast<uint8_t>(cur_text[pos]) : 0;
  }
  // Whether `word` (an operator word) stands at cur_pos as a whole word of the token
  // that began at token_start.
  bool word_operator_at(std::string_view word, uint32_t token_start) const;
  LineRecord& next_record();  // the next free record, or the last one when full
  void skip_to_line_end();    // cur_pos to the next CR or NUL

  Console& console_;
  VariableStore& store_;
  Platform& platform_;

  // Scan settings, reset for each statement.
  bool phrase_scan_ = false;
  bool expr_mode_ = false;
  bool if_mode_ = false;
  bool assign_ops_ = false;
  bool comma_sep_ = false;
  bool in_quotes_ = false;
  uint8_t start_skip_ = 0;  // 0 all blanks, 1 exactly one byte, 2 nothing
  bool dollar_ends_ = false;
  bool else_met_ = false;  // the last token ended at a recognised else
  StatementSpan* span_ = nullptr;  // the span being analysed, if any
  bool leave_read_ = false;  // the statement being analysed read instr_leave_spc
  bool leave_on_ = false;    // and found it not 0
};

}  // namespace zok
