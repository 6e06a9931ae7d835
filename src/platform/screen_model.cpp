/*
 * Keeps the screen's cells, cursor and attribute, and runs every byte through put. At row 25,
 * line_feed scrolls: the top row goes to the observer, then to the history ring. clear_rows also
 * saves rows that show text to the history, and adds the clearing mark after them. Every change
 * bumps version_ so that backends can tell when to redraw. show_page only changes what at() and
 * row_cells() read; rows_ stays as it was.
 */
#include "platform/screen_model.hpp"

#include <algorithm>

namespace zok {

ScreenModel::ScreenModel() = default;

void ScreenModel::write(std::string_view bytes) {
  for (char c : bytes) put(static_cast<uint8_t>(c));
}

void ScreenModel::put(uint8_t byte) {
  ++version_;
  if (byte == '\r') {
    col_ = 1;
    return;
  }
  if (byte == '\n') {
    line_feed();
    return;
  }
  // col_ and row_ are 1-based and stay within 1..80 and 1..25, because move_to clamps them and the
  // wrap below resets col_, so the indexes stay in range.
  rows_[row_ - 1][col_ - 1] = Cell{byte, attr_};
  if (++col_ > kScreenCols) {
    col_ = 1;
    line_feed();
  }
}

void ScreenModel::line_feed() {
  // Once the cursor is on row 25 it stays there and the rows move up instead; row 1 is handed on
  // before the move overwrites it.
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  if (observer_) observer_->row_scrolled_off(rows_[0]);
  keep_in_history(rows_[0]);
  std::move(rows_.begin() + 1, rows_.end(), rows_.begin());
  rows_[kScreenRows - 1].fill(Cell{' ', attr_});
}

void ScreenModel::keep_in_history(const ScreenRow& row) {
  // The history grows to kHistoryRows, then overwrites its oldest row: when full with
  // history_first_ at 999, the row goes to slot 999 and history_first_ wraps to 0.
  if (history_.size() < kHistoryRows) {
    if (history_.empty()) history_.reserve(kHistoryRows);  // 160 KB, once
    history_.push_back(row);
  } else {
    history_[history_first_] = row;
    history_first_ = (history_first_ + 1) % kHistoryRows;
  }
}

const ScreenRow& ScreenModel::clearing_mark() {
  static const ScreenRow mark = [] {
    constexpr uint8_t kRule = 0xC4;  // the single horizontal line of the PC's glyphs
    constexpr uint8_t kDarkGrey = 8;
    ScreenRow row;
    row.fill(Cell{kRule, kDarkGrey});
    // " экран очищен " in CP866.
    static constexpr uint8_t kCaption[] = {' ',  0xED, 0xAA, 0xE0, 0xA0, 0xAD, ' ',
                                           0xAE, 0xE7, 0xA8, 0xE9, 0xA5, 0xAD, ' '};
    // (80 - 14) / 2 = 33, so the 14-cell caption sits in the middle of the rule.
    const size_t first = (kScreenCols - sizeof kCaption) / 2;
    for (size_t i = 0; i < sizeof kCaption; ++i) row[first + i] = Cell{kCaption[i], kDarkGrey};
    return row;
  }();
  return mark;
}

void ScreenModel::clear_to_eol() {
  ++version_;
  auto& r = rows_[row_ - 1];
  std::fill(r.begin() + (col_ - 1), r.end(), Cell{' ', attr_});
}

void ScreenModel::clear_rows(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, kScreenRows);
  if (first > last) return;
  ++version_;
  auto shows_text = [](const ScreenRow& r) {
    return std::any_of(r.begin(), r.end(), [](const Cell& c) { return c.ch != ' ' && c.ch != 0; });
  };
  const auto begin = rows_.begin() + (first - 1);
  const auto end = rows_.begin() + last;
  auto kept_end = end;
  while (kept_end != begin && !shows_text(*(kept_end - 1))) --kept_end;
  if (kept_end != begin) {
    for (auto r = begin; r != kept_end; ++r) {
      keep_in_history(*r);
      if (observer_ != nullptr) observer_->row_cleared(*r);
    }
    keep_in_history(clearing_mark());
  }
  for (auto r = begin; r != end; ++r) r->fill(Cell{' ', attr_});
}

void ScreenModel::clear_screen() {
  clear_rows(1, kScreenRows);
  col_ = 1;
  row_ = 1;
}

void ScreenModel::paint(int first, int last, int row, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  first = std::max(first, 1);
  last = std::min(last, kScreenCols);
  ++version_;
  for (int c = first; c <= last; ++c) rows_[row - 1][c - 1].attr = attr;
}

void ScreenModel::show_page(const ScreenPage& page) {
  ++version_;
  page_ = page;
  page_shown_ = true;
}

void ScreenModel::hide_page() {
  ++version_;
  page_shown_ = false;
}

void ScreenModel::move_to(int col, int row) {
  ++version_;
  col_ = std::clamp(col, 1, kScreenCols);
  row_ = std::clamp(row, 1, kScreenRows);
}

void write_own_lines(ScreenModel& screen, std::string_view text) {
  if (screen.col() != 1) screen.write("\r\n");
  constexpr size_t kRow = kScreenCols;
  while (text.size() > kRow) {
    // A blank at index 80 means the first 80 bytes fill a row exactly; a blank at 0 is treated as
    // none, so the row is cut.
    const size_t blank = text.rfind(' ', kRow);
    if (blank == std::string_view::npos || blank == 0) {
      screen.write(text.substr(0, kRow));  // a full row: the cursor is on the next one
      text.remove_prefix(kRow);
      continue;
    }
    screen.write(text.substr(0, blank));
    // A piece of exactly 80 bytes has already wrapped to column 1, so no empty row is added.
    if (screen.col() != 1) screen.write("\r\n");
    text.remove_prefix(blank + 1);
  }
  screen.write(text);
  if (screen.col() != 1) screen.write("\r\n");
}

}  // namespace zok
