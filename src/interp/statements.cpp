// The statements that the executor dispatches to: text, assignment, if, btn, the
// inventory and text statements, input, anykey, pause and save.

#include <cmath>
#include <string>

#include "interp/executor.hpp"
#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/cp866.hpp"
#include "records/saved_game.hpp"

namespace zok {

namespace {

// A button's caption is shown whole up to this length (with the blank on either side
// it fills 79 columns); a longer one is cut and marked, to the same length.
constexpr size_t kCaptionWidth = 77;
constexpr std::string_view kCutMark = " >";
// The longest pause: its milliseconds as an unsigned 32-bit number.
constexpr double kLongestPauseMs = UINT32_MAX;

}  // namespace

void Executor::print_record(int keyword) {
  if (statement_.record_count > 1) {
    console_.set_text_color(console_.styles().text);
    console_.print_text(record_text(1));
  }
  if (keyword == KwPrintln || keyword == KwPln) console_.end_line();
}

// name = expression. When the first operand denotes a string (a string variable or
// a quoted text), the target becomes a string with that text and the rest of the
// expression is not looked at; otherwise the value is stored as a number.
void Executor::do_assignment() {
  std::string_view name = record_text(0);
  if (statement_.record_count < 2) return;
  CachedStatement* known = cached_statement();
  if (const Variable* source = store_.find_variable_of_type(record_text(1), false, true,
                                                      known ? &known->first_operand_name() : nullptr)) {
    // A location shown again changes no variable, string ones included.
    if (store_.replaying()) return;
    std::string text = source->text;  // the target may be the source itself
    if (const Variable* target = store_.find_variable_of_type(name, false, true))
      store_.set_text(*target, text);
    else
      store_.create_string(false, VariableKind::Ordinary, name, text);
    return;
  }
  uint32_t index = 1;
  double value = evaluator_.evaluate(statement_, index);
  store_.assign_number(value, false, name, AssignMode::Set, known ? &known->target_name() : nullptr);
}

// if condition then statements [else statements]: one line. A condition holds when
// its value is not 0 (a fraction such as 0.5 holds too, like any non-zero value in
// `and`, `or` and `not`).
Executor::Flow Executor::do_if(Run& run) {
  uint32_t index = 1;
  double value = evaluator_.evaluate(statement_, index);
  const LineRecord& last = statement_.records[index];
  uint32_t p = last.end;
  const char* t = reader_.text;
  while (p < reader_.length && is_blank(t[p])) ++p;
  // The then-branch begins behind the `then` that ended the condition.
  static constexpr std::string_view kThen = "then";
  reader_.pos = std::min(p + static_cast<uint32_t>(kThen.size()), reader_.length);
  if (value != 0) {
    run.may_release_copy = false;  // the then-branch is read from the copy
    reader_.else_state = ElseState::Holding;
  } else {
    reader_.pos = find_else(reader_.pos, false);
    step_over_statement_end();
    if_false_ = true;
  }
  return Flow::Next;
}

void Executor::do_btn() {
  const uint32_t count = locations_.count();
  uint32_t target = locations_.find_location(record_text(1));
  bool phantom = target >= count;
  if (phantom) {
    const Variable* hide = store_.specials().hide_phantoms;
    if (hide && hide->value != 0) return;
    target = count;
  }
  if (console_.button_count() >= kMaxButtons) return;
  std::string_view caption = rest_from(2);
  if (caption.size() > kCaptionWidth) {
    std::string cut(caption.substr(0, kCaptionWidth - kCutMark.size()));
    cut += kCutMark;
    console_.add_button(target, cut, phantom);
  } else {
    console_.add_button(target, caption, phantom);
  }
}

void Executor::do_inv() {
  double sign = statement_.records[0].delim == Token::MinusSign ? -1 : 1;
  double amount = 1;
  int name_record = 1;
  if (statement_.records[1].delim == Token::Comma) {
    amount = leading_number(record_text(1));
    name_record = 2;
  }
  store_.assign_number(sign * amount, true, rest_from(name_record), AssignMode::Add);
}

void Executor::do_invkill() {
  if (store_.replaying()) return;  // a replay changes nothing
  if (statement_.record_count < 2) {
    store_.delete_all(DeleteScope::Items);
    return;
  }
  store_.delete_variable(store_.find_variable(rest_from(1), true));
}

// tokens name: splits a string variable into token1, token2, ... and tokens_num, at
// the bytes of tokens_delim ("char": into single characters).
void Executor::do_tokens() {
  static const std::string kTokensNum = "tokens_num";
  const Variable* v = store_.find_variable_of_type(record_text(1), false, true);
  if (!v) {
    store_.assign_number(0, false, kTokensNum, AssignMode::Set);
    return;
  }
  const std::string text = v->text;  // the variable may be one of the parts
  const Variable* delim_var = store_.specials().tokens_delim;
  const std::string delims = delim_var ? delim_var->text : std::string();
  const bool by_char = compare_nocase(delims, "char") == 0;
  bool is_delim[256] = {};
  for (unsigned char c : delims) is_delim[c] = true;
  uint32_t n = 0;
  char name[32];
  auto store_part = [&](std::string_view part) {
    ++n;
    int len = std::snprintf(name, sizeof name, "token%u", n);
    store_.assign_string(false, std::string_view(name, static_cast<size_t>(len)), part);
  };
  if (by_char) {
    for (size_t i = 0; i < text.size(); ++i) store_part(std::string_view(text).substr(i, 1));
  } else {
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && is_delim[static_cast<unsigned char>(text[i])]) ++i;
      size_t begin = i;
      while (i < text.size() && !is_delim[static_cast<unsigned char>(text[i])]) ++i;
      if (i > begin) store_part(std::string_view(text).substr(begin, i - begin));
    }
  }
  store_.assign_number(n, false, kTokensNum, AssignMode::Set);
}

// input name: a line typed at the cursor (Console::read_line); a number variable
// takes the number at its start.
void Executor::do_input() {
  std::string_view name = record_text(1);
  const Variable* v = store_.find_variable(name, false);
  if (!v) v = store_.find_variable(name, true);
  // A location shown again does not ask again: the answer was given already. Its line
  // still ends, so that the text around it is laid out as when it was asked.
  if (store_.replaying()) {
    console_.end_line();
    console_.mark_seen();
    return;
  }

  const std::string typed = console_.read_line();
  console_.end_line();
  console_.mark_seen();

  if (v && v->is_string) {
    store_.set_text(*v, typed);
  } else if (v) {
    store_.set_number(*v, leading_number(typed));  // no assignment effects
  } else {
    store_.create_number(leading_number(typed), false, VariableKind::Ordinary, name);
  }
}

void Executor::do_anykey() {
  platform_.present();
  if (!store_.replaying()) {
    const std::optional<uint8_t> value = console_.wait_any_key();
    if (statement_.record_count > 1 && value) {
      store_.assign_number(*value, false, record_text(1), AssignMode::Set);
    }
  }
  console_.mark_seen();
}

// pause ms: ends the run with the buttons so far; the deadline is whole seconds on
// the 91-units-a-second clock. A negative length waits no time.
void Executor::do_pause(Run& run) {
  double ms = std::trunc(leading_number(record_text(1)));
  int64_t seconds = 0;
  if (ms > 0) seconds = static_cast<int64_t>(std::min(ms, kLongestPauseMs)) / 1000;
  console_.mark_seen();
  run.pause_deadline = platform_.clock91() + static_cast<uint32_t>(seconds * 91);
}

void Executor::do_save(const Run& run) {
  console_.set_text_color(console_.styles().text);
  console_.print_formatted("[saving %s] ", utf8_to_cp866(saver_.path()).c_str());
  const uint32_t count = locations_.count();
  uint32_t target = statement_.record_count > 1 ? locations_.find_location(rest_from(1))
                                               : run.location;
  if (target >= count) {
    static const std::string not_found = "tag not found";
    console_.print_line(not_found);
    return;
  }
  std::vector<std::string> lost;
  saver_.save(locations_.name(target), store_, &lost);
  if (!lost.empty()) {
    std::string names;
    for (const auto& n : lost) names += (names.empty() ? "" : ", ") + n;
    console_.print_formatted("%s",
                             (utf8_to_cp866("[не сохранено: ") + names + "]").c_str());
  }
  console_.end_line();
}

}  // namespace zok
