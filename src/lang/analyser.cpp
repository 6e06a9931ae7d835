#include "lang/analyser.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "lexicon/fold.hpp"
#include "platform/cp866.hpp"

namespace zok {
namespace {

// The token table: a character's position is its token's number (Token, in
// line_record.hpp, names them in the same order).
constexpr char kTokenTable[] = " \t:,;&\r\nn+-*/+-<<>>==<ao()t";
static_assert(sizeof(kTokenTable) - 1 == static_cast<size_t>(Token::CountGap));

constexpr int code(Token t) { return static_cast<int>(t); }

// Each token's character, by name: Token and kTokenTable stay in step.
constexpr bool tokens_follow_token_table() {
  constexpr std::pair<Token, char> kChars[] = {
      {Token::Space, ' '},    {Token::Tab, '\t'},      {Token::Colon, ':'},
      {Token::Comma, ','},    {Token::Semicolon, ';'},  {Token::Ampersand, '&'},
      {Token::CR, '\r'},      {Token::LF, '\n'},       {Token::Not, 'n'},
      {Token::PlusSign, '+'}, {Token::MinusSign, '-'},  {Token::Mul, '*'},
      {Token::Div, '/'},      {Token::Add, '+'},        {Token::Sub, '-'},
      {Token::Less, '<'},     {Token::LessEq, '<'},     {Token::Greater, '>'},
      {Token::GreaterEq, '>'}, {Token::Equal, '='},     {Token::Match, '='},
      {Token::NotEqual, '<'}, {Token::And, 'a'},        {Token::Or, 'o'},
      {Token::Open, '('},     {Token::Close, ')'},      {Token::Then, 't'},
  };
  for (const auto& [token, ch] : kChars)
    if (kTokenTable[code(token)] != ch) return false;
  return true;
}
static_assert(tokens_follow_token_table());

// The kind names of the trace dump, by RecordKind.
constexpr std::array<const char*, 6> kKindNames = {"text", "keyword", "number",
                                                   "expr_part", "label", "let"};

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The separator of a byte (a NUL already read as CR): a blank or tab only in word
// scans, a comma only while commas separate, a colon never; -1 for none. Follows the
// separators of kTokenTable (Space to LF).
constexpr int separator_code(uint8_t ch, bool phrase_scan, bool comma_sep) {
  switch (ch) {
    case ' ': return phrase_scan ? -1 : code(Token::Space);
    case '\t': return phrase_scan ? -1 : code(Token::Tab);
    case ',': return comma_sep ? code(Token::Comma) : -1;
    case ';': return code(Token::Semicolon);
    case '&': return code(Token::Ampersand);
    case '\r': return code(Token::CR);
    case '\n': return code(Token::LF);
    default: return -1;
  }
}

// The operator of a folded byte: its first place among the operators of kTokenTable
// (Not to Then; `then` only in an if condition), or -1. The binary `+` and `-` and
// the two-byte operators are never first: they come from the checks of the byte that
// follows.
constexpr int operator_code(uint8_t folded, bool if_mode) {
  switch (folded) {
    case 'n': return code(Token::Not);
    case '+': return code(Token::PlusSign);
    case '-': return code(Token::MinusSign);
    case '*': return code(Token::Mul);
    case '/': return code(Token::Div);
    case '<': return code(Token::Less);
    case '>': return code(Token::Greater);
    case '=': return code(Token::Equal);
    case 'a': return code(Token::And);
    case 'o': return code(Token::Or);
    case '(': return code(Token::Open);
    case ')': return code(Token::Close);
    case 't': return if_mode ? code(Token::Then) : -1;
    default: return -1;
  }
}

// The two switches above give what a search of kTokenTable would.
constexpr bool codes_follow_token_table() {
  const int first_operator = code(Token::Not), last_separator = code(Token::LF);
  for (int ch = 0; ch < 256; ++ch) {
    for (int flags = 0; flags < 4; ++flags) {
      const bool phrase = flags & 1, comma = flags & 2;
      const int from = !phrase && ch == ' '   ? code(Token::Space)
                       : !phrase && ch == '\t' ? code(Token::Tab)
                       : comma && ch == ','    ? code(Token::Comma)
                                               : code(Token::Semicolon);
      int sep = -1;
      for (int c = from; c <= last_separator && sep < 0; ++c)
        if (static_cast<uint8_t>(kTokenTable[c]) == ch) sep = c;
      if (separator_code(static_cast<uint8_t>(ch), phrase, comma) != sep) return false;
    }
    int op = -1;
    for (int c = first_operator; c <= code(Token::Then) && op < 0; ++c)
      if (static_cast<uint8_t>(kTokenTable[c]) == ch) op = c;
    if (operator_code(static_cast<uint8_t>(ch), true) != op) return false;
    if (operator_code(static_cast<uint8_t>(ch), false) != (op == code(Token::Then) ? -1 : op))
      return false;
  }
  return true;
}
static_assert(codes_follow_token_table());

// The word of a word operator (not, and, or, then); empty for the others.
inline std::string_view word_operator(int op) {
  switch (op) {
    case code(Token::Not): return "not";
    case code(Token::And): return "and";
    case code(Token::Or): return "or";
    case code(Token::Then): return "then";
    default: return {};
  }
}

// One analysis: the text, the cursor in it and the scan settings, for the time it
// takes to cut one statement into records. Nothing of it outlives the analysis.
class Scanner {
 public:
  Scanner(const char* text, uint32_t length, const AnalyseMode& mode, Statement& out)
      : t_(text),
        n_(length),
        kind_(mode.kind),
        else_state_(mode.else_state == ElseState::Holding ? ScanElse::Holding : ScanElse::None),
        leave_spaces_(mode.leave_spaces),
        trace_(mode.trace),
        line_end_(mode.line_end),
        out_(out) {}

  // Analyses the statement at span.start; afterwards pos() is the next statement's
  // start and the records, the else state and the error are in the statement.
  void run(StatementSpan& span);

  // What the analysis read of instr_leave_spc (only an `instr` statement reads it).
  bool leave_read() const { return leave_read_; }

 private:
  uint8_t byte_at(uint32_t pos) const {
    return pos < n_ ? static_cast<uint8_t>(t_[pos]) : 0;
  }
  std::string_view text_of(const LineRecord& r) const { return out_.text_of(r); }
  void skip_blanks() {
    while (pos_ < n_ && is_blank(t_[pos_])) ++pos_;
  }
  void skip_to_line_end() {  // to the next CR or NUL
    if (line_end_ >= pos_ && line_end_ <= n_) {
      pos_ = line_end_;
      return;
    }
    while (pos_ < n_ && t_[pos_] != '\r' && t_[pos_] != '\0') ++pos_;
  }
  void check_statement_end();
  void end_else_at_line_end();
  void read_rest(LineRecord& record, StatementSpan* span);
  bool word_operator_at(std::string_view word, uint32_t token_start) const;
  LineRecord& next_record();
  void next_token(LineRecord& record);
  void analyse_statement(StatementSpan& span);
  void analyse_expression();
  StatementError check_arguments() const;
  void trace_token(const LineRecord& record);
  void dump_records(const StatementSpan& span);

  const char* t_;
  const uint32_t n_;
  const TextKind kind_;
  // After a holding `if`, an else ends the statement; while the else branch that
  // ended it is passed over the state is Skipping.
  enum class ScanElse : uint8_t { None, Holding, Skipping };
  ScanElse else_state_;
  const bool leave_spaces_;
  FrontEndOutput* const trace_;  // option d: where the analysis is shown, or nullptr
  const uint32_t line_end_;      // the line's end as the caller knows it, or 0
  Statement& out_;

  uint32_t pos_ = 0;
  // The terminator at pos_ as check_statement_end found it (see StatementEnd).
  uint32_t sep_len_ = 0;
  bool stmt_ended_ = false;

  // Scan settings, set for each statement before they are read.
  bool phrase_scan_ = false;
  bool expr_mode_ = false;
  bool if_mode_ = false;
  bool assign_ops_ = false;
  bool comma_sep_ = false;
  bool in_quotes_ = false;
  uint8_t start_skip_ = 0;  // 0 all blanks, 1 exactly one byte, 2 nothing
  bool dollar_ends_ = false;
  bool else_met_ = false;  // the last token ended at a recognised else
  StatementSpan* span_ = nullptr;  // the span being analysed
  bool leave_read_ = false;  // the statement read instr_leave_spc
};

// ---- The cursor ----

void Scanner::check_statement_end() {
  const StatementEnd e = statement_end_at(t_, n_, pos_);
  pos_ = e.pos;
  sep_len_ = e.sep_len;
  stmt_ended_ = e.ended;
}

// A holding `if` lasts to the end of its line: at a CR or NUL the state ends.
void Scanner::end_else_at_line_end() {
  if (else_state_ != ScanElse::Holding) return;
  const uint8_t b = byte_at(pos_);
  if (b == '\r' || b == '\0') else_state_ = ScanElse::None;
}

// The rest of the statement into record (start, end; blanks trimmed at both ends;
// delim set to CR); raises span->end when span is given; then the statement's end.
void Scanner::read_rest(LineRecord& record, StatementSpan* span) {
  skip_blanks();
  record.start = pos_;
  record.keyword = 0;
  record.operand = OperandClass::None;
  while (pos_ < n_) {
    if (is_statement_terminator(t_[pos_])) break;
    ++pos_;
  }
  uint32_t end = pos_;
  while (end > record.start && is_blank(t_[end - 1])) --end;
  record.end = end;
  record.delim = Token::CR;
  if (span != nullptr && span->end < end) span->end = end;
  check_statement_end();
}

// Whether `word` (an operator word) stands at pos_ as a whole word of the token that
// began at token_start.
bool Scanner::word_operator_at(std::string_view word, uint32_t token_start) const {
  if (compare_nocase_n(std::string_view(t_ + pos_, n_ - pos_), word, word.size()) != 0) {
    return false;
  }
  if (pos_ != token_start) {
    const uint8_t before = byte_at(pos_ - 1);
    if (!is_blank(before) && before != ')') return false;
  }
  const uint8_t after = byte_at(pos_ + static_cast<uint32_t>(word.size()));
  return is_blank(after) || after == '(';
}

// The next free record, or the last one when the table is full.
LineRecord& Scanner::next_record() {
  return out_.storage[out_.record_count < kMaxRecords ? out_.record_count : kMaxRecords - 1];
}

// ---- Tokens ----

// One token under the scan settings. The scan examines one byte at a time and stops
// at the first separator or operator that the settings accept; it cannot pass the
// NUL at the text's end, which counts as a line end.
void Scanner::next_token(LineRecord& record) {
  if (start_skip_ == 0) {
    skip_blanks();
  } else if (start_skip_ == 1 && pos_ < n_) {
    ++pos_;
  }
  record.start = pos_;
  record.keyword = 0;
  record.operand = OperandClass::None;
  bool mark_set = false;
  uint32_t mark = 0;
  uint32_t extra = 0;
  bool trim_op = false;
  bool met_else = false;
  const bool subst_expr = kind_ == TextKind::SubstitutionExpression;

  for (;;) {
    uint8_t ch = byte_at(pos_);
    bool found = false;

    // An escaped quote inside quotes neither toggles nor ends anything.
    if (ch == '\\' && in_quotes_ && byte_at(pos_ + 1) == '"') {
      pos_ += 2;
      continue;
    }
    if (phrase_scan_ && ch == '"') in_quotes_ = !in_quotes_;
    // After a holding `if`, a lower-case `e` starting "lse" (any case) ends the
    // statement, also inside words and quotes. Not inside a #...$ expression: there
    // it would end the state before the statement's own else is reached.
    if (else_state_ != ScanElse::None && !subst_expr && ch == 'e' &&
        compare_nocase_n(std::string_view(t_ + pos_ + 1, n_ - pos_ - 1), "lse", 3) == 0) {
      ch = '\r';
      else_state_ = ScanElse::Skipping;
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
      record.delim = static_cast<Token>(sep);
    }

    if (!found && !in_quotes_ && expr_mode_) {
      const int c = operator_code(fold(ch), if_mode_);
      const std::string_view word = word_operator(c);
      // not, and, or, then: whole words between a blank or `)` and a blank or `(`.
      if (c >= 0 && (word.empty() || word_operator_at(word, record.start))) {
        int op = c;
        uint32_t op_extra = 0;
        if (!word.empty()) {
          op_extra = static_cast<uint32_t>(word.size()) - 1;
        } else {
          const uint8_t next = byte_at(pos_ + 1);
          if (c == code(Token::Less) && next == '>') {
            op = code(Token::NotEqual);
          } else if (c == code(Token::Less) && next == '=') {
            op = code(Token::LessEq);
          } else if (c == code(Token::Greater) && next == '=') {
            op = code(Token::GreaterEq);
          } else if (c == code(Token::Equal) && next == '=') {
            op = code(Token::Match);
          }
          if (op != c) {
            op_extra = 1;
            if (!mark_set) trim_op = true;
          }
        }
        found = true;
        extra = op_extra;
        record.delim = static_cast<Token>(op);
        if (pos_ == record.start) trim_op = true;
        pos_ += extra;
      }
    }

    if (!found && !in_quotes_ && assign_ops_) {
      if (ch == '=') {
        found = true;
        record.delim = Token::Equal;
      } else if (ch == '+') {
        found = true;
        record.delim = Token::PlusSign;
      } else if (ch == '-') {
        found = true;
        record.delim = Token::MinusSign;
      }
    }

    if (!phrase_scan_) {
      // Word scan: blanks end the word only when something other than an operator
      // or terminator follows them.
      if (found && is_blank(ch)) {
        if (!mark_set) {
          mark = pos_;
          mark_set = true;
        }
        found = false;
      } else if (!found && mark_set) {
        --pos_;
        break;
      }
    } else if (start_skip_ == 0 && !found && !is_blank(ch)) {
      mark = pos_;  // the last non-blank byte so far
      mark_set = true;
    }

    if (found) break;
    ++pos_;
  }

  if (mark_set) {
    record.end = phrase_scan_ ? mark + 1 : mark;
  } else {
    record.end = pos_;
  }
  if (trim_op) record.end -= extra;
  if (record.end < record.start) record.end = record.start;

  if (trace_) trace_token(record);
  if (span_ != nullptr && span_->end < record.end) span_->end = record.end;

  if (else_state_ == ScanElse::Skipping) {
    // The rest of the line is the else branch: never analysed. Inside a copy the
    // executor must also skip the rest of the text's line.
    skip_to_line_end();
    if (kind_ == TextKind::Copy) out_.skip_rest_of_line = true;
    else_state_ = ScanElse::None;
  }
  else_met_ = met_else;

  check_statement_end();
  if (!stmt_ended_) ++pos_;
  if (phrase_scan_) comma_sep_ = false;
}

// ---- Statements ----

// statement   := blanks ( ':' label | keyword arguments | name '=' expression | other )
// The first word decides: a keyword (any case) makes a keyword statement whatever
// follows it; otherwise a name ending at '=' makes an assignment; anything else is
// passed over without a message.
void Scanner::analyse_statement(StatementSpan& span) {
  out_.record_count = 0;
  leave_read_ = false;
  pos_ = span.start;
  skip_blanks();
  span.start = pos_;
  span.end = 0;
  LineRecord* records = out_.storage;
  uint8_t& record_count = out_.record_count;

  if (byte_at(pos_) == ':') {
    ++pos_;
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

  if (kind_ == TextKind::SubstitutionExpression) {
    dollar_ends_ = true;
    analyse_expression();
    return;
  }
  dollar_ends_ = false;

  LineRecord& r0 = records[0];
  next_token(r0);
  phrase_scan_ = true;
  const int kw = keyword_index(text_of(r0));

  if (kw < 0) {
    // A name may hold blanks (`my var = 5`): scan it again as a phrase, unless the
    // word scan already met the else that ends the statement.
    if (r0.delim != Token::Equal && !else_met_) {
      pos_ = r0.start;
      next_token(r0);
    }
    if (r0.delim != Token::Equal) {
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
  r0.keyword = static_cast<uint8_t>(kw);
  record_count = 1;

  if (kw == KwIf) {
    pos_ = r0.start + 2;
    if_mode_ = true;
    analyse_expression();
    return;
  }
  if (kw == KwInstr) {
    phrase_scan_ = false;
    LineRecord& r1 = records[1];
    next_token(r1);
    if (r1.delim != Token::Equal) {
      record_count = 0;
      read_rest(r1, &span);
      return;
    }
    r1.kind = RecordKind::ExprPart;
    record_count = 2;
    phrase_scan_ = true;
    leave_read_ = true;
    if (leave_spaces_) start_skip_ = 2;
  }
  assign_ops_ = false;
  if (kw == KwBtn || kw == KwInv) comma_sep_ = true;
  if (kw <= KwPln) start_skip_ = 1;
  // The arguments are read from just behind the keyword word (inv: behind its sign;
  // instr: behind its `=`). A statement that already ended stays at its terminator,
  // so that a comment after it is never read as a statement.
  if (kw != KwInv && kw != KwInstr && !stmt_ended_) {
    pos_ = r0.start + static_cast<uint32_t>(kKeywords[kw].name.size());
  }
  while (!stmt_ended_) {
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
void Scanner::analyse_expression() {
  expr_mode_ = true;
  assign_ops_ = false;
  for (;;) {
    LineRecord& r = next_record();
    phrase_scan_ = false;
    next_token(r);
    const OperandClass cls = Analyser::classify_operand(text_of(r));
    if (cls != OperandClass::None) {
      r.kind = RecordKind::Number;
      r.operand = cls;
      if (r.delim == Token::Space || r.delim == Token::Tab) r.delim = Token::CountGap;
    } else {
      if (!else_met_) {
        pos_ = r.start;
        phrase_scan_ = true;
        next_token(r);
      }
      r.kind = RecordKind::ExprPart;
    }
    if (out_.record_count < kMaxRecords) ++out_.record_count;
    if (r.delim <= Token::LF || (if_mode_ && r.delim == Token::Then)) break;
  }
}

StatementError Scanner::check_arguments() const {
  using E = StatementError;
  const uint8_t record_count = out_.record_count;
  if (record_count == 0) return E::None;
  const LineRecord* records = out_.records;
  const LineRecord& r0 = records[0];
  switch (r0.kind) {
    case RecordKind::Label:
      return record_count >= 2 ? E::Strange : E::None;
    case RecordKind::Let:
      if (record_count == 1) return E::EmptyExpression;
      if (r0.delim != Token::Equal) return E::Strange;
      return E::None;
    case RecordKind::Keyword: {
      const int kw = r0.keyword;
      if (record_count < kKeywords[kw].min_records) return E::TooFew;
      if (record_count > kKeywords[kw].max_records) return E::TooMany;
      if (kw == KwInv) {
        const bool comma = records[1].delim == Token::Comma;
        if ((record_count == 2 && comma) || (record_count == 3 && !comma)) return E::Missing;
      }
      if (kw == KwBtn && records[1].delim != Token::Comma) return E::Missing;
      if (kw == KwIf && records[record_count - 1].delim != Token::Then) return E::IfWithoutThen;
      return E::None;
    }
    default:
      return kind_ == TextKind::SubstitutionExpression ? E::None : E::Line;
  }
}

void Scanner::run(StatementSpan& span) {
  if (trace_) trace_->trace("GW>", TraceStyle::Heading);

  span_ = &span;
  analyse_statement(span);
  span_ = nullptr;

  if (trace_) trace_->trace("\r\n", TraceStyle::Body);

  // A holding `if` lasts to the end of its line in the text.
  if (kind_ == TextKind::Text && stmt_ended_) end_else_at_line_end();

  // On to the next statement (a comment line that follows is passed over to its end).
  if (pos_ < n_) {
    pos_ = pos_ + sep_len_ <= n_ ? pos_ + sep_len_ : n_;
    check_statement_end();
  }

  const StatementError error = check_arguments();
  if (trace_) dump_records(span);
  if (error != StatementError::None) out_.record_count = 0;
  out_.span = span;
  out_.next_pos = pos_;
  out_.else_state = else_state_ == ScanElse::Holding ? ElseState::Holding : ElseState::None;
  out_.error = error;
}

// ---- Trace of option d ----

void Scanner::trace_token(const LineRecord& record) {
  std::string line = " |";
  line.append(text_of(record));
  line.append("|{");
  line.append(std::to_string(code(record.delim)));
  line.append("}");
  trace_->trace(line, TraceStyle::Body);
}

void Scanner::dump_records(const StatementSpan& span) {
  std::string line = "AD> analyse string: ";
  if (span.end > span.start && span.end <= n_) line.append(t_ + span.start, span.end - span.start);
  line.append("\r\n");
  trace_->trace(line, TraceStyle::Heading);

  char buf[64];
  std::snprintf(buf, sizeof buf, "AD> analyse_line return %d records\r\n", out_.record_count);
  trace_->trace(buf, TraceStyle::Body);
  for (uint32_t i = 0; i < out_.record_count; ++i) {
    const LineRecord& r = out_.records[i];
    const size_t kind = static_cast<size_t>(r.kind);
    std::snprintf(buf, sizeof buf, "AD>   %3u: %-9s: ", i,
                  kind < kKindNames.size() ? kKindNames[kind] : "?");
    line = buf;
    line.append(text_of(r));
    std::snprintf(buf, sizeof buf, "  {%u, %u, %d}\r\n", r.start, r.end, code(r.delim));
    line.append(buf);
    trace_->trace(line, TraceStyle::Body);
  }
  trace_->trace_pause();
}

}  // namespace

Analyser::Analyser(StatementCache& cache) : cache_(cache) {}

// ---- Tables ----

// A number is digits with at most one '.', never a lone '.'; a sign is an operator.
// `rnd` may be followed by digits only; `time` stands alone.
OperandClass Analyser::classify_operand(std::string_view text) {
  size_t n = text.size();
  if (n == 0) return OperandClass::None;
  if (n >= 3 && compare_nocase_n(text, "rnd", 3) == 0) {
    for (size_t i = 3; i < n; ++i) {
      if (!is_digit(static_cast<uint8_t>(text[i]))) return OperandClass::None;
    }
    return OperandClass::Random;
  }
  if (n == 4 && compare_nocase(text, "time") == 0) return OperandClass::Time;
  if (n == 1 && text[0] == '.') return OperandClass::None;
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      if (++dots > 1) return OperandClass::None;
    } else if (!is_digit(static_cast<uint8_t>(c))) {
      return OperandClass::None;
    }
  }
  return OperandClass::Number;
}

const std::string& error_message(StatementError error) {
  // By StatementError, None first.
  static const std::array<std::string, 9> messages = {
      "",
      utf8_to_cp866("в строке"),
      utf8_to_cp866(": пустое выражение"),
      utf8_to_cp866(": странная ошибка -- сообщите разработчику !"),
      utf8_to_cp866(": слишком мало параметров"),
      utf8_to_cp866(": слишком много параметров"),
      utf8_to_cp866(": пропущен необходимый параметр"),
      utf8_to_cp866(": if без then"),
      utf8_to_cp866("в подстановке: слишком много замен"),
  };
  static_assert(messages.size() == static_cast<size_t>(StatementError::SubstitutionLoop) + 1);
  return messages[static_cast<size_t>(error)];
}

// The statement cache. The analysis of a statement is a function of:
//   - the bytes of the text from the statement's start on, and the text's length
//     (the scans stop at the length): the cache serves only the designated text, whose
//     owner guarantees that its bytes never change while it is designated, and an
//     entry is found by the statement's start;
//   - the else state at the start: part of the entry's key;
//   - the kind of text (the else handling and the `$` end differ in a copy and in a
//     #...$ expression): the cache serves only the text itself, and a copy is never
//     the designated text anyway;
//   - option d (trace): its output and its wait for a key happen only while the
//     statement is analysed, so the cache is not used while it is on;
//   - instr_leave_spc, read only by an `instr` statement: such an entry records the
//     value it saw and is used only while the value is the same (else analysed anew);
//   - nothing else: the scan settings and the cursor are set by the analysis before
//     they are read, and the keyword table is constant.
// What it yields, and what a hit gives back: records[0, record_count) (records past
// record_count hold nothing of meaning), record_count, the span, the next position,
// the else state after the statement and the error code.
void Analyser::analyse(const char* text, uint32_t length, uint32_t pos, const AnalyseMode& mode,
                       Statement& out) {
  StatementSpan span{pos < length ? pos : length, 0};
  out.text = text;
  out.length = length;
  out.skip_rest_of_line = false;
  out.cached = nullptr;
  const bool use_cache =
      !mode.trace && mode.kind == TextKind::Text && cache_.holds(text, length);
  const uint32_t start = span.start;
  const uint8_t else_key = mode.else_state == ElseState::Holding ? 1 : 0;
  if (use_cache) {
    CachedStatement& c = cache_.entry(start, else_key);
    if (StatementCache::usable(c, [&mode] { return mode.leave_spaces; })) {
      cache_.give_back(c, out);
      return;
    }
  }
  out.records = out.storage;
  Scanner scanner(text, length, mode, out);
  scanner.run(span);
  if (use_cache) {
    KeptAnalysis kept;
    kept.record_count = out.record_count;
    kept.error = out.error;
    kept.else_state = out.else_state;
    kept.leave_read = scanner.leave_read();
    kept.leave_on = mode.leave_spaces;
    kept.span = out.span;
    kept.next_pos = out.next_pos;
    out.cached = &cache_.keep_analysis(start, else_key, kept, out.storage);
  }
}

}  // namespace zok
