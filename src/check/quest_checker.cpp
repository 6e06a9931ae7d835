#include "check/quest_checker.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "check/key_set.hpp"
#include "check/quest_reading.hpp"
#include "lang/analyser.hpp"
#include "lang/evaluator.hpp"
#include "lang/front_end.hpp"
#include "lang/statement_cache.hpp"
#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/at_once.hpp"
#include "platform/cp866.hpp"
#include "source/loader.hpp"
#include "source/location_table.hpp"
#include "source/source_map.hpp"

namespace zok {

namespace {

// Quest text (CP866) as a finding shows it: UTF-8, control bytes as blanks, cut to
// about 60 characters.
std::string shown(std::string_view cp866) {
  constexpr size_t kMax = 60;
  std::string s;
  for (char c : cp866.substr(0, kMax)) s.push_back(static_cast<uint8_t>(c) < 0x20 ? ' ' : c);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::string out = cp866_to_utf8(s);
  if (cp866.size() > kMax) out += "…";
  return out;
}

std::string quoted(std::string_view cp866) { return "«" + shown(cp866) + "»"; }

// An error line of play ("  Ошибка " and its message, CP866) as a finding's text,
// which the word "ошибка" already begins: the message alone, without the colon that
// joins it to the word on the screen.
std::string play_error_text(std::string_view message) {
  if (message.starts_with(": ")) message.remove_prefix(2);
  return cp866_to_utf8(message);
}

// The front end's output while the checker substitutes: the error lines kept, no
// trace.
class KeptErrors final : public FrontEndOutput {
 public:
  std::vector<std::string> lines;
  void error_line(std::string_view message) override { lines.emplace_back(message); }
  void trace(std::string_view, TraceStyle) override {}
  void trace_pause() override {}
};

// A name as lookups compare it: each byte folded.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(fold(static_cast<uint8_t>(c)));
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether every #...$ of text[start, end) has a value fixed by its text: numbers,
// operators and brackets (the words and, or, not included), and #$. A name, rnd,
// time, #%name$ or a quoted text makes the value one of the game's.
bool fixed_substitutions(const char* t, uint32_t start, uint32_t end) {
  int depth = 0;
  for (uint32_t i = start; i < end; ++i) {
    const char c = t[i];
    if (c == '#') {
      ++depth;
      continue;
    }
    if (depth == 0) continue;
    if (c == '$') {
      --depth;
      continue;
    }
    if (is_ascii_letter(c)) {
      uint32_t j = i;
      while (j < end && is_ascii_letter(t[j])) ++j;
      const std::string_view word(t + i, j - i);
      if (compare_nocase(word, "and") != 0 && compare_nocase(word, "or") != 0 &&
          compare_nocase(word, "not") != 0) {
        return false;
      }
      i = j - 1;
      continue;
    }
    if ((c >= '0' && c <= '9') || is_blank(c)) continue;
    if (std::string_view(".+-*/<>=()").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// The first word of a statement's text.
std::string_view first_word(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return text.substr(0, end);
}

// Whether the word at t[p] is `else` (any case) standing alone.
bool else_word_at(const char* t, uint32_t n, uint32_t p) {
  if (p + 4 > n || compare_nocase(std::string_view(t + p, 4), "else") != 0) return false;
  return p + 4 == n || is_blank(t[p + 4]) || is_statement_terminator(t[p + 4]);
}

// Whether two words differ by one letter (changed, added, dropped) or by two
// neighbours swapped, ignoring case: a keyword mistyped.
bool one_slip_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  auto same = [](char x, char y) { return fold(static_cast<uint8_t>(x)) == fold(static_cast<uint8_t>(y)); };
  size_t i = 0;
  while (i < a.size() && same(a[i], b[i])) ++i;
  if (i == a.size()) return a.size() != b.size();  // one added at the end (equal: no slip)
  if (a.size() == b.size()) {
    // Changed, or swapped with the next one.
    if (compare_nocase(a.substr(i + 1), b.substr(i + 1)) == 0) return true;
    return i + 1 < a.size() && same(a[i], b[i + 1]) && same(a[i + 1], b[i]) &&
           compare_nocase(a.substr(i + 2), b.substr(i + 2)) == 0;
  }
  return compare_nocase(a.substr(i), b.substr(i + 1)) == 0;  // one added
}

// What a line that does nothing was probably meant to be, as a hint ("" when unclear).
std::string do_nothing_hint(std::string_view word) {
  // A keyword run into what follows it: `if(a > 1)`.
  size_t letters = 0;
  while (letters < word.size() && ((word[letters] >= 'a' && word[letters] <= 'z') ||
                                   (word[letters] >= 'A' && word[letters] <= 'Z') ||
                                   word[letters] == '_')) {
    ++letters;
  }
  if (letters > 0 && letters < word.size()) {
    const int kw = keyword_index(word.substr(0, letters));
    if (kw >= 0) return ": после " + std::string(kKeywords[kw].name) + " нужен пробел";
  }
  if (word.size() >= 3) {
    for (const KeywordInfo& k : kKeywords) {
      if (k.name.size() >= 3 && one_slip_apart(word, k.name)) {
        return ": может быть, " + std::string(k.name) + "?";
      }
    }
  }
  return "";
}

// Reads the statements of a quest's walk, or of a part of it: each part of a walk
// read at once on several threads has a checker of its own, and the whole walk's takes
// over what the parts found.
class Checker final : public QuestReading::Reader {
 public:
  // For the quest that `reading` has loaded; same_name: for each of its files, the
  // first file of the same name.
  Checker(const QuestReading& reading, const std::vector<uint32_t>& same_name);

  void statement(const Statement& st, uint32_t pos, ElseState state, bool main_line) override;

  // Takes over what the checkers of the walk's parts found (this one has read nothing),
  // as if it had read their statements in the walk's order: each part's main line in
  // the order of the parts, then each part's else branches in the reverse order.
  void absorb(std::vector<std::unique_ptr<QuestReading::Reader>>& parts);
  // The labels defined twice: needs no statement, so it may run beside the walk.
  void find_labels_twice();
  // What only the whole quest tells, once the walk is read; then the findings into
  // the report.
  void finish(CheckReport& report);

 private:

  // A finding at a position of the prepared text, or at a place of a file. There is
  // one finding of a severity at a place: a file spliced in more than once has its
  // findings once.
  void add(Severity severity, uint32_t pos, std::string text) {
    add_at(severity, lookups_.locate(pos), std::move(text));
  }
  void add_at(Severity severity, const SourcePlace& place, std::string text) {
    if (!added_.insert(key(severity, place))) return;
    found_.push_back({place, Finding{severity, reading_.source_map().file_name(place.file),
                                     place.line, std::move(text)}});
  }
  // Whether the place of a position has no finding of the severity yet (so that the
  // words of one need not be made again).
  bool fresh(Severity severity, uint32_t pos) const {
    return !added_.contains(key(severity, lookups_.origin(pos)));
  }
  // A place and a severity as one number: the file (the first of its name), the
  // offset in it (a file's text is shorter than 4 GiB), the severity.
  uint64_t key(Severity severity, const SourcePlace& place) const {
    return (uint64_t{same_name_[place.file]} << 33) | (uint64_t{place.offset} << 1) |
           (severity == Severity::Warning ? 1 : 0);
  }

  // The text of a statement read in `state`: from its start to its terminator (after a
  // condition that held, an else ends it too), trailing blanks dropped.
  std::string_view statement_text(const Statement& st, ElseState state) const {
    uint32_t end = st.span.start;
    while (end < n_ && !is_statement_terminator(t_[end])) {
      if (state == ElseState::Holding && t_[end] == 'e' &&
          compare_nocase_n(std::string_view(t_ + end + 1, n_ - end - 1), "lse", 3) == 0) {
        break;
      }
      ++end;
    }
    while (end > st.span.start && is_blank(t_[end - 1])) --end;
    return std::string_view(t_ + st.span.start, end - st.span.start);
  }
  std::string_view record_text(const Statement& st, int i) const { return reading_.record_text(st, i); }
  std::string_view rest_from(const Statement& st, int i) const { return reading_.rest_from(st, i); }
  // Where the line that holds position p ends (its CR or NUL, or the text's end).
  // The first statement terminator at or after p; every position of [term_from_,
  // term_to_] finds the same one.
  uint32_t terminator(uint32_t p) {
    if (p >= term_from_ && p <= term_to_) return term_to_;
    term_from_ = p;
    while (p < n_ && !is_statement_terminator(t_[p])) ++p;
    term_to_ = p;
    return p;
  }
  void examine(const Statement& st, ElseState state, bool main_line);
  void examine_rejected(const Statement& st, ElseState state);
  // text: the statement as its finding shows it (by default, as read from the text).
  void check_expression(const Statement& st, uint32_t at, ElseState state,
                        std::optional<std::string_view> text = std::nullopt);
  void check_substituted(const Statement& st, uint32_t pos, ElseState state);
  void check_inv_name(const Statement& st);
  // Whether the target names an existing label.
  bool check_target(const Statement& st, int keyword, uint32_t at, std::string_view target);
  bool check_quotes(const Statement& st, ElseState state);
  void check_semicolon(const Statement& st, ElseState state);
  void report_held_assignments();
  bool is_string_name(const std::string& folded_name) const;
  void check_reach();
  void report_loading();

  const QuestReading& reading_;
  QuestReading::Lookups lookups_{reading_};
  const SourceMap& map() const { return reading_.source_map(); }
  const LocationTable& locations() const { return reading_.locations(); }
  uint32_t term_from_ = 1, term_to_ = 0;
  StatementCache cache_;  // never designated: each copy is read once
  Analyser analyser_{cache_};  // for the copies of substituted statements
  // Play's front end over a store that stays empty, for the #...$ whose values are
  // fixed by their text; its output keeps the error lines.
  KeptErrors kept_;
  QuietPlatform platform_;
  VariableStore store_{reading_.locations()};
  FrontEnd front_end_{kept_, store_, platform_, 0};
  bool substituted_ = false;  // the statement being read holds a #...$
  Statement copy_st_;  // a substituted statement's analysis
  Statement expr_st_;  // a substitution expression's analysis

  const char* t_ = nullptr;
  uint32_t n_ = 0;
  uint32_t count_ = 0;             // locations
  std::vector<uint32_t> first_location_;  // of each location's label

  std::set<uint32_t> if_lines_;   // where the lines that hold an `if` end

  // What reaches what: each (node, location) a jump or a button of the node names;
  // ends_[node] says its flow never runs on into the next location.
  struct Edge {
    uint32_t from;
    uint32_t to;
  };
  std::vector<Edge> edges_;
  std::vector<bool> ends_;  // the whole walk's, made from each part's ended_
  std::vector<uint32_t> ended_;  // the nodes whose flow a statement ends
  std::vector<std::string> dynamic_masks_;  // masks of targets built by #...$
  uint32_t dynamic_count_ = 0;
  uint32_t dynamic_first_ = 0;
  bool dynamic_first_in_branch_ = false;  // the first was met in an else branch
  std::set<std::string> items_;           // names `inv` adds (CP866)
  std::vector<std::string> item_masks_;   // masks of names built by #...$
  bool common_assigned_ = false;
  // What may be a string variable at run time: names (folded) and whether tokens is
  // used; the assignments from a name to a name (target, source); the errors of
  // assignments held until every statement has been read.
  std::unordered_set<std::string> string_names_;
  bool tokens_used_ = false;
  std::vector<std::pair<std::string, std::string>> copies_;
  struct Held {
    uint32_t at;
    std::string first_operand;  // folded
    std::string message;
  };
  std::vector<Held> held_;
  size_t next_semicolon_ = 0;  // where the last search of map().semicolons ended

  KeySet added_;  // the key of each finding
  const std::vector<uint32_t>& same_name_;  // for each file, the first file of the same name
  struct Found {
    SourcePlace place;
    Finding finding;
  };
  std::vector<Found> found_;
  // A finding made apart from the list, added to it later in its turn.
  struct Pending {
    Severity severity;
    SourcePlace place;
    std::string text;
  };
  std::vector<Pending> labels_twice_;
  // Where the findings and the held errors of else branches begin (all of the main
  // line's come first).
  bool in_branches_ = false;
  size_t found_in_branches_ = 0;
  size_t held_in_branches_ = 0;
};

// For each file of the map, the first file of the same name.
std::vector<uint32_t> first_of_each_name(const SourceMap& map) {
  std::map<std::string_view, uint32_t> firsts;
  std::vector<uint32_t> out;
  for (uint32_t f = 0; f < map.file_count(); ++f) {
    out.push_back(firsts.emplace(map.file_name(f), f).first->second);
  }
  return out;
}

Checker::Checker(const QuestReading& reading, const std::vector<uint32_t>& same_name)
    : reading_(reading), t_(reading.text()), n_(reading.size()), count_(reading.location_count()),
      same_name_(same_name) {}

void Checker::absorb(std::vector<std::unique_ptr<QuestReading::Reader>>& readers) {
  std::vector<Checker*> parts;
  for (auto& r : readers) parts.push_back(static_cast<Checker*>(r.get()));
  // How many of a part's findings and held errors its main line made.
  auto found_main = [](Checker* c) {
    return c->in_branches_ ? c->found_in_branches_ : c->found_.size();
  };
  auto held_main = [](Checker* c) { return c->in_branches_ ? c->held_in_branches_ : c->held_.size(); };
  auto take_found = [this](Checker* c, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      Found& f = c->found_[i];
      if (added_.insert(key(f.finding.severity, f.place))) found_.push_back(std::move(f));
    }
  };
  auto take_held = [this](Checker* c, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) held_.push_back(std::move(c->held_[i]));
  };
  // The walk's order: the main lines, then the else branches of the last part first.
  for (Checker* c : parts) {
    take_found(c, 0, found_main(c));
    take_held(c, 0, held_main(c));
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    take_found(*it, found_main(*it), (*it)->found_.size());
    take_held(*it, held_main(*it), (*it)->held_.size());
  }
  // The first target built by #...$: on the first main line that has one, else in the
  // branches read first.
  Checker* first = nullptr;
  for (Checker* c : parts) {
    if (c->dynamic_count_ > 0 && !c->dynamic_first_in_branch_) {
      first = c;
      break;
    }
  }
  for (auto it = parts.rbegin(); first == nullptr && it != parts.rend(); ++it) {
    if ((*it)->dynamic_count_ > 0) first = *it;
  }
  if (first != nullptr) dynamic_first_ = first->dynamic_first_;
  ends_.assign(count_ + 1, false);
  for (Checker* c : parts) {
    edges_.insert(edges_.end(), c->edges_.begin(), c->edges_.end());
    for (uint32_t node : c->ended_) ends_[node] = true;
    for (std::string& mask : c->dynamic_masks_) dynamic_masks_.push_back(std::move(mask));
    dynamic_count_ += c->dynamic_count_;
    items_.merge(c->items_);
    for (std::string& mask : c->item_masks_) item_masks_.push_back(std::move(mask));
    common_assigned_ = common_assigned_ || c->common_assigned_;
    string_names_.merge(c->string_names_);
    tokens_used_ = tokens_used_ || c->tokens_used_;
    for (auto& copy : c->copies_) copies_.push_back(std::move(copy));
  }
}

void Checker::finish(CheckReport& report) {
  report_held_assignments();
  if (dynamic_count_ > 0) {
    add(Severity::Warning, dynamic_first_,
        "цели goto, proc, btn и save, собранные подстановкой #...$, не проверены (всего: " +
            std::to_string(dynamic_count_) + ")");
  }
  for (Pending& p : labels_twice_) add_at(p.severity, p.place, std::move(p.text));
  check_reach();
  report_loading();

  std::stable_sort(found_.begin(), found_.end(), [this](const Found& a, const Found& b) {
    const uint32_t fa = same_name_[a.place.file], fb = same_name_[b.place.file];
    if (fa != fb) return fa < fb;
    if (a.place.line != b.place.line) return a.place.line < b.place.line;
    return a.place.offset < b.place.offset;
  });
  report.findings.reserve(found_.size());
  for (Found& f : found_) report.findings.push_back(std::move(f.finding));
}

// Each statement as the walk reads it; the lines that hold an `if` are noted for the
// `else` that may follow on them.
void Checker::statement(const Statement& st, uint32_t pos, ElseState state, bool main_line) {
  if (!main_line && !in_branches_) {
    in_branches_ = true;
    found_in_branches_ = found_.size();
    held_in_branches_ = held_.size();
  }
  substituted_ = lookups_.substituted(pos);
  examine(st, state, main_line);
  if (substituted_) check_substituted(st, pos, state);
  const LineRecord& r0 = st.records[0];
  if (st.record_count > 0 && r0.kind == RecordKind::Keyword && r0.keyword == KwIf) {
    if_lines_.insert(lookups_.line_end(st.span.start));
  }
}

void Checker::examine(const Statement& st, ElseState state, bool main_line) {
  const uint32_t node = lookups_.node_of(st.span.start);
  const bool substituted = substituted_;
  if (st.record_count == 0) {
    if (!substituted) examine_rejected(st, state);
    return;
  }
  const LineRecord& r0 = st.records[0];
  if (r0.kind == RecordKind::Let) {
    if (compare_nocase(record_text(st, 0), "common") == 0) common_assigned_ = true;
    if (!substituted && !check_quotes(st, state)) check_expression(st, st.span.start, state);
    return;
  }
  if (r0.kind != RecordKind::Keyword) return;
  const int kw = r0.keyword;
  // Flow that never runs on past this statement, when it is not part of an `if`.
  const bool unconditional = main_line && state == ElseState::None;
  switch (kw) {
    case KwIf:
      if (!substituted) check_expression(st, st.span.start, state);
      break;
    case KwPrint:
    case KwP:
    case KwPrintln:
    case KwPln:
    case KwBtn:
      check_semicolon(st, state);
      if (kw == KwBtn) check_target(st, kw, st.records[1].start, record_text(st, 1));
      break;
    case KwGoto:
    case KwProc:
    case KwSave:
      if (st.record_count >= 2) {
        const bool found = check_target(st, kw, st.records[1].start, rest_from(st, 1));
        // A goto that finds its label ends the flow; one built by #...$ may not.
        if (kw == KwGoto && unconditional && found) ended_.push_back(node);
      }
      break;
    case KwEnd:
    case KwQuit:
      if (unconditional) ended_.push_back(node);
      break;
    case KwInstr:
      if (st.record_count >= 2) string_names_.insert(folded(record_text(st, 1)));
      break;
    case KwTokens:
      tokens_used_ = true;
      break;
    case KwInv: {
      if (!substituted) check_inv_name(st);
      if (r0.delim == Token::MinusSign) break;
      const int name_record = st.records[1].delim == Token::Comma ? 2 : 1;
      if (name_record >= st.record_count) break;
      const std::string_view name = rest_from(st, name_record);
      if (substituted && name.find('#') != std::string_view::npos) {
        item_masks_.push_back(target_mask(name));
      } else {
        items_.emplace(name);
      }
      break;
    }
    default:
      break;
  }
}

// A statement the analysis left without records: rejected by its rules (with the
// error play shows), a line that does nothing, or nothing at all.
void Checker::examine_rejected(const Statement& st, ElseState state) {
  const uint32_t at = st.span.start;
  if (!fresh(Severity::Error, at)) return;
  const std::string_view text = statement_text(st, state);
  const std::string_view word = first_word(text);
  if (st.error != StatementError::None) {
    const std::string play_line = play_error_text(error_message(st.error));
    if (st.error == StatementError::IfWithoutThen) {
      if (check_quotes(st, state)) return;
      if (text.size() >= 4 && compare_nocase(text.substr(text.size() - 4), "then") == 0) {
        add(Severity::Error, at,
            play_line + " (" + shown(text) +
                "): за then в той же строке должен стоять оператор, if занимает одну строку");
        return;
      }
    }
    std::string message = play_line + " (" + shown(text) + ")";
    if (keyword_index(word) == KwBtn && text.find(',') == std::string_view::npos) {
      message += ": после метки кнопки нужна запятая";
    }
    add(Severity::Error, at, std::move(message));
    return;
  }
  if (at >= n_ || is_statement_terminator(t_[at])) return;  // an empty statement
  if (else_word_at(t_, n_, at)) {
    // After a condition that held, a lower-case else ends the statement at once; an
    // else on the line of an if is that if's own; any other stands alone.
    if (state == ElseState::None && !if_lines_.contains(lookups_.line_end(at))) {
      add(Severity::Error, at,
          "else без if (" + shown(text) + "): else стоит в одной строке со своим if");
    }
    return;
  }
  // A directive the loader left in the text is reported with the include.
  if (word.starts_with("include")) {
    std::string_view rest = text.substr(7);
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '"') return;
  }
  if (keyword_index(word) == KwInstr) {
    add(Severity::Error, at, "instr без знака = ничего не делает (" + shown(text) + ")");
    return;
  }
  std::string hint = do_nothing_hint(word);
  // What follows an `&` is a statement of its own.
  uint32_t before = at;
  while (before > 0 && is_blank(t_[before - 1])) --before;
  if (hint.empty() && before > 0 && t_[before - 1] == '&') {
    hint = ": «&» делит строку на операторы (знак & пишется ##38$)";
  }
  add(Severity::Error, at,
      "строка ничего не делает: это не метка, не оператор и не присваивание (" + shown(text) + ")" +
          hint);
}

// The expression of an assignment or the condition of an `if`, read as play evaluates
// it: an error play shows whatever the values is reported at `at` with play's
// message. An assignment whose first operand is a quoted text sets a string and
// evaluates nothing.
void Checker::check_expression(const Statement& st, uint32_t at, ElseState state,
                               std::optional<std::string_view> text) {
  if (st.record_count < 2) return;
  const LineRecord& r0 = st.records[0];
  const bool let = r0.kind == RecordKind::Let;
  // Each quoted text met is the string variable of its name from then on.
  for (int i = 1; i < st.record_count; ++i) {
    const std::string_view operand = record_text(st, i);
    if (VariableStore::is_literal(operand)) {
      string_names_.insert(folded(operand.substr(1, operand.size() - 2)));
    }
  }
  if (let) {
    const std::string_view first = record_text(st, 1);
    if (VariableStore::is_literal(first)) {
      // The variable a quoted text is assigned to is a string variable from then on.
      string_names_.insert(folded(record_text(st, 0)));
      return;
    }
    copies_.push_back({folded(record_text(st, 0)), folded(first)});
  }
  uint32_t index = 1;
  const EvalStatus status = Evaluator::parse(st, index);
  if (status == EvalStatus::Ok || !fresh(Severity::Error, at)) return;
  std::string message = play_error_text(error_message(status)) + " (" +
                        shown(text ? *text : statement_text(st, state)) + ")";
  if (let) {
    // Known once every statement has been read: whether the first operand may be a
    // string variable, whose assignment play makes without reading the rest.
    held_.push_back({at, folded(record_text(st, 1)), std::move(message)});
  } else {
    add(Severity::Error, at, std::move(message));
  }
}

// The assignments' errors held back: a first operand that the quest makes a string
// variable anywhere (a quoted text of that name, instr, tokens' parts, an assignment
// from a string, the location variables play keeps) makes play copy the string and
// ignore the rest, so that whether play shows the error depends on the order of the
// game; only the others are reported.
void Checker::report_held_assignments() {
  for (const char* name : {"current_loc", "previous_loc", "last_btn_caption"}) {
    string_names_.insert(folded(name));
  }
  // An assignment from a string variable makes its target one.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [target, source] : copies_) {
      if (is_string_name(source) && string_names_.insert(target).second) grew = true;
    }
  }
  for (Held& h : held_) {
    if (!is_string_name(h.first_operand)) add(Severity::Error, h.at, std::move(h.message));
  }
}

bool Checker::is_string_name(const std::string& folded_name) const {
  if (string_names_.contains(folded_name)) return true;
  // tokens writes token1, token2, ...
  if (!tokens_used_ || !folded_name.starts_with(folded("token")) || folded_name.size() == 5) {
    return false;
  }
  return std::all_of(folded_name.begin() + 5, folded_name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A statement with #...$. When each value is fixed by its text, the statement is
// substituted as play substitutes it and its copy analysed as play analyses it; any
// other has the expressions of its innermost #...$ read (their errors do not depend
// on the values), and the rest is left for play.
void Checker::check_substituted(const Statement& st, uint32_t pos, ElseState state) {
  const SubstitutionPair pair = lookups_.substitution(pos);
  if (!fresh(Severity::Error, st.span.start)) return;
  if (fixed_substitutions(t_, pos, pair.end)) {
    Substituter& subst = front_end_.substituter();
    kept_.lines.clear();
    const bool copied = subst.substitute(t_, n_, pos, state, nullptr);
    const std::string_view whole(t_ + st.span.start, pair.end - std::min(pair.end, st.span.start));
    if (!kept_.lines.empty()) {
      add(Severity::Error, st.span.start,
          play_error_text(kept_.lines.front()) + " (" + shown(whole) + ")");
    }
    if (copied) {
      AnalyseMode mode;
      mode.kind = TextKind::Copy;
      mode.else_state = state;
      analyser_.analyse(subst.copy_text(), subst.copy_length(), kTextStart, mode, copy_st_);
      const std::string_view copy(subst.copy_text() + kTextStart, subst.copy_length() - kTextStart);
      if (copy_st_.error != StatementError::None) {
        add(Severity::Error, st.span.start,
            play_error_text(error_message(copy_st_.error)) + " (" + shown(copy) + ")");
      } else if (copy_st_.record_count > 0) {
        const LineRecord& r0 = copy_st_.records[0];
        if (r0.kind == RecordKind::Let || (r0.kind == RecordKind::Keyword && r0.keyword == KwIf)) {
          check_expression(copy_st_, st.span.start, state, copy);
        }
      }
    }
    subst.release();
    return;
  }
  // The innermost pairs: a # with no # before its $.
  for (uint32_t i = pos; i < pair.end; ++i) {
    if (t_[i] != '#') continue;
    uint32_t j = i + 1;
    while (j < pair.end && t_[j] != '#' && t_[j] != '$') ++j;
    if (j >= pair.end || t_[j] != '$') continue;
    uint32_t q = i + 1;
    while (q < j && is_blank(t_[q])) ++q;
    // ##code$ and #/$ are the text output's; #$ and #%name$ have no expression.
    if (q == j || t_[q] == '%' || t_[q] == '/' || (q == i + 1 && i > 0 && t_[i - 1] == '#')) continue;
    AnalyseMode mode;
    mode.kind = TextKind::SubstitutionExpression;
    analyser_.analyse(t_, n_, i + 1, mode, expr_st_);
    std::string message;
    if (expr_st_.error != StatementError::None) {
      message = play_error_text(error_message(expr_st_.error));
    } else {
      uint32_t index = 0;
      const EvalStatus status = Evaluator::parse(expr_st_, index);
      if (status != EvalStatus::Ok) message = play_error_text(error_message(status));
    }
    if (!message.empty()) {
      add(Severity::Error, st.span.start,
          message + " (" + shown(std::string_view(t_ + i, j + 1 - i)) + ")");
      return;
    }
  }
}

// `inv+ 2 apple`: a count without its comma becomes part of the item's name.
void Checker::check_inv_name(const Statement& st) {
  if (st.record_count < 2 || st.records[1].delim == Token::Comma) return;
  const std::string_view name = rest_from(st, 1);
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits == name.size() || !is_blank(name[digits])) return;
  std::string_view item = name.substr(digits);
  while (!item.empty() && is_blank(item.front())) item.remove_prefix(1);
  if (item.empty()) return;
  const std::string count(name.substr(0, digits));
  const Token sign = st.records[0].delim;
  const std::string keyword = sign == Token::MinusSign ? "inv-" : sign == Token::PlusSign ? "inv+" : "inv";
  add(Severity::Warning, st.span.start,
      "вещь получит имя " + quoted(name) + ": может быть, пропущена запятая после числа (" +
          keyword + " " + count + ", " + shown(item) + ")?");
}

// A label named by goto, proc, btn or save.
bool Checker::check_target(const Statement& st, int keyword, uint32_t at, std::string_view target) {
  const uint32_t node = lookups_.node_of(st.span.start);
  if (target.find('#') != std::string_view::npos && substituted_) {
    if (dynamic_count_++ == 0) {
      dynamic_first_ = at;
      dynamic_first_in_branch_ = in_branches_;
    }
    dynamic_masks_.push_back(target_mask(target));
    return false;
  }
  const uint32_t index = locations().find_location_shared(target);
  if (index < count_) {
    edges_.push_back({node, index});
    return true;
  }
  if (!fresh(Severity::Error, at)) return false;
  add(Severity::Error, at,
      std::string(kKeywords[keyword].name) +
          (target.empty() ? std::string(": метка не указана") : ": нет метки " + quoted(target)));
  return false;
}

// An expression whose quote is never closed: the rest of the statement went into it
// (an `&` or `;` inside quotes still ends the statement).
bool Checker::check_quotes(const Statement& st, ElseState state) {
  const std::string_view text = statement_text(st, state);
  bool in_quotes = false;
  size_t open = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && in_quotes && i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      continue;
    }
    if (text[i] != '"') continue;
    in_quotes = !in_quotes;
    open = i;
  }
  if (!in_quotes) return false;
  std::string message = "незакрытая кавычка (" + shown(text) + ")";
  if (st.error != StatementError::None) {
    message += ": в игре это ошибка «" + play_error_text(error_message(st.error)) + "»";
  }
  add(Severity::Error, st.span.start + static_cast<uint32_t>(open), std::move(message));
  return true;
}

// A ";" comment that loading cut out of printed text (a caption included).
void Checker::check_semicolon(const Statement& st, ElseState state) {
  // The notes are in the order of their positions, and so, mostly, are the
  // statements: the search goes on from where the last one ended. Where no else may
  // end the statement, a note at its terminator lies before the next statement:
  // without one there, the terminator need not be looked for.
  const std::vector<SemicolonNote>& notes = map().semicolons;
  auto first_at_or_after = [&notes, this](uint32_t pos) {
    size_t k = next_semicolon_;
    const bool behind = k > 0 && (k > notes.size() || notes[k - 1].pos >= pos);
    const bool far = k + 8 < notes.size() && notes[k + 8].pos < pos;
    if (behind || far) {
      k = static_cast<size_t>(
          std::lower_bound(notes.begin(), notes.end(), pos,
                           [](const SemicolonNote& n, uint32_t p) { return n.pos < p; }) -
          notes.begin());
    }
    while (k < notes.size() && notes[k].pos < pos) ++k;
    return next_semicolon_ = k;
  };
  size_t k = first_at_or_after(st.span.start);
  if (k == notes.size() || (state == ElseState::None && notes[k].pos > st.next_pos)) return;
  const uint32_t end = terminator(st.span.start);
  k = first_at_or_after(end);
  if (k == notes.size() || notes[k].pos != end) return;
  const int last = st.record_count - 1;
  if (last < 1) return;
  std::string_view printed = record_text(st, last);
  while (!printed.empty() && is_blank(printed.back())) printed.remove_suffix(1);
  if (printed.empty()) return;  // a comment after the bare keyword
  // A comment set off by a blank is meant as one; a ";" right after a word was meant
  // to be shown.
  if (is_blank(t_[end - 1])) return;
  const SemicolonNote& note = notes[k];
  add_at(Severity::Warning, note.place,
         "«;» в тексте начинает комментарий: " + quoted(note.text) +
             " не будет показано (точка с запятой пишется ##59$)");
}

// Labels defined twice: the later one is never reached by its name. Made beside the
// walk (it needs no statement), added once it is read.
void Checker::find_labels_twice() {
  first_location_ = locations().first_locations();
  // The first definitions are met in an order of their own: each kind of place keeps
  // a hint of its own for the map.
  SourceMap::Hint here_hint, first_hint;
  size_t twice = 0;
  for (uint32_t i = 0; i < count_; ++i) twice += first_location_[i] != i ? 1 : 0;
  KeySet places;
  places.reserve(twice);
  for (uint32_t i = 0; i < count_; ++i) {
    const uint32_t first = first_location_[i];
    if (first == i) continue;
    // A file spliced in more than once has its labels reported once.
    const uint32_t at = locations().at(i).name_start;
    if (!places.insert(key(Severity::Error, map().origin(at, here_hint)))) continue;
    const SourcePlace here = map().locate(at, here_hint);
    const SourcePlace there = map().locate(locations().at(first).name_start, first_hint);
    std::string text;
    text.reserve(160);
    text += "метка ";
    text += quoted(locations().name(i));
    text += " уже есть ";
    // A file spliced in more than once defines its labels again at the same place.
    if (map().file_name(there.file) == map().file_name(here.file) && there.line == here.line) {
      text += "в другой вставке этого файла";
    } else {
      text += "в " + map().file_name(there.file) + ":" + std::to_string(there.line);
    }
    text += ", сюда по ней не попасть";
    labels_twice_.push_back({Severity::Error, here, std::move(text)});
  }
}

// Locations that nothing reaches: the game starts at the text's start and runs on
// past labels until a statement ends the flow; buttons, goto, proc and save lead to
// their labels; the common location, item actions of items the quest adds, and
// whatever a target built by #...$ may name count as reached.
void Checker::check_reach() {
  std::vector<bool> reached(count_ + 1, false);
  std::vector<uint32_t> queue;
  auto reach = [&](uint32_t node) {
    if (node <= count_ && !reached[node]) {
      reached[node] = true;
      queue.push_back(node);
    }
  };
  reach(count_);
  std::vector<bool> action_has_item(count_, false);
  const std::vector<std::string_view> items(items_.begin(), items_.end());
  reading_.reach_without_ways(common_assigned_, dynamic_masks_, items, item_masks_, reach,
                              [&](uint32_t i, bool added) {
                                action_has_item[i] = added;
                                if (added) {
                                  reach(i);
                                } else {
                                  add(Severity::Warning, locations().at(i).name_start,
                                      "действие " + quoted(locations().name(i)) +
                                          ": вещь для него нигде не добавляется (нет inv с таким "
                                          "именем)");
                                }
                              });
  // The edges grouped by the node they leave.
  std::vector<uint32_t> first_edge(count_ + 2, 0);
  for (const Edge& e : edges_) ++first_edge[e.from + 1];
  for (uint32_t i = 0; i <= count_; ++i) first_edge[i + 1] += first_edge[i];
  std::vector<uint32_t> targets(edges_.size());
  {
    std::vector<uint32_t> fill(first_edge.begin(), first_edge.end() - 1);
    for (const Edge& e : edges_) targets[fill[e.from]++] = e.to;
  }
  while (!queue.empty()) {
    const uint32_t node = queue.back();
    queue.pop_back();
    for (uint32_t k = first_edge[node]; k < first_edge[node + 1]; ++k) reach(targets[k]);
    // Flow runs on into the next location.
    const uint32_t next = node == count_ ? 0 : node + 1;
    if (!ends_[node] && next < count_) reach(next);
  }
  std::vector<bool> action(count_, false);
  for (uint32_t i : locations().use_locations()) action[i] = true;
  std::vector<uint32_t> unreached;
  for (uint32_t i = 0; i < count_; ++i) {
    if (reached[i]) continue;
    // Reported already: an action without an item, a label defined before.
    if ((action[i] && !action_has_item[i]) || first_location_[i] != i) continue;
    unreached.push_back(i);
  }
  // Their warnings are many in a long quest: made in two halves at once, added in order.
  const size_t half = unreached.size() / 2;
  std::vector<Pending> warnings[2];
  auto warn = [this, &unreached](size_t from, size_t to, std::vector<Pending>& out) {
    SourceMap::Hint hint;
    out.reserve(to - from);
    for (size_t k = from; k < to; ++k) {
      const uint32_t i = unreached[k];
      std::string text;
      text.reserve(256);
      text += "локация ";
      text += quoted(locations().name(i));
      text += " недостижима: к ней не ведут ни btn, ни goto, ни proc, и предыдущая локация в неё "
              "не переходит";
      const SourcePlace place = map().locate(locations().at(i).name_start, hint);
      out.push_back({Severity::Warning, place, std::move(text)});
    }
  };
  run_at_once({[&] { warn(0, half, warnings[0]); },
               [&] { warn(half, unreached.size(), warnings[1]); }});
  for (std::vector<Pending>& list : warnings) {
    for (Pending& p : list) add_at(p.severity, p.place, std::move(p.text));
  }
}

// What loading passed over: includes left in the text, characters the code page
// lacks.
void Checker::report_loading() {
  for (const IncludeNote& note : map().includes) {
    if (note.in_comment) continue;
    add_at(Severity::Warning, note.place,
           "include \"" + shown(note.name) + "\"" + cp866_to_utf8(include_problem_text(note.problem)));
  }
  for (const LossyNote& note : map().lossy) {
    const std::string replaced =
        ", он заменён на " + quoted(std::string(1, static_cast<char>(note.replacement)));
    std::string message;
    if (note.malformed) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%02X", note.byte);
      message = std::string("байт ") + byte + " не читается как UTF-8" + replaced;
    } else {
      std::string what;
      if (note.character != 0) {
        what = "знака «";
        append_utf8(what, note.character);
        what += "»";
      } else {
        what = "знака с кодом 98 в Windows-1251";  // the one byte that stands for no character
      }
      message = "в кодировке CP866 нет " + what + replaced;
    }
    if (note.count > 1) message += " (таких знаков в строке: " + std::to_string(note.count) + ")";
    add_at(Severity::Warning, note.place, std::move(message));
  }
}

}  // namespace

bool CheckReport::has_errors() const {
  if (!loaded) return true;
  for (const Finding& f : findings) {
    if (f.severity == Severity::Error) return true;
  }
  return false;
}

CheckReport check_quest(const std::string& path, const SourceOptions& options, FileSystem& files,
                        std::string_view key_material, unsigned parts) {
  CheckReport report;
  QuestReading reading(path, options, files, key_material);
  if (!reading.load(report.problems)) return report;
  report.loaded = true;
  const std::vector<uint32_t> same_name = first_of_each_name(reading.source_map());
  Checker checker(reading, same_name);
  std::vector<std::unique_ptr<QuestReading::Reader>> read = reading.walk_in_parts(
      [&] { return std::make_unique<Checker>(reading, same_name); }, parts,
      [&checker] { checker.find_labels_twice(); });
  checker.absorb(read);
  checker.finish(report);
  return report;
}

std::string format_finding(const Finding& finding) {
  return finding.file + ":" + std::to_string(finding.line) +
         (finding.severity == Severity::Error ? ": ошибка: " : ": предупреждение: ") + finding.text;
}

}  // namespace zok
