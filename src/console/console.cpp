#include "console/console.hpp"
#include "console/key_table.hpp"

#include "platform/cp866.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

// The key sequence that toggles the full-variable mode from any menu: F9, then v e
// r b s typed on the keyboard. F9 does nothing else in a menu, so no ordinary key is
// swallowed by a sequence that does not match. The codes are kept combined with a
// mask and unmasked by the first menu of the run.
constexpr uint16_t kHiddenKeyMask = 0x5A3C;
constexpr uint16_t masked(uint16_t code) { return code ^ kHiddenKeyMask; }
constexpr std::array<uint16_t, 6> kMaskedHiddenKeys = {
    masked(0x4300), masked(0x2F76), masked(0x1265),
    masked(0x1372), masked(0x3062), masked(0x1F73),
};

}  // namespace

Console::Console(Platform& platform, VariableStore& store)
    : platform_(platform), store_(store), hidden_keys_(kMaskedHiddenKeys) {
  store_.set_style_hook(this);
}

Console::~Console() { store_.set_style_hook(nullptr); }

void Console::restore_hidden_keys() {
  if (!hidden_keys_masked_) return;
  for (uint16_t& k : hidden_keys_) k ^= kHiddenKeyMask;
  hidden_keys_masked_ = false;
}

void Console::write_direct(std::string_view cp866, uint8_t attr) {
  ScreenModel& s = screen();
  s.set_attr(attr);
  s.write(cp866);
  s.set_attr(current_attr_);
}

void Console::report_error(std::string_view message_cp866) {
  static const std::string prefix = utf8_to_cp866("  Ошибка ");
  std::string line = prefix;
  line.append(message_cp866);
  line.append("\r\n");
  write_direct(line, styles_.error);
}

std::string Console::read_line() {
  ScreenModel& s = screen();
  set_cursor_shape(CursorShape::Underline);
  const int limit = kScreenCols - s.col();
  std::string typed;
  while (static_cast<int>(typed.size()) < limit) {
    const uint16_t k = platform_.read_key(WaitKind::Input);
    if (platform_.closed()) break;
    const uint8_t ch = key::char_of(k);
    if (k == key::kEnter || ch == 0) break;
    if (ch == 8) {  // Backspace
      if (!typed.empty()) {
        typed.pop_back();
        s.move_to(s.col() - 1, s.row());
        s.put(' ');
        s.move_to(s.col() - 1, s.row());
      }
      continue;
    }
    if (ch < 0x20) continue;  // other control keys type nothing
    typed.push_back(static_cast<char>(ch));
    s.put(ch);
  }
  set_cursor_shape(CursorShape::Hidden);
  return typed;
}

std::optional<uint8_t> Console::wait_any_key() {
  set_cursor_shape(CursorShape::Underline);
  const uint16_t k = platform_.read_key(WaitKind::AnyKey);
  set_cursor_shape(CursorShape::Hidden);
  if (platform_.closed()) return std::nullopt;
  const uint8_t ch = key::char_of(k);
  return ch != 0 ? ch : key::scan_of(k);
}

AfterGame Console::ask_after_game() {
  static const std::string question =
      utf8_to_cp866("\r\n[b - начать с начала, r - загрузить игру, любая другая клавиша - выход]");
  set_text_color(7);
  write_direct(question, 7);
  const int y = screen().row();
  paint_cells(2, 2, y, 15);
  paint_cells(23, 23, y, 15);
  paint_cells(43, 47, y, 15);
  AfterGame answer = AfterGame::Leave;
  for (;;) {
    uint16_t k = 0;
    if (read_key_in(WaitKind::Question, false, 0, k) == MenuRead::Closed) break;
    const KeyAction action = key_action(k, KeyPlace::Question);
    if (action == KeyAction::KeyHelp || action == KeyAction::ScrollBack) {
      if (show_view(action, false, 0) == MenuRead::Closed) break;
      continue;  // the question stands as it was
    }
    if (action == KeyAction::PlayAgain) answer = AfterGame::PlayAgain;
    if (action == KeyAction::Restore) answer = AfterGame::Restore;
    break;
  }
  set_text_color(7);
  write_direct(answer != AfterGame::Leave ? "\r\n\r\n" : "\r\n", 7);
  return answer;
}

}  // namespace zok
