#include "console/console.hpp"
#include "console/key_table.hpp"

#include "platform/cp866.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

// The question after a game, and what is picked out in it: the two keys and the word
// that stands for any other key.
const std::string& after_game_question() {
  static const std::string q = utf8_to_cp866(
      "[b - начать с начала, r - загрузить игру, любая другая клавиша - выход]");
  return q;
}
constexpr std::string_view kPlayAgainKey = "b - ";
constexpr std::string_view kRestoreKey = "r - ";
const std::string& any_other_key() {
  static const std::string s = utf8_to_cp866("любая");
  return s;
}

}  // namespace

Console::Console(Platform& platform, VariableStore& store) : platform_(platform), store_(store) {
  store_.set_style_hook(this);
}

Console::~Console() { store_.set_style_hook(nullptr); }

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
    // The key help and the earlier rows are shown over the line being typed, which
    // then goes on as it was.
    const KeyAction view = key_action(k, KeyPlace::Input);
    if (view == KeyAction::KeyHelp || view == KeyAction::ScrollBack) {
      if (show_view(view, false, 0) == MenuRead::Closed) break;
      continue;
    }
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
  const std::string& question = after_game_question();
  set_text_color(7);
  write_direct("\r\n", 7);
  write_direct(question, 7);
  // The question starts in column 1; its keys and "любая" stand out in white.
  const int y = screen().row();
  auto pick_out = [&](size_t at, size_t length) {
    const int first = static_cast<int>(at) + 1;
    paint_cells(first, first + static_cast<int>(length) - 1, y, 15);
  };
  pick_out(question.find(kPlayAgainKey), 1);
  pick_out(question.find(kRestoreKey), 1);
  pick_out(question.find(any_other_key()), any_other_key().size());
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
