#include "lang/analyser.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "lang/fold.hpp"
#include "platform/cp866.hpp"

namespace zok {
namespace {

// The token table: a character's position is its token code (see kTok* in the
// header and the evaluator's operator table, which follow this order).
constexpr char kTokenTable[] = " \t:,;&\r\nn+-*/+-<<>>==<ao()t";
static_assert(sizeof(kTokenTable) - 1 == 27);

struct KeywordInfo {
  std::string_view name;
  uint8_t min_records;
  uint8_t max_records;
};

// The keyword table; stays in step with enum Keyword and with the executor's dispatch.
constexpr std::array<KeywordInfo, kKeywordCount> kKeywords = {{
    {"print", 1, 2},   {"p", 1, 2},       {"println", 1, 2}, {"pln", 1, 2},
    {"btn", 3, 3},     {"cls", 1, 1},     {"end", 1, 1},     {"inv", 2, 3},
    {"invkill", 1, 2}, {"perkill", 1, 1}, {"goto", 2, 2},    {"if", 2, 253},
    {"proc", 2, 2},    {"save", 1, 2},    {"pause", 2, 2},   {"play", 2, 2},
    {"instr", 3, 3},   {"input", 2, 2},   {"quit", 1, 1},    {"tokens", 2, 2},
    {"anykey", 1, 2},  {"forget_procs", 1, 1},
}};

// The kind names of the trace dump, by RecordKind.
constexpr std::array<const char*, 6> kKindNames = {"text", "keyword", "number",
                                                   "expr_part", "label", "let"};

constexpr uint8_t kAttrHeading = 15;

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

Analyser::Analyser(Console& console, VariableStore& store, RunOptions& options, Platform& platform)
    : console_(console), store_(store), options_(options), platform_(platform) {}

void Analyser::set_text(const char* text, uint32_t length) {
  cur_text = text;
  cur_len = length;
}

std::string_view Analyser::text(const LineRecord& r) const {
  if (cur_text == nullptr || r.end <= r.start || r.start >= cur_len) return {};
  uint32_t end = r.end < cur_len ? r.end : cur_len;
  return std::string_view(cur_text + r.start, end - r.start);
}

// ---- Tables ----

int Analyser::keyword_index(std::string_view word) {
  for (int k = 0; k < kKeywordCount; ++k) {
    std::string_view name = kKeywords[k].name;
    if (name.size() != word.size()) continue;
    size_t i = 0;
    while (i < name.size() && fold(static_cast<uint8_t>(word[i])) == static_cast<uint8_t>(name[i])) {
      ++i;
    }
    if (i == name.size()) return k;
  }
  return -1;
}

std::string_view Analyser::keyword_name(int number) {
  if (number < 0 || number >= kKeywordCount) return {};
  return kKeywords[number].name;
}

int Analyser::keyword_min_records(int number) { return kKeywords[number].min_records; }
int Analyser::keyword_max_records(int number) { return kKeywords[number].max_records; }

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
  stmt_ended = true;
  if (byte_at(cur_pos) == ';') skip_to_line_end();
  if (cur_pos >= cur_len) {
    // The end of the text: nothing follows, so nothing is stepped over.
    sep_len = 0;
    return;
  }
  switch (static_cast<uint8_t>(cur_text[cur_pos])) {
    case '\r':
      sep_len = byte_at(cur_pos + 1) == '\n' ? 2 : 1;
      break;
    case '\0':
    case '\n':
    case '&':
      sep_len = 1;
      break;
    default:
      stmt_ended = false;
      sep_len = 0;
  }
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
    char b = cur_text[cur_pos];
    if (b == '&' || b == '\r' || b == '\n' || b == '\0' || b == ';') break;
    ++cur_pos;
  }
  uint32_t end = cur_pos;
  while (end > record.start && is_blank(byte_at(end - 1))) --end;
  record.end = end;
  record.delim = kTokCR;
  if (span != nullptr && span->end < end) span->end = end;
  check_statement_end();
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
    int from = 4;
    if (!phrase_scan_ && ch == ' ') {
      from = 0;
    } else if (!phrase_scan_ && ch == '\t') {
      from = 1;
    } else if (comma_sep_ && ch == ',') {
      from = 3;
    }
    for (int c = from; c <= 7; ++c) {
      if (static_cast<uint8_t>(kTokenTable[c]) == ch) {
        found = true;
        record.delim = static_cast<uint32_t>(c);
        break;
      }
    }

    if (!found && !in_quotes_ && expr_mode_) {
      uint8_t folded = fold(ch);
      int last = if_mode_ ? 26 : 25;
      for (int c = 8; c <= last; ++c) {
        if (static_cast<uint8_t>(kTokenTable[c]) != folded) continue;
        int code = c;
        uint32_t op_extra = 0;
        if (c == 8 || c == 22 || c == 23 || c == 26) {
          // not, and, or, then: whole words between a blank or `)` and a blank or `(`.
          std::string_view word = c == 8 ? "not" : c == 22 ? "and" : c == 23 ? "or" : "then";
          if (compare_nocase_n(std::string_view(cur_text + cur_pos, cur_len - cur_pos), word,
                               word.size()) != 0) {
            continue;
          }
          if (cur_pos != record.start) {
            uint8_t before = byte_at(cur_pos - 1);
            if (!is_blank(before) && before != ')') continue;
          }
          uint8_t after = byte_at(cur_pos + static_cast<uint32_t>(word.size()));
          if (!is_blank(after) && after != '(') continue;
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
        break;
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

  if (options_.trace) trace_token(record);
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
    const Variable* leave = store_.specials().instr_leave_spc;
    if (leave != nullptr && leave->value != 0) start_skip_ = 2;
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

void Analyser::analyse_line(StatementSpan& span) {
  if (span.start > cur_len) span.start = cur_len;
  const bool trace = options_.trace;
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
  if (code != 0) {
    record_count = 0;
    report_error(code);
  }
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
