#include "platform/screen_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zok {
namespace {

std::string row_text(const ScreenModel& s, int row) {
  std::string t;
  for (const Cell& c : s.row_cells(row)) t.push_back(static_cast<char>(c.ch));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

struct Collect : ScrollObserver {
  std::vector<std::string> rows;
  void row_scrolled_off(const ScreenRow& row) override {
    std::string t;
    for (const Cell& c : row) t.push_back(static_cast<char>(c.ch));
    rows.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
  }
};

TEST(ScreenModel, StartsBlankWithCursorHome) {
  ScreenModel s;
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.at(80, 25), (Cell{' ', 7}));
}

TEST(ScreenModel, CharactersCarriageReturnAndLineFeed) {
  ScreenModel s;
  s.set_attr(0x1E);
  s.write("ab\ncd\rX");
  EXPECT_EQ(row_text(s, 1), "ab");
  EXPECT_EQ(row_text(s, 2), "X cd");
  EXPECT_EQ(s.at(1, 2).attr, 0x1E);
  EXPECT_EQ(s.col(), 2);
  EXPECT_EQ(s.row(), 2);
  s.put(0x07);  // control bytes other than CR and LF are characters
  EXPECT_EQ(s.at(2, 2).ch, 0x07);
}

TEST(ScreenModel, WrapsAfterColumn80AndScrollsFromRow25) {
  ScreenModel s;
  Collect seen;
  s.set_scroll_observer(&seen);
  s.write(std::string(79, 'a'));
  EXPECT_EQ(s.col(), 80);
  s.put('b');
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.row(), 2);
  for (int i = 0; i < 23; ++i) s.write("\r\n");
  EXPECT_EQ(s.row(), 25);
  EXPECT_TRUE(seen.rows.empty());
  s.set_attr(0x17);
  s.write("\n");
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0], std::string(79, 'a') + "b");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.at(1, 25), (Cell{' ', 0x17}));  // the new row is blank in the current attribute
}

TEST(ScreenModel, ClearToEndOfRowAndClearScreen) {
  ScreenModel s;
  s.write("hello world");
  s.move_to(6, 1);
  s.set_attr(0x20);
  s.clear_to_eol();
  EXPECT_EQ(row_text(s, 1), "hello");
  EXPECT_EQ(s.at(80, 1).attr, 0x20);
  EXPECT_EQ(s.col(), 6);
  s.clear_screen();
  EXPECT_EQ(row_text(s, 1), "");
  EXPECT_EQ(s.at(40, 10).attr, 0x20);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.row(), 1);
}

TEST(ScreenModel, PaintChangesAttributesOnlyAndClips) {
  ScreenModel s;
  s.write("abcdefghijkl");
  s.paint(10, 12, 1, 112);
  EXPECT_EQ(s.at(9, 1), (Cell{'i', 7}));
  EXPECT_EQ(s.at(10, 1), (Cell{'j', 112}));
  EXPECT_EQ(s.at(12, 1), (Cell{'l', 112}));
  EXPECT_EQ(s.at(13, 1), (Cell{' ', 7}));
  s.paint(78, 90, 0, 1);  // above the screen: nothing
  s.paint(78, 90, 2, 1);  // clipped at column 80
  EXPECT_EQ(s.at(80, 2).attr, 1);
  EXPECT_EQ(s.col(), 13);
}

std::string scrolled_text(const ScreenModel& s, size_t index) {
  std::string t;
  for (const Cell& c : s.scrolled_row(index)) t.push_back(static_cast<char>(c.ch));
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// Rows that leave the top are kept, oldest first, up to the last kScrollBackRows;
// clearing the screen leaves them alone.
TEST(ScreenModel, KeepsTheRowsThatScrolledOff) {
  ScreenModel s;
  s.write("first");
  for (int i = 0; i < 24; ++i) s.write("\n");
  ASSERT_EQ(s.scrolled_count(), 0u);
  s.write("\r\n");
  ASSERT_EQ(s.scrolled_count(), 1u);
  EXPECT_EQ(scrolled_text(s, 0), "first");
  // 1005 rows more: the top row leaves at each line end, so the 24 blank rows below
  // "first" leave before row 0 does, and rows 981-1004 stay on the screen.
  for (size_t i = 0; i < kScrollBackRows + 5; ++i) s.write("row " + std::to_string(i) + "\r\n");
  s.clear_screen();
  ASSERT_EQ(s.scrolled_count(), kScrollBackRows);
  EXPECT_EQ(scrolled_text(s, kScrollBackRows - 1), "row 980");
  EXPECT_EQ(scrolled_text(s, 19), "row 0");
  EXPECT_EQ(scrolled_text(s, 18), "");  // "first" and five blank rows are gone
}

// A page shown over the screen is what at() and row_cells() give, with the cursor
// hidden; the screen underneath keeps its cells, cursor and attribute, and writes go
// on to it.
TEST(ScreenModel, APageOverTheScreen) {
  ScreenModel s;
  s.set_attr(0x1E);
  s.write("live");
  const uint64_t before = s.version();
  ScreenPage page{};
  for (auto& row : page) row.fill(Cell{' ', 7});
  page[0][0] = Cell{'P', 0x70};
  s.show_page(page);
  EXPECT_TRUE(s.page_shown());
  EXPECT_NE(s.version(), before);  // backends redraw
  EXPECT_EQ(s.at(1, 1), (Cell{'P', 0x70}));
  EXPECT_EQ(row_text(s, 1), "P");
  EXPECT_EQ(s.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(s.col(), 5);
  EXPECT_EQ(s.attr(), 0x1E);
  s.write("!");
  EXPECT_EQ(row_text(s, 1), "P");
  s.hide_page();
  EXPECT_FALSE(s.page_shown());
  EXPECT_EQ(row_text(s, 1), "live!");
  EXPECT_EQ(s.at(1, 1), (Cell{'l', 0x1E}));
  EXPECT_EQ(s.cursor_shape(), CursorShape::Underline);
}

}  // namespace
}  // namespace zok
