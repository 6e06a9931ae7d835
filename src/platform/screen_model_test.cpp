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

}  // namespace
}  // namespace zok
