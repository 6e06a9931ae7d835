#pragma once
// What the language front end's unit tests share: the front end over a fake platform
// and a real variable store, an output that records what the front end says, and a
// text held in a buffer of exactly its own size (so that AddressSanitizer catches any
// read past its final NUL).

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/front_end.hpp"
#include "platform/cp866.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "state/label_list_test_support.hpp"

namespace zok::testing {

// What the front end says, as a test reads it: everything written in order (an error
// line as "  Ошибка ", its message and CR LF, as the screen shows it), the pieces of
// the trace with their looks, and the trace's waits for a key. `also`, when set, is
// told everything too (the fuzz target shows it on a console).
struct RecordingOutput : FrontEndOutput {
  std::string written;
  std::vector<std::pair<TraceStyle, std::string>> trace_pieces;
  int pauses = 0;
  FrontEndOutput* also = nullptr;

  void error_line(std::string_view message) override {
    written += utf8_to_cp866("  Ошибка ");
    written += message;
    written += "\r\n";
    if (also != nullptr) also->error_line(message);
  }
  void trace(std::string_view text, TraceStyle style) override {
    written += text;
    trace_pieces.emplace_back(style, std::string(text));
    if (also != nullptr) also->trace(text, style);
  }
  void trace_pause() override {
    ++pauses;
    if (also != nullptr) also->trace_pause();
  }
};

struct FrontEndBench {
  LabelList locations;
  VariableStore store{locations};
  FakePlatform platform;  // the clock of `time`
  RecordingOutput output;
  FrontEnd front_end{output, store, platform, 20240601};
  StatementCache& cache = front_end.cache();
  Analyser& analyser = front_end.analyser();
  Evaluator& evaluator = front_end.evaluator();
  Substituter& substituter = front_end.substituter();
  bool trace = false;  // option d
  std::unique_ptr<char[]> buffer;
  const char* text = nullptr;  // the text read: the buffer, or a substituted copy
  uint32_t length = 0;         // of that text, before its final NUL
  // The reading position, kept as the executor keeps it.
  uint32_t pos = 0;
  ElseState else_state = ElseState::None;
  TextKind kind = TextKind::Text;
  Statement st;  // the statement analysed last

  FrontEndBench() {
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
    return substituter.substitute(text, length, pos, else_state, trace ? &output : nullptr);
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
    mode.trace = trace ? &output : nullptr;
    analyser.analyse(text, length, pos, mode, st);
    pos = st.next_pos;
    else_state = st.else_state;
    if (st.error != StatementError::None) front_end.report_error(st.error);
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

  // Every line written and not blank, without its trailing blanks, each followed by
  // "\n", as the rows of the screen would read; then the record starts again empty.
  std::string take_screen() {
    std::string out;
    size_t start = 0;
    const std::string& w = output.written;
    while (start < w.size()) {
      size_t end = w.find("\r\n", start);
      if (end == std::string::npos) end = w.size();
      std::string line = w.substr(start, end - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) out += line + "\n";
      start = end + 2;
    }
    output.written.clear();
    output.trace_pieces.clear();
    return out;
  }
};

// The error line of a message, as shown.
inline std::string error_line(std::string_view message_utf8) {
  return utf8_to_cp866("  Ошибка ") + utf8_to_cp866(message_utf8) + "\n";
}

}  // namespace zok::testing
