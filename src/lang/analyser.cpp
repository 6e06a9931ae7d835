#include "lang/analyser.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "lexicon/fold.hpp"
#include "platform/cp866.hpp"

namespace zok {
namespace {

// The token table: a character's position is its token code (see kTok* in the
// header and the evaluator's operator table, which follow this order).
constexpr char kTokenTable[] = " \t:,;&\r\nn+-*/+-<<>>==<ao()t";
static_assert(sizeof(kTokenTable) - 1 == 27);

// The kind names of the trace dump, by RecordKind.
constexpr std::array<const char*, 6> kKindNames = {"text", "keyword", "number",
                                                   "expr_part", "label", "let"};

constexpr uint8_t kAttrHeading = 15;

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The separator code of a byte (a NUL already read as CR): a blank or tab only in
// word scans, a comma only while commas separate, a colon never; -1 for none. Follows
// positions 0-7 of kTokenTable.
constexpr int separator_code(uint8_t ch, bool phrase_scan, bool comma_sep) {
  switch (ch) {
    case ' ': return phrase_scan ? -1 : 0;
    case '\t': return phrase_scan ? -1 : 1;
    case ',': return comma_sep ? 3 : -1;
    case ';': return 4;
    case '&': return 5;
    case '\r': return 6;
    case '\n': return 7;
    default: return -1;
  }
}

// The operator code of a folded byte: its first position among 8-26 of kTokenTable
// (`then` only in an if condition), or -1. The second `+`, `-` and the two-byte
// operators are never first: they come from the checks of the byte that follows.
constexpr int operator_code(uint8_t folded, bool if_mode) {
  switch (folded) {
    case 'n': return 8;
    case '+': return 9;
    case '-': return 10;
    case '*': return 11;
    case '/': return 12;
    case '<': return 15;
    case '>': return 17;
    case '=': return 19;
    case 'a': return 22;
    case 'o': return 23;
    case '(': return 24;
    case ')': return 25;
    case 't': return if_mode ? 26 : -1;
    default: return -1;
  }
}

// The two switches above give what a search of kTokenTable would.
constexpr bool codes_follow_token_table() {
  for (int ch = 0; ch < 256; ++ch) {
    for (int flags = 0; flags < 4; ++flags) {
      const bool phrase = flags & 1, comma = flags & 2;
      int from = !phrase && ch == ' ' ? 0 : !phrase && ch == '\t' ? 1 : comma && ch == ',' ? 3 : 4;
      int sep = -1;
      for (int c = from; c <= 7 && sep < 0; ++c)
        if (static_cast<uint8_t>(kTokenTable[c]) == ch) sep = c;
      if (separator_code(static_cast<uint8_t>(ch), phrase, comma) != sep) return false;
    }
    int op = -1;
    for (int c = 8; c <= 26 && op < 0; ++c)
      if (static_cast<uint8_t>(kTokenTable[c]) == ch) op = c;
    if (operator_code(static_cast<uint8_t>(ch), true) != op) return false;
    if (operator_code(static_cast<uint8_t>(ch), false) != (op == 26 ? -1 : op)) return false;
  }
  return true;
}
static_assert(codes_follow_token_table());

// The word of a word operator code (not, and, or, then); empty for the others.
inline std::string_view word_operator(int code) {
  switch (code) {
    case 8: return "not";
    case 22: return "and";
    case 23: return "or";
    case 26: return "then";
    default: return {};
  }
}

}  // namespace

Analyser::Analyser(Console& console, VariableStore& store, Platform& platform)
    : console_(console), store_(store), platform_(platform) {}

void Analyser::set_text(const char* text, uint32_t length) {
  cur_text = text;
  cur_len = length;
}

// ---- Tables ----

// A number is digits with at most one '.', never a lone '.'; a sign is an operator.
// `rnd` may be followed by digits only; `time` stands alone.
uint8_t Analyser::classify_operand(std::string_view text) {
  size_t n = text.size();
  if (n == 0) return 0;
  if (n >= 3 && compare_nocase_n(text, "rnd", 3) == 0) {
    for (size_t i = 3; i < n; ++i) {
      if (!is_digit(static_cast<uint8_t>(text[i]))) return 0;
    }
    return 2;
  }
  if (n == 4 && compare_nocase(text, "time") == 0) return 3;
  if (n == 1 && text[0] == '.') return 0;
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      if (++dots > 1) return 0;
    } else if (!is_digit(static_cast<uint8_t>(c))) {
      return 0;
    }
  }
  return 1;
}

const std::string& Analyser::error_message(int code) {
  // Indexed by code + 4: the evaluator's statuses -4..0, then the analyser's codes.
  static const std::array<std::string, 13> messages = {
      utf8_to_cp866(": странная ошибка в выражении -- сообщите разработчику !"),
      utf8_to_cp866("в выражении: деление на ноль"),
      utf8_to_cp866("в выражении: не хватает закрывающей скобки"),
      utf8_to_cp866("в выражении: не хватает открывающей скобки"),
      utf8_to_cp866("в выражении"),
      utf8_to_cp866("в строке"),
      utf8_to_cp866(": пустое выражение"),
      utf8_to_cp866(": странная ошибка -- сообщите разработчику !"),
      utf8_to_cp866(": слишком мало параметров"),
      utf8_to_cp866(": слишком много параметров"),
      utf8_to_cp866(": пропущен необходимый параметр"),
      utf8_to_cp866(": if без then"),
      utf8_to_cp866("в подстановке: слишком много замен"),
  };
  static const std::string none;
  if (code < -4 || code > kErrSubstitutionLoop) return none;
  return messages[static_cast<size_t>(code + 4)];
}

void Analyser::report_error(int code) { console_.report_error(error_message(code)); }

// ---- The cursor ----

void Analyser::skip_blanks() {
  while (cur_pos < cur_len && is_blank(static_cast<uint8_t>(cur_text[cur_pos]))) ++cur_pos;
}

void Analyser::skip_to_line_end() {
  while (cur_pos < cur_len && cur_text[cur_pos] != '\r' && cur_text[cur_pos] != '\0') ++cur_pos;
}

void Analyser::check_statement_end() {
  const StatementEnd e = statement_end_at(cur_text, cur_len, cur_pos);
  cur_pos = e.pos;
  sep_len = e.sep_len;
  stmt_ended = e.ended;
}

void Analyser::end_else_at_line_end() {
  if (else_state != 1) return;
  uint8_t b = byte_at(cur_pos);
  if (b == '\r' || b == '\n' || b == '\0') else_state = 0;
}

void Analyser::read_rest(LineRecord& record, StatementSpan* span) {
  skip_blanks();
  record.start = cur_pos;
  record.subtype = 0;
  while (cur_pos < cur_len) {
    if (is_statement_terminator(cur_text[cur_pos])) break;
    ++cur_pos;
  }
  uint32_t end = cur_pos;
  while (end > record.start && is_blank(byte_at(end - 1))) --end;
  record.end = end;
  record.delim = kTokCR;
  if (span != nullptr && span->end < end) span->end = end;
  check_statement_end();
}

bool Analyser::word_operator_at(std::string_view word, uint32_t token_start) const {
  if (compare_nocase_n(std::string_view(cur_text + cur_pos, cur_len - cur_pos), word,
                       word.size()) != 0) {
    return false;
  }
  if (cur_pos != token_start) {
    uint8_t before = byte_at(cur_pos - 1);
    if (!is_blank(before) && before != ')') return false;
  }
  uint8_t after = byte_at(cur_pos + static_cast<uint32_t>(word.size()));
  return is_blank(after) || after == '(';
}

LineRecord& Analyser::next_record() {
  return records[record_count < kMaxRecords ? record_count : kMaxRecords - 1];
}

// ---- Tokens ----

// One token under the scan settings. The scan examines one byte at a time and stops
// at the first separator or operator that the settings accept; it cannot pass the
// NUL at cur_len, which counts as a line end.
void Analyser::next_token(LineRecord& record) {
  if (start_skip_ == 0) {
    skip_blanks();
  } else if (start_skip_ == 1 && cur_pos < cur_len) {
    ++cur_pos;
  }
  record.start = cur_pos;
  record.subtype = 0;
  bool mark_set = false;
  uint32_t mark = 0;
  uint32_t extra = 0;
  bool trim_op = false;
  bool met_else = false;

  for (;;) {
    uint8_t ch = byte_at(cur_pos);
    bool found = false;

    // An escaped quote inside quotes neither toggles nor ends anything.
    if (ch == '\\' && in_quotes_ && byte_at(cur_pos + 1) == '"') {
      cur_pos += 2;
      continue;
    }
    if (phrase_scan_ && ch == '"') in_quotes_ = !in_quotes_;
    // After a holding `if`, a lower-case `e` starting "lse" (any case) ends the
    // statement, also inside words and quotes. Not inside a #...$ expression: there
    // it would end the state before the statement's own else is reached.
    if (else_state != 0 && !subst_expr && ch == 'e' &&
        compare_nocase_n(std::string_view(cur_text + cur_pos + 1, cur_len - cur_pos - 1), "lse",
                         3) == 0) {
      ch = '\r';
      else_state = 2;
      met_else = true;
    }
    if (ch == '\0') {
      ch = '\r';
    } else if (dollar_ends_ && ch == '$') {
      ch = '\n';
    }

    // Separators: blanks only in word scans, a comma only while comma_sep is on, a
    // colon never.
    const int sep = separator_code(ch, phrase_scan_, comma_sep_);
    if (sep >= 0) {
      found = true;
      record.delim = static_cast<uint32_t>(sep);
    }

    if (!found && !in_quotes_ && expr_mode_) {
      const int c = operator_code(fold(ch), if_mode_);
      const std::string_view word = word_operator(c);
      // not, and, or, then: whole words between a blank or `)` and a blank or `(`.
      if (c >= 0 && (word.empty() || word_operator_at(word, record.start))) {
        int code = c;
        uint32_t op_extra = 0;
        if (!word.empty()) {
          op_extra = static_cast<uint32_t>(word.size()) - 1;
        } else {
          uint8_t next = byte_at(cur_pos + 1);
          if (c == 15 && next == '>') {
            code = 21;
          } else if (c == 15 && next == '=') {
            code = 16;
          } else if (c == 17 && next == '=') {
            code = 18;
          } else if (c == 19 && next == '=') {
            code = 20;
          }
          if (code != c) {
            op_extra = 1;
            if (!mark_set) trim_op = true;
          }
        }
        found = true;
        extra = op_extra;
        record.delim = static_cast<uint32_t>(code);
        if (cur_pos == record.start) trim_op = true;
        cur_pos += extra;
      }
    }

    if (!found && !in_quotes_ && assign_ops_) {
      if (ch == '=') {
        found = true;
        record.delim = kTokAssign;
      } else if (ch == '+') {
        found = true;
        record.delim = kTokPlus;
      } else if (ch == '-') {
        found = true;
        record.delim = kTokMinus;
      }
    }

    if (!phrase_scan_) {
      // Word scan: blanks end the word only when something other than an operator
      // or terminator follows them.
      if (found && is_blank(ch)) {
        if (!mark_set) {
          mark = cur_pos;
          mark_set = true;
        }
        found = false;
      } else if (!found && mark_set) {
        --cur_pos;
        break;
      }
    } else if (start_skip_ == 0 && !found && !is_blank(ch)) {
      mark = cur_pos;  // the last non-blank byte so far
      mark_set = true;
    }

    if (found) break;
    ++cur_pos;
  }

  if (mark_set) {
    record.end = phrase_scan_ ? mark + 1 : mark;
  } else {
    record.end = cur_pos;
  }
  if (trim_op) record.end -= extra;
  if (record.end < record.start) record.end = record.start;

  if (console_.tracing()) trace_token(record);
  if (span_ != nullptr && span_->end < record.end) span_->end = record.end;

  if (else_state == 2) {
    // The rest of the line is the else branch: never analysed. Inside a copy the
    // executor must also skip the rest of the text's line.
    skip_to_line_end();
    if (reading_copy) skip_rest_of_line = true;
    else_state = 0;
  }
  else_met_ = met_else;

  check_statement_end();
  if (!stmt_ended) ++cur_pos;
  if (phrase_scan_) comma_sep_ = false;
}

// ---- Statements ----

// statement   := blanks ( ':' label | keyword arguments | name '=' expression | other )
// The first word decides: a keyword (any case) makes a keyword statement whatever
// follows it; otherwise a name ending at '=' makes an assignment; anything else is
// passed over without a message.
void Analyser::analyse_statement(StatementSpan& span) {
  record_count = 0;
  leave_read_ = false;
  cur_pos = span.start;
  skip_blanks();
  span.start = cur_pos;
  span.end = 0;

  if (byte_at(cur_pos) == ':') {
    ++cur_pos;
    read_rest(records[0], &span);
    records[0].kind = RecordKind::Label;
    record_count = 1;
    return;
  }

  phrase_scan_ = false;
  comma_sep_ = false;
  expr_mode_ = false;
  if_mode_ = false;
  in_quotes_ = false;
  start_skip_ = 0;
  assign_ops_ = true;

  if (subst_expr) {
    dollar_ends_ = true;
    analyse_expression();
    return;
  }
  dollar_ends_ = false;

  LineRecord& r0 = records[0];
  next_token(r0);
  phrase_scan_ = true;
  int kw = keyword_index(text(r0));

  if (kw < 0) {
    // A name may hold blanks (`my var = 5`): scan it again as a phrase, unless the
    // word scan already met the else that ends the statement.
    if (r0.delim != kTokAssign && !else_met_) {
      cur_pos = r0.start;
      next_token(r0);
    }
    if (r0.delim != kTokAssign) {
      record_count = 0;
      read_rest(r0, &span);
      return;
    }
    r0.kind = RecordKind::Let;
    record_count = 1;
    analyse_expression();
    return;
  }

  r0.kind = RecordKind::Keyword;
  r0.subtype = static_cast<uint8_t>(kw);
  record_count = 1;

  if (kw == KwIf) {
    cur_pos = r0.start + 2;
    if_mode_ = true;
    analyse_expression();
    return;
  }
  if (kw == KwInstr) {
    phrase_scan_ = false;
    LineRecord& r1 = records[1];
    next_token(r1);
    if (r1.delim != kTokAssign) {
      record_count = 0;
      read_rest(r1, &span);
      return;
    }
    r1.kind = RecordKind::ExprPart;
    record_count = 2;
    phrase_scan_ = true;
    leave_read_ = true;
    leave_on_ = instr_leave_on();
    if (leave_on_) start_skip_ = 2;
  }
  assign_ops_ = false;
  if (kw == KwBtn || kw == KwInv) comma_sep_ = true;
  if (kw <= KwPln) start_skip_ = 1;
  // The arguments are read from just behind the keyword word (inv: behind its sign;
  // instr: behind its `=`). A statement that already ended stays at its terminator,
  // so that a comment after it is never read as a statement.
  if (kw != KwInv && kw != KwInstr && !stmt_ended) {
    cur_pos = r0.start + static_cast<uint32_t>(kKeywords[kw].name.size());
  }
  while (!stmt_ended) {
    LineRecord& r = next_record();
    next_token(r);
    r.kind = RecordKind::Text;
    if (record_count < kMaxRecords) ++record_count;
  }
}

// expression := operand ( operator operand )* ( terminator | then )
// Each operand is first scanned as a word; numbers, rnd and time stay as they are
// (a number followed by blanks and a name is the count gap), anything else is scanned
// again as a phrase, so that names may hold blanks and quoted strings keep their
// operators. A full record table keeps reusing its last record.
void Analyser::analyse_expression() {
  expr_mode_ = true;
  assign_ops_ = false;
  for (;;) {
    LineRecord& r = next_record();
    phrase_scan_ = false;
    next_token(r);
    uint8_t cls = classify_operand(text(r));
    if (cls != 0) {
      r.kind = RecordKind::Number;
      r.subtype = cls;
      if (r.delim == kTokSpace || r.delim == kTokTab) r.delim = kTokCountGap;
    } else {
      if (!else_met_) {
        cur_pos = r.start;
        phrase_scan_ = true;
        next_token(r);
      }
      r.kind = RecordKind::ExprPart;
    }
    if (record_count < kMaxRecords) ++record_count;
    if (r.delim <= kTokLF || (if_mode_ && r.delim == kTokThen)) break;
  }
}

int Analyser::check_arguments() const {
  if (record_count == 0) return 0;
  const LineRecord& r0 = records[0];
  switch (r0.kind) {
    case RecordKind::Label:
      return record_count >= 2 ? kErrStrange : 0;
    case RecordKind::Let:
      if (record_count == 1) return kErrEmptyExpression;
      if (r0.delim != kTokAssign) return kErrStrange;
      return 0;
    case RecordKind::Keyword: {
      int kw = r0.subtype;
      if (record_count < kKeywords[kw].min_records) return kErrTooFew;
      if (record_count > kKeywords[kw].max_records) return kErrTooMany;
      if (kw == KwInv) {
        bool comma = records[1].delim == kTokComma;
        if ((record_count == 2 && comma) || (record_count == 3 && !comma)) return kErrMissing;
      }
      if (kw == KwBtn && records[1].delim != kTokComma) return kErrMissing;
      if (kw == KwIf && records[record_count - 1].delim != kTokThen) return kErrIfWithoutThen;
      return 0;
    }
    default:
      return subst_expr ? 0 : kErrLine;
  }
}

bool Analyser::instr_leave_on() const {
  const Variable* leave = store_.specials().instr_leave_spc;
  return leave != nullptr && leave->value != 0;
}

ScanSettings Analyser::scan_settings() const {
  return ScanSettings{phrase_scan_, expr_mode_, if_mode_,    assign_ops_, comma_sep_,
                      in_quotes_,   start_skip_, dollar_ends_, else_met_};
}

void Analyser::set_scan_settings(const ScanSettings& s) {
  phrase_scan_ = s.phrase_scan;
  expr_mode_ = s.expr_mode;
  if_mode_ = s.if_mode;
  assign_ops_ = s.assign_ops;
  comma_sep_ = s.comma_sep;
  in_quotes_ = s.in_quotes;
  start_skip_ = s.start_skip;
  dollar_ends_ = s.dollar_ends;
  else_met_ = s.else_met;
}

// The statement cache. The analysis of a statement is a function of:
//   - the bytes of the text from the statement's start on, and the text's length
//     (the scans stop at cur_len): the cache serves only the designated text, whose
//     owner guarantees that its bytes never change while it is designated, and an
//     entry is found by the statement's start;
//   - else_state at the start (0 or 1; it decides whether an `else` ends the
//     statement): part of the entry's key;
//   - reading_copy and subst_expr (the else handling and the `$` end differ): the
//     cache is never used while either is set, and a copy is never the designated
//     text anyway;
//   - option d (trace): its output and its wait for a key happen only while the
//     statement is analysed, so the cache is not used while it is on;
//   - instr_leave_spc, read only by an `instr` statement: such an entry records the
//     value it saw and is used only while the value is the same (else analysed anew);
//   - nothing else: the scan settings, record_count and the cursor are all set by the
//     analysis before they are read, and the keyword table is constant.
// What it yields, and what a hit gives back: records[0, record_count) (records past
// record_count hold nothing of meaning), record_count, the span, cur_pos, sep_len,
// stmt_ended, else_state, the scan settings, and the error line, printed again.
void Analyser::analyse_line(StatementSpan& span) {
  if (span.start > cur_len) span.start = cur_len;
  const bool trace = console_.tracing();
  const bool use_cache = !trace && !subst_expr && !reading_copy && else_state <= 1 &&
                         statement_cache.holds(cur_text, cur_len);
  const uint32_t start = span.start;
  const uint8_t else_at_start = else_state;
  if (use_cache) {
    const CachedStatement& c = statement_cache.entry(start, else_at_start);
    if (c.analysed && (!c.leave_read || c.leave_on == instr_leave_on())) {
      std::copy_n(statement_cache.records_at(c.first_record), c.record_count, records);
      record_count = c.record_count;
      span = c.span;
      cur_pos = c.next_pos;
      sep_len = c.sep_len;
      stmt_ended = c.stmt_ended;
      else_state = c.else_state;
      set_scan_settings(c.scan);
      ++statement_cache.hits;
      if (c.error != 0) report_error(c.error);
      return;
    }
  }
  if (trace) console_.write_direct("GW>", kAttrHeading);

  span_ = &span;
  analyse_statement(span);
  span_ = nullptr;

  if (trace) console_.write_direct("\r\n", console_.styles().trace);

  // A holding `if` lasts to the end of its line in the text.
  if (!subst_expr && !reading_copy && stmt_ended) end_else_at_line_end();

  // On to the next statement (a comment line that follows is passed over to its end).
  if (cur_pos < cur_len) {
    cur_pos = cur_pos + sep_len <= cur_len ? cur_pos + sep_len : cur_len;
    check_statement_end();
  }

  int code = check_arguments();
  if (trace) dump_records(span);
  if (code != 0) record_count = 0;
  if (use_cache) {
    CachedStatement c;
    c.record_count = record_count;
    c.error = static_cast<int8_t>(code);
    c.sep_len = static_cast<uint8_t>(sep_len);
    c.else_state = else_state;
    c.stmt_ended = stmt_ended;
    c.leave_read = leave_read_;
    c.leave_on = leave_on_;
    c.span = span;
    c.next_pos = cur_pos;
    c.scan = scan_settings();
    statement_cache.keep_analysis(start, else_at_start, c, records);
  }
  if (code != 0) report_error(code);
}

// ---- Trace of option d ----

void Analyser::trace_token(const LineRecord& record) {
  std::string line = " |";
  line.append(text(record));
  line.append("|{");
  line.append(std::to_string(record.delim));
  line.append("}");
  console_.write_direct(line, console_.styles().trace);
}

void Analyser::dump_records(const StatementSpan& span) {
  const uint8_t attr = console_.styles().trace;
  std::string line = "AD> analyse string: ";
  if (span.end > span.start && span.end <= cur_len) {
    line.append(cur_text + span.start, span.end - span.start);
  }
  line.append("\r\n");
  console_.write_direct(line, kAttrHeading);

  char buf[64];
  std::snprintf(buf, sizeof buf, "AD> analyse_line return %d records\r\n", record_count);
  console_.write_direct(buf, attr);
  for (uint32_t i = 0; i < record_count; ++i) {
    const LineRecord& r = records[i];
    size_t kind = static_cast<size_t>(r.kind);
    std::snprintf(buf, sizeof buf, "AD>   %3u: %-9s: ", i,
                  kind < kKindNames.size() ? kKindNames[kind] : "?");
    line = buf;
    line.append(text(r));
    std::snprintf(buf, sizeof buf, "  {%u, %u, %u}\r\n", r.start, r.end, r.delim);
    line.append(buf);
    console_.write_direct(line, attr);
  }
  platform_.read_key(WaitKind::Trace);
}

}  // namespace zok
