#include <algorithm>

#include "console/console.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

constexpr uint8_t kPhantomAttr = 7;
constexpr int kPhantomMarkLastColumn = 69;  // the mark is left out beyond this column

}  // namespace

void Console::add_button(uint32_t target, std::string_view caption, bool phantom) {
  if (buttons.count >= kMaxButtons) return;
  Button& b = buttons.slots[buttons.count];
  b.target = target;
  b.phantom = phantom;
  b.caption.assign(caption);
  b.first_column = 0;
  b.last_column = 0;
  b.rows_up = 0;
  ++buttons.count;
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
  if (buttons.count > 1 && s.col() != 1) end_line();
  const bool saved_log_active = log_active;
  log_active = false;

  std::array<uint32_t, kMaxButtons> ends_before{};
  for (uint32_t i = 0; i < buttons.count; ++i) {
    Button& b = buttons.slots[i];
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
  for (uint32_t i = 0; i < buttons.count; ++i) {
    buttons.slots[i].rows_up = line_ends_ - ends_before[i];
  }

  styles_.fill_eol = saved_fill;
  log_active = saved_log_active;
}

int Console::button_row(uint32_t index) {
  const uint32_t up = buttons.slots[index].rows_up;
  return up >= static_cast<uint32_t>(menu_cursor_row_) ? 0
                                                        : menu_cursor_row_ - static_cast<int>(up);
}

// Buttons that scrolled off the top are not painted.
void Console::paint_button(uint32_t index, uint8_t attr) {
  const int row = button_row(index);
  if (row < 1) return;
  const Button& b = buttons.slots[index];
  paint_cells(b.first_column, b.last_column, row, attr);
}

Console::MenuRead Console::read_menu_key(bool timed, uint32_t deadline, uint32_t current,
                                         uint16_t& key) {
  if (current < buttons.count) {
    const int row = button_row(current);
    if (row >= 1) platform_.set_focus(buttons.slots[current].first_column, row);
  }
  if (timed) {
    const std::optional<uint16_t> k = platform_.read_key_until(deadline, WaitKind::TimedMenu);
    if (platform_.closed()) return MenuRead::Closed;
    if (!k) return MenuRead::Deadline;
    key = *k;
    return MenuRead::Key;
  }
  key = platform_.read_key(WaitKind::Menu);
  return platform_.closed() ? MenuRead::Closed : MenuRead::Key;
}

// The highlight bar moves over the buttons (Tab, Down and Right forward, Up and Left
// back, both round the ends); Enter chooses a button that is not a phantom; Esc, u,
// i and backquote leave. For quests not read from a container, a key whose character
// is `a` toggles the trace and the full-variable mode, and the hidden sequence
// toggles the full-variable mode alone.
uint16_t Console::run_menu(uint32_t initial, bool timed, uint32_t deadline, uint32_t& chosen) {
  restore_hidden_keys();
  const uint32_t count = buttons.count;
  menu_cursor_row_ = screen().row();
  uint32_t current = count == 0 ? 0 : std::min(initial, count - 1);
  uint16_t key = 0;
  for (;;) {
    if (current < count) paint_button(current, styles_.cursor);
    MenuRead read = read_menu_key(timed, deadline, current, key);
    if (read == MenuRead::Key && authors_keys_) {
      if (key::char_of(key) == 'a') {
        trace_ = !trace_;
        full_variables = !full_variables;
      }
      if (key == hidden_keys_[0]) {
        bool matched = true;
        for (size_t i = 1; i < hidden_keys_.size(); ++i) {
          read = read_menu_key(timed, deadline, current, key);
          if (read != MenuRead::Key || key != hidden_keys_[i]) {
            matched = false;
            break;
          }
        }
        if (matched) {
          full_variables = !full_variables;
          key = 0;
        }
      }
    }
    if (current < count) paint_button(current, styles_.button);
    if (read == MenuRead::Deadline) {
      // The list stays for the next menu and no line end is written.
      chosen = current;
      if (logging_menus()) log_->log_menu(buttons, count);
      return 0;
    }
    if (read == MenuRead::Closed) {
      key = key::kBackquote;  // the keyboard has gone: end the game at once
      break;
    }
    if (key == key::kEnter) {
      if (current < count && !buttons.slots[current].phantom) break;
    } else if (key == key::kTab || key == key::kDown || key == key::kRight) {
      if (count != 0) current = current + 1 == count ? 0 : current + 1;
    } else if (key == key::kUp || key == key::kLeft) {
      if (count != 0) current = current == 0 ? count - 1 : current - 1;
    } else if (key == key::kEsc || key == key::kU || key == key::kI || key == key::kBackquote) {
      break;
    }
  }
  chosen = current;
  if (logging_menus()) log_->log_menu(buttons, key == key::kEnter ? current : count);

  buttons.count = 0;
  line_count = 0;
  seen_mark = 0;
  const uint8_t saved_fill = styles_.fill_eol;
  styles_.fill_eol = 0;
  end_line();
  styles_.fill_eol = saved_fill;
  line_count = 0;
  return key;
}

}  // namespace zok
