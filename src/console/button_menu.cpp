#include <algorithm>

#include "console/console.hpp"
#include "console/key_table.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

constexpr uint8_t kPhantomAttr = 7;
constexpr int kPhantomMarkLastColumn = 69;  // the mark is left out beyond this column

// The hidden key sequence of the authors' keys: F9, then v e r b s typed on the
// keyboard, toggles the full-variable mode from any menu. F9 does nothing else in a
// menu, so no ordinary key is swallowed by a sequence that does not match.
constexpr std::array<uint16_t, 6> kHiddenKeys = {
    key::kF9, 0x2F76 /* v */, 0x1265 /* e */, key::kR, key::kB, 0x1F73 /* s */,
};

}  // namespace

void Console::add_button(uint32_t target, std::string_view caption, bool phantom) {
  if (buttons_.count >= kMaxButtons) return;
  Button& b = buttons_.slots[buttons_.count];
  b.target = target;
  b.phantom = phantom;
  b.caption.assign(caption);
  b.first_column = 0;
  b.last_column = 0;
  b.rows_up = 0;
  ++buttons_.count;
}

// One button a row, each caption between blanks in the button colour; a single
// button may follow text on its row. A phantom is followed by " // phantom" in
// light grey when there is room. Rows are not filled and the drawing is not copied
// into the game log (the menu records itself when it ends).
void Console::show_buttons() {
  ScreenModel& s = screen();
  const uint8_t saved_fill = styles_.fill_eol;
  styles_.fill_eol = 0;
  set_text_color(styles_.button);
  if (buttons_.count > 1 && s.col() != 1) end_line();
  const bool saved_log_active_ = log_active_;
  log_active_ = false;

  std::array<uint32_t, kMaxButtons> ends_before{};
  for (uint32_t i = 0; i < buttons_.count; ++i) {
    Button& b = buttons_.slots[i];
    // What " %s " can show of the caption within the 240 characters of a format.
    const int length = static_cast<int>(std::min<size_t>(b.caption.size(), 238));
    int first = s.col();
    int last = first + length + 1;
    if (last >= kScreenCols) {
      end_line();
      first = 1;
      last = length + 2;
    }
    b.first_column = static_cast<uint8_t>(first);
    b.last_column = static_cast<uint8_t>(std::min(last, kScreenCols));
    ends_before[i] = line_ends_;
    print_formatted(" %s ", b.caption.c_str());
    if (!b.phantom) {
      end_line();
    } else {
      set_text_color(kPhantomAttr);
      if (s.col() > kPhantomMarkLastColumn) {
        end_line();
      } else {
        print_line(" // phantom");
      }
      set_text_color(styles_.button);
    }
  }
  // Where each button stands, counted up from the cursor: this stays right when the
  // list scrolled the screen, and when a long caption took more than one row.
  for (uint32_t i = 0; i < buttons_.count; ++i) {
    buttons_.slots[i].rows_up = line_ends_ - ends_before[i];
  }

  styles_.fill_eol = saved_fill;
  log_active_ = saved_log_active_;
}

int Console::button_row(uint32_t index) {
  const uint32_t up = buttons_.slots[index].rows_up;
  return up >= static_cast<uint32_t>(menu_cursor_row_) ? 0
                                                        : menu_cursor_row_ - static_cast<int>(up);
}

// Buttons that scrolled off the top are not painted.
void Console::paint_button(uint32_t index, uint8_t attr) {
  const int row = button_row(index);
  if (row < 1) return;
  const Button& b = buttons_.slots[index];
  paint_cells(b.first_column, b.last_column, row, attr);
}

Console::MenuRead Console::read_menu_key(bool timed, uint32_t deadline, uint32_t current,
                                         uint16_t& key) {
  if (current < buttons_.count) {
    const int row = button_row(current);
    if (row >= 1) platform_.set_focus(buttons_.slots[current].first_column, row);
  }
  std::array<MenuButton, kMaxButtons> shown;
  for (uint32_t i = 0; i < buttons_.count; ++i) {
    const Button& b = buttons_.slots[i];
    shown[i] = {b.caption, std::max(button_row(i), 0), b.first_column, b.last_column, b.phantom};
  }
  platform_.show_menu({shown.data(), buttons_.count}, std::min(current, buttons_.count));
  return read_key_in(timed ? WaitKind::TimedMenu : WaitKind::Menu, timed, deadline, key);
}

bool Console::authors_key(uint16_t& key, bool timed, uint32_t deadline, uint32_t current,
                          MenuRead& read) {
  if (key_action(key, KeyPlace::Menu) == KeyAction::AuthorsToggle) {
    trace_ = !trace_;
    full_variables_ = !full_variables_;
    return true;
  }
  if (key != kHiddenKeys[0]) return false;
  for (size_t i = 1; i < kHiddenKeys.size(); ++i) {
    uint16_t next = 0;
    read = read_menu_key(timed, deadline, current, next);
    // A broken sequence hands the key that broke it to the menu.
    if (read != MenuRead::Key || next != kHiddenKeys[i]) {
      if (read == MenuRead::Key) key = next;
      return false;
    }
  }
  full_variables_ = !full_variables_;
  return true;
}

// The highlight bar moves over the buttons (Tab, Down and Right forward, Up and Left
// back, both round the ends; Home and End to the ends); Enter chooses a button that
// is not a phantom, and so does its number 1-9; Esc, i, u and backquote leave; F1 and
// PgUp show their views over the menu. For quests not read from a container, the
// authors' keys work too (see set_authors_keys).
MenuResult Console::run_menu(uint32_t initial, bool timed, uint32_t deadline) {
  const uint32_t count = buttons_.count;
  menu_cursor_row_ = screen().row();
  uint32_t current = count == 0 ? 0 : std::min(initial, count - 1);
  MenuResult result;
  for (bool done = false; !done;) {
    if (current < count) paint_button(current, styles_.cursor);
    uint16_t key = 0;
    MenuRead read = read_menu_key(timed, deadline, current, key);
    if (read == MenuRead::Key && authors_keys_ && authors_key(key, timed, deadline, current, read))
      key = 0;
    if (current < count) paint_button(current, styles_.button);
    KeyAction action = read == MenuRead::Key ? key_action(key, KeyPlace::Menu) : KeyAction::None;
    if (action == KeyAction::KeyHelp || action == KeyAction::ScrollBack) {
      read = show_view(action, timed, deadline);
      action = KeyAction::None;  // the key that ended the view does nothing more
    }
    if (read == MenuRead::Deadline) {
      // The list stays for the next menu and no line end is written.
      if (log_ != nullptr) log_->log_menu(buttons_, count);
      MenuResult timed_out;
      timed_out.kind = MenuResult::Kind::TimeOut;
      timed_out.button = current;
      return timed_out;
    }
    if (read == MenuRead::Closed) {
      result.kind = MenuResult::Kind::LeaveNow;  // the keyboard has gone: end the game at once
      break;
    }
    switch (action) {
      case KeyAction::Choose:
        if (current < count && !buttons_.slots[current].phantom) {
          result.kind = MenuResult::Kind::Choose;
          done = true;
        }
        break;
      case KeyAction::ChooseNumber: {
        const uint32_t index = key_number(key) - 1;
        if (index < count && !buttons_.slots[index].phantom) {
          current = index;
          result.kind = MenuResult::Kind::Choose;
          done = true;
        }
        break;
      }
      case KeyAction::Next:
        if (count != 0) current = current + 1 == count ? 0 : current + 1;
        break;
      case KeyAction::Previous:
        if (count != 0) current = current == 0 ? count - 1 : current - 1;
        break;
      case KeyAction::First:
        current = 0;
        break;
      case KeyAction::Last:
        if (count != 0) current = count - 1;
        break;
      case KeyAction::Inventory:
        result.kind = MenuResult::Kind::Inventory;
        done = true;
        break;
      case KeyAction::UseItem:
        result.kind = MenuResult::Kind::UseItem;
        done = true;
        break;
      case KeyAction::EndGame:
        result.kind = MenuResult::Kind::EndGame;
        done = true;
        break;
      case KeyAction::LeaveNow:
        result.kind = MenuResult::Kind::LeaveNow;
        done = true;
        break;
      default:
        break;
    }
  }
  result.button = current;
  if (result.kind == MenuResult::Kind::Choose) {
    result.target = buttons_.slots[current].target;
    result.caption = buttons_.slots[current].caption;
  }
  if (log_ != nullptr)
    log_->log_menu(buttons_, result.kind == MenuResult::Kind::Choose ? current : count);

  buttons_.count = 0;
  line_count_ = 0;
  seen_mark_ = 0;
  const uint8_t saved_fill = styles_.fill_eol;
  styles_.fill_eol = 0;
  end_line();
  styles_.fill_eol = saved_fill;
  line_count_ = 0;
  return result;
}

}  // namespace zok
