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
  Analyser analyser{console, store, platform};
  Evaluator evaluator{analyser, store, platform, 20240601};
  Substituter substituter{analyser, evaluator, store, console};
  std::unique_ptr<char[]> buffer;

  FrontEnd() {
    store.create_specials(0, 7, 15, 112);
  }

  // Makes "\0" + text the current text, cursor at offset 1.
  void load(std::string_view text) {
    const size_t length = text.size() + 1;
    buffer = std::make_unique<char[]>(length + 1);
    buffer[0] = '\0';
    std::memcpy(buffer.get() + 1, text.data(), text.size());
    buffer[length] = '\0';
    analyser.set_text(buffer.get(), static_cast<uint32_t>(length));
    analyser.cur_pos = 1;
  }

  // Analyses the statement at the cursor.
  StatementSpan analyse() {
    StatementSpan span{analyser.cur_pos, 0};
    analyser.analyse_line(span);
    return span;
  }

  // The text from the cursor to the end.
  std::string rest() const {
    return std::string(analyser.cur_text + analyser.cur_pos, analyser.cur_len - analyser.cur_pos);
  }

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
