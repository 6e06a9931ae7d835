#pragma once
// The 80x25 text screen as the PC colour text console keeps it: cells of one CP866
// character and one attribute, a cursor (columns 1-80, rows 1-25) and its shape.
// Pure code, no I/O: the terminal backend draws it and the scripted backend writes
// transcripts of it. A row that scrolls off the top is handed to the observer. The
// history keeps what has left the screen, the last kHistoryRows rows of it: the rows
// that scrolled off the top and the rows that clearing the screen took away (each
// clearing then marked by a row of its own), for the player to read again. A page can
// be shown over the screen (the key help, earlier rows) without touching what the
// screen holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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
using ScreenPage = std::array<ScreenRow, kScreenRows>;

// How many of the rows that have left the screen the history keeps.
inline constexpr size_t kHistoryRows = 1000;

// Told of every row that leaves the top of the screen, at the moment it leaves.
class ScrollObserver {
 public:
  virtual ~ScrollObserver() = default;
  virtual void row_scrolled_off(const ScreenRow& row) = 0;
  // A row with text that a clearing erased (it goes to the history, not off the top).
  virtual void row_cleared(const ScreenRow&) {}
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
  // Rows first..last (clipped to the screen) blank in the current attribute; the
  // cursor stays. What they showed goes to the history: the rows from `first` down to
  // the last one that shows a character, then the clearing mark; rows without a
  // character add nothing.
  void clear_rows(int first, int last);
  // Every cell blank in the current attribute, cursor on column 1 of row 1; the rows
  // go to the history as clear_rows keeps them.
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
  // The shape the cursor is shown in (hidden while a page is shown over the screen).
  CursorShape cursor_shape() const { return page_shown_ ? CursorShape::Hidden : shape_; }

  // What the screen shows: its cells, or the page shown over it.
  const Cell& at(int col, int row) const { return shown()[row - 1][col - 1]; }
  const ScreenRow& row_cells(int row) const { return shown()[row - 1]; }

  // A page over the screen: until hide_page, at(), row_cells() and cursor_shape()
  // (hidden) describe the page, so that every backend shows it. What the screen holds,
  // its cursor and its attribute stay exactly as they were, and writing goes on to
  // the screen underneath.
  void show_page(const ScreenPage& page);
  void hide_page();
  bool page_shown() const { return page_shown_; }

  // The history, oldest row first: at most kHistoryRows rows, the newest last.
  size_t history_count() const { return history_.size(); }
  const ScreenRow& history_row(size_t index) const {
    return history_[(history_first_ + index) % history_.size()];
  }
  // The row that marks a clearing of the screen in the history: a rule of dark grey
  // with a caption in its middle.
  static const ScreenRow& clearing_mark();

  void set_scroll_observer(ScrollObserver* observer) { observer_ = observer; }

  // Counts every change, so that a backend can tell whether it must redraw.
  uint64_t version() const { return version_; }

 private:
  void line_feed();
  void keep_in_history(const ScreenRow& row);
  const ScreenPage& shown() const { return page_shown_ ? page_ : rows_; }

  ScreenPage rows_;
  int col_ = 1;
  int row_ = 1;
  uint8_t attr_ = 7;
  CursorShape shape_ = CursorShape::Underline;
  ScrollObserver* observer_ = nullptr;
  uint64_t version_ = 0;
  ScreenPage page_;
  bool page_shown_ = false;
  // A ring of rows: once full, history_first_ is the oldest and the next row
  // replaces it.
  std::vector<ScreenRow> history_;
  size_t history_first_ = 0;
};

// Writes CP866 text on rows of its own, in the current attribute: on the next row
// when the cursor is not on column 1, broken at the last blank that lets a row hold
// what is before it (a word longer than a row is cut at column 80), the cursor then
// on column 1 of the row after it.
void write_own_lines(ScreenModel& screen, std::string_view text);

}  // namespace zok
