#pragma once
// What the language front end's unit tests share: an analyser, evaluator and
// substituter over a fake platform, a real console and variable store, and a text
// held in a buffer of exactly its own size (so that AddressSanitizer catches any read
// past its final NUL).

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "lang/analyser.hpp"
#include "lang/evaluator.hpp"
#include "lang/substitution.hpp"
#include "platform/cp866.hpp"
#include "platform/fake_platform.hpp"
#include "state/label_list_test_support.hpp"

namespace zok::testing {

struct FrontEnd {
  LabelList locations;
  VariableStore store{locations};
  FakePlatform platform;
  Console console{platform, store};
  StatementCache cache;
  Analyser analyser{console, cache};
  Evaluator evaluator{console, store, platform, 20240601, &cache};
  Substituter substituter{analyser, evaluator, store, cache};
  std::unique_ptr<char[]> buffer;
  const char* text = nullptr;  // the text read: the buffer, or a substituted copy
  uint32_t length = 0;         // of that text, before its final NUL
  // The reading position, kept as the executor keeps it.
  uint32_t pos = 0;
  ElseState else_state = ElseState::None;
  TextKind kind = TextKind::Text;
  Statement st;  // the statement analysed last

  FrontEnd() {
    store.create_specials(0, 7, 15, 112);
  }

  // Makes "\0" + text the current text, cursor at offset 1.
  void load(std::string_view source) {
    length = static_cast<uint32_t>(source.size() + 1);
    buffer = std::make_unique<char[]>(length + 1);
    buffer[0] = '\0';
    std::memcpy(buffer.get() + 1, source.data(), source.size());
    buffer[length] = '\0';
    text = buffer.get();
    pos = 1;
    kind = TextKind::Text;
  }

  // Substitutes the statement at the cursor; true when a copy was made.
  bool substitute() {
    return substituter.substitute(text, length, pos, else_state, console.tracing());
  }
  // Reads the copy substitute() made, from its start.
  void enter_copy() {
    text = substituter.copy_text();
    length = substituter.copy_length();
    pos = 1;
    kind = TextKind::Copy;
  }

  // Analyses the statement at the cursor in the mode the reading position and the
  // store give, as the executor does: the cursor moves on, the error is shown.
  StatementSpan analyse() {
    AnalyseMode mode;
    mode.kind = kind;
    mode.else_state = else_state;
    const Variable* leave = store.specials().instr_leave_spc;
    mode.leave_spaces = leave != nullptr && leave->value != 0;
    mode.trace = console.tracing();
    analyser.analyse(text, length, pos, mode, st);
    pos = st.next_pos;
    else_state = st.else_state;
    if (st.error != 0) analyser.report_error(st.error);
    return st.span;
  }
  // Evaluates the statement analysed last from record `index` on.
  double evaluate(uint32_t& index) { return evaluator.evaluate(st, index); }

  // The text from the cursor to the end.
  std::string rest() const { return std::string(text + pos, length - pos); }

  void set(std::string_view name, double value) {
    store.assign_number(value, false, name, AssignMode::Set);
  }
  void set_text(std::string_view name, std::string_view text) {
    store.create_string(false, VariableKind::Ordinary, name, text);
  }
  void set_item(std::string_view name, double count) {
    store.assign_number(count, true, name, AssignMode::Set);
  }

  // Every non-blank screen row, each followed by "\n"; then the screen is cleared.
  std::string take_screen() {
    std::string out;
    for (int r = 1; r <= kScreenRows; ++r) {
      std::string row = platform.row_text(r);
      if (!row.empty()) out += row + "\n";
    }
    platform.screen().clear_screen();
    return out;
  }
};

// The error line of a message, as shown.
inline std::string error_line(std::string_view message_utf8) {
  return utf8_to_cp866("  Ошибка ") + utf8_to_cp866(message_utf8) + "\n";
}

}  // namespace zok::testing
