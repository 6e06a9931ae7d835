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
  rows_[row_ - 1][col_ - 1] = Cell{byte, attr_};
  if (++col_ > kScreenCols) {
    col_ = 1;
    line_feed();
  }
}

void ScreenModel::line_feed() {
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  if (observer_) observer_->row_scrolled_off(rows_[0]);
  if (scrolled_.size() < kScrollBackRows) {
    if (scrolled_.empty()) scrolled_.reserve(kScrollBackRows);  // 160 KB, once
    scrolled_.push_back(rows_[0]);
  } else {
    scrolled_[scrolled_first_] = rows_[0];
    scrolled_first_ = (scrolled_first_ + 1) % kScrollBackRows;
  }
  std::move(rows_.begin() + 1, rows_.end(), rows_.begin());
  rows_[kScreenRows - 1].fill(Cell{' ', attr_});
}

void ScreenModel::clear_to_eol() {
  ++version_;
  auto& r = rows_[row_ - 1];
  std::fill(r.begin() + (col_ - 1), r.end(), Cell{' ', attr_});
}

void ScreenModel::clear_screen() {
  ++version_;
  for (auto& r : rows_) r.fill(Cell{' ', attr_});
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

}  // namespace zok
