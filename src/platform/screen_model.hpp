#pragma once
// The 80x25 text screen as the PC colour text console keeps it: cells of one CP866
// character and one attribute, a cursor (columns 1-80, rows 1-25) and its shape.
// Pure code, no I/O: the terminal backend draws it and the scripted backend writes
// transcripts of it. A row that scrolls off the top is handed to the observer.

#include <array>
#include <cstdint>
#include <string_view>

namespace zok {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { Hidden, Underline };

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

using ScreenRow = std::array<Cell, kScreenCols>;

// Told of every row that leaves the top of the screen, at the moment it leaves.
class ScrollObserver {
 public:
  virtual ~ScrollObserver() = default;
  virtual void row_scrolled_off(const ScreenRow& row) = 0;
};

class ScreenModel {
 public:
  ScreenModel();

  // Writes bytes at the cursor in the current attribute. CR moves to column 1, LF one
  // row down (scrolling from row 25); every other byte is a character, after which the
  // cursor moves on, from column 80 to column 1 of the next row.
  void write(std::string_view bytes);
  void put(uint8_t byte);

  // Blanks in the current attribute from the cursor to column 80; the cursor stays.
  void clear_to_eol();
  // Every cell blank in the current attribute, cursor on column 1 of row 1.
  void clear_screen();
  // Attributes of columns first..last of a row, clipped to the screen; characters and
  // the cursor stay.
  void paint(int first, int last, int row, uint8_t attr);

  void set_attr(uint8_t attr) { attr_ = attr; }
  uint8_t attr() const { return attr_; }

  // Cursor position, clamped to the screen.
  void move_to(int col, int row);
  int col() const { return col_; }
  int row() const { return row_; }

  void set_cursor_shape(CursorShape shape) { shape_ = shape; }
  CursorShape cursor_shape() const { return shape_; }

  const Cell& at(int col, int row) const { return rows_[row - 1][col - 1]; }
  const ScreenRow& row_cells(int row) const { return rows_[row - 1]; }

  void set_scroll_observer(ScrollObserver* observer) { observer_ = observer; }

  // Counts every change, so that a backend can tell whether it must redraw.
  uint64_t version() const { return version_; }

 private:
  void line_feed();

  std::array<ScreenRow, kScreenRows> rows_;
  int col_ = 1;
  int row_ = 1;
  uint8_t attr_ = 7;
  CursorShape shape_ = CursorShape::Underline;
  ScrollObserver* observer_ = nullptr;
  uint64_t version_ = 0;
};

}  // namespace zok
