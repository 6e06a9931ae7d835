#include <algorithm>
#include <cstdio>

#include "console/console.hpp"
#include "console/key_table.hpp"
#include "platform/cp866.hpp"

namespace zok {

namespace {

constexpr uint8_t kViewTextAttr = 7;
constexpr uint8_t kViewBrightAttr = 15;
constexpr uint8_t kMarkerAttr = 0x70;  // the marker row of the earlier rows, reversed

// The earlier rows stand above the marker on row 25: rows 1-24 when the player sees
// all 25 rows, rows 2-24 on a terminal of 24 rows, which shows rows 2-25 here. A step
// back or forward is a whole screen of them, so that every row is seen once on the
// way, and the oldest screen is a full one.
struct HistoryLayout {
  int first_row;     // the screen row of the first earlier row shown
  size_t per_page;   // how many earlier rows a screen shows
};

HistoryLayout history_layout(int shown_rows) {
  const int rows = std::clamp(shown_rows, 2, kScreenRows);
  return HistoryLayout{kScreenRows - rows + 1, static_cast<size_t>(rows - 1)};
}

// The keys of the menus on the key help screen, in the order README.md and the
// manual page list them (a test compares the lists); what they do is key_table.cpp's
// table.
struct KeyHelpLine {
  const char* keys;
  const char* action;
};
constexpr KeyHelpLine kKeyHelp[] = {
    {"↑ ↓ ← → Tab", "передвинуть выделение"},
    {"Home End", "выделить первую или последнюю кнопку"},
    {"Enter", "выбрать выделенную кнопку"},
    {"1-9", "сразу выбрать кнопку с этим номером"},
    {"i", "показать инвентарь"},
    {"u", "действия с предметами"},
    {"Esc", "закончить игру"},
    {"`", "сразу выйти из программы"},
    {"a", "ключ автора: трассировка и все переменные; ещё раз - выключить"},
    {"F1", "эта справка"},
    {"PgUp PgDn", "перечитать прежние строки: ушедшие вверх и стёртые"},
};
constexpr int kKeyColumn = 3;
constexpr int kActionColumn = 18;

// Writes CP866 text into a row from a column on, cut at column 80.
void put_text(ScreenRow& row, int col, std::string_view cp866, uint8_t attr) {
  for (char c : cp866) {
    if (col > kScreenCols) return;
    row[static_cast<size_t>(col - 1)] = Cell{static_cast<uint8_t>(c), attr};
    ++col;
  }
}

ScreenPage blank_page() {
  ScreenPage page;
  for (ScreenRow& row : page) row.fill(Cell{' ', kViewTextAttr});
  return page;
}

const ScreenPage& key_help_page() {
  static const ScreenPage page = [] {
    ScreenPage p = blank_page();
    int row = 1;
    auto line = [&p, &row](int col, const char* utf8, uint8_t attr) {
      put_text(p[static_cast<size_t>(row - 1)], col, utf8_to_cp866(utf8), attr);
    };
    line(2, "Клавиши", kViewBrightAttr);
    row += 2;
    line(2, "В меню кнопок, в инвентаре и в меню действий с предметами:", kViewTextAttr);
    ++row;
    for (const KeyHelpLine& k : kKeyHelp) {
      line(kKeyColumn, k.keys, kViewBrightAttr);
      line(kActionColumn, k.action, kViewTextAttr);
      ++row;
    }
    ++row;
    for (const char* text : {
             "В инвентаре и в действиях с предметами Esc и ` возвращают к игре.",
             "На подсказке [дальше] F1 и PgUp - так же, любая другая клавиша - дальше.",
             "При вводе строки F1 и PgUp - так же, Enter - закончить строку.",
             "После игры: b - начать с начала, r - загрузить игру, F1 и PgUp - так же,",
             "любая другая клавиша - выход.",
             "Буквы действуют в любой раскладке и регистре: i, I, ш и Ш - одна клавиша.",
         }) {
      line(2, text, kViewTextAttr);
      ++row;
    }
    ++row;
    line(2, "Любая клавиша - вернуться.", kViewBrightAttr);
    return p;
  }();
  return page;
}

// The earlier rows that end before row `end` of the history (counted from its oldest
// row), a screen of them, and the marker that says which they are.
ScreenPage history_page(const ScreenModel& screen, HistoryLayout layout, size_t end) {
  ScreenPage page = blank_page();
  const size_t first = end > layout.per_page ? end - layout.per_page : 0;
  for (size_t i = first; i < end; ++i) {
    page[static_cast<size_t>(layout.first_row - 1) + (i - first)] = screen.history_row(i);
  }
  ScreenRow& marker = page[kScreenRows - 1];
  marker.fill(Cell{' ', kMarkerAttr});
  static const std::string nothing =
      utf8_to_cp866("[ранее: прежних строк ещё нет; любая клавиша - назад]");
  if (screen.history_count() == 0) {
    put_text(marker, 1, nothing, kMarkerAttr);
  } else {
    static const std::string rows =
        utf8_to_cp866("[ранее: строки %zu-%zu из %zu; PgUp, PgDn - листать; любая другая - назад]");
    static const std::string one_row =
        utf8_to_cp866("[ранее: строка %zu из %zu; PgUp, PgDn - листать; любая другая - назад]");
    char text[kScreenCols * 2];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (end - first == 1) {
      std::snprintf(text, sizeof text, one_row.c_str(), end, screen.history_count());
    } else {
      std::snprintf(text, sizeof text, rows.c_str(), first + 1, end, screen.history_count());
    }
#pragma GCC diagnostic pop
    put_text(marker, 1, text, kMarkerAttr);
  }
  return page;
}

}  // namespace

Console::MenuRead Console::read_key_in(WaitKind kind, bool timed, uint32_t deadline,
                                       uint16_t& key) {
  if (timed) {
    const std::optional<uint16_t> k = platform_.read_key_until(deadline, kind);
    if (platform_.closed()) return MenuRead::Closed;
    if (!k) return MenuRead::Deadline;
    key = *k;
    return MenuRead::Key;
  }
  key = platform_.read_key(kind);
  return platform_.closed() ? MenuRead::Closed : MenuRead::Key;
}

// Both views are pages over the screen: what the screen holds is not touched, so
// taking the page away gives back exactly the screen that was there.
Console::MenuRead Console::show_view(KeyAction action, bool timed, uint32_t deadline) {
  ScreenModel& s = screen();
  uint16_t key = 0;
  MenuRead read = MenuRead::Key;
  if (action == KeyAction::KeyHelp) {
    const std::string_view note = platform_.key_help_note();
    if (note.empty()) {
      s.show_page(key_help_page());
    } else {
      ScreenPage page = key_help_page();
      put_text(page[kScreenRows - 1], 2, utf8_to_cp866(note), kViewTextAttr);
      s.show_page(page);
    }
    platform_.set_focus(1, 1);
    read = read_key_in(WaitKind::Help, timed, deadline, key);
  } else {
    const size_t total = s.history_count();
    size_t end = total;
    for (;;) {
      // The terminal may change its size meanwhile.
      const HistoryLayout layout = history_layout(platform_.shown_rows());
      const size_t oldest_end = std::min(total, layout.per_page);
      end = std::max(end, oldest_end);
      s.show_page(history_page(s, layout, end));
      platform_.set_focus(1, kScreenRows);
      read = read_key_in(WaitKind::ScrollBack, timed, deadline, key);
      if (read != MenuRead::Key) break;
      const KeyAction next = key_action(key, KeyPlace::ScrollBack);
      if (next == KeyAction::ScrollBack) {
        end = end > oldest_end + layout.per_page ? end - layout.per_page : oldest_end;
      } else if (next == KeyAction::ScrollForward && end < total) {
        end = std::min(total, end + layout.per_page);
      } else {
        break;  // PgDn on the newest rows, or any other key: back to the screen
      }
    }
  }
  s.hide_page();
  return read;
}

}  // namespace zok
