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

std::string history_text(const ScreenModel& s, size_t index) {
  std::string t;
  for (const Cell& c : s.history_row(index)) t.push_back(static_cast<char>(c.ch));
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

std::string history_text(const ScreenModel& s) {
  std::string t;
  for (size_t i = 0; i < s.history_count(); ++i) {
    t += s.history_row(i) == ScreenModel::clearing_mark() ? "--" : history_text(s, i);
    t += "|";
  }
  return t;
}

// Rows that leave the top are kept, oldest first, up to the last kHistoryRows.
TEST(ScreenModel, KeepsTheRowsThatScrolledOff) {
  ScreenModel s;
  s.write("first");
  for (int i = 0; i < 24; ++i) s.write("\n");
  ASSERT_EQ(s.history_count(), 0u);
  s.write("\r\n");
  ASSERT_EQ(s.history_count(), 1u);
  EXPECT_EQ(history_text(s, 0), "first");
  // 1005 rows more: the top row leaves at each line end, so the 24 blank rows below
  // "first" leave before row 0 does, and rows 981-1004 stay on the screen.
  for (size_t i = 0; i < kHistoryRows + 5; ++i) s.write("row " + std::to_string(i) + "\r\n");
  ASSERT_EQ(s.history_count(), kHistoryRows);
  EXPECT_EQ(history_text(s, kHistoryRows - 1), "row 980");
  EXPECT_EQ(history_text(s, 19), "row 0");
  EXPECT_EQ(history_text(s, 18), "");  // "first" and five blank rows are gone
  // Clearing the screen then keeps its rows as the newest; the oldest make way.
  s.clear_screen();
  ASSERT_EQ(s.history_count(), kHistoryRows);
  EXPECT_EQ(history_text(s, kHistoryRows - 26), "row 980");
  EXPECT_EQ(history_text(s, kHistoryRows - 25), "row 981");
  EXPECT_EQ(history_text(s, kHistoryRows - 2), "row 1004");
  EXPECT_EQ(s.history_row(kHistoryRows - 1), ScreenModel::clearing_mark());
}

// What clearing takes away goes to the history with a mark after it: the rows down
// to the last one with a character (blank rows above it kept, a highlight alone is
// no character), nothing for rows that show none; scrolling goes on after it. The
// observer, which writes the scroll transcript, hears only of scrolled rows.
TEST(ScreenModel, ClearingKeepsWhatItTookAway) {
  struct Counting : ScrollObserver {
    int rows = 0;
    void row_scrolled_off(const ScreenRow&) override { ++rows; }
  } observer;
  ScreenModel s;
  s.set_scroll_observer(&observer);
  s.clear_screen();  // a blank screen: nothing
  EXPECT_EQ(history_text(s), "");
  s.write("\r\none\r\ntwo\r\n");
  s.paint(1, 10, 4, 0x70);
  s.set_attr(0x1F);
  s.clear_screen();
  EXPECT_EQ(history_text(s), "|one|two|--|");
  EXPECT_EQ(s.at(1, 2), (Cell{' ', 0x1F}));
  EXPECT_EQ(s.history_row(1)[0], (Cell{'o', 7}));  // as it was shown
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.row(), 1);
  s.clear_screen();  // nothing shown since: no second mark
  EXPECT_EQ(history_text(s), "|one|two|--|");

  // Rows 3-5 of five, the cursor staying where it was.
  s.write("a\r\nb\r\nc\r\n\r\ne");
  s.clear_rows(3, 5);
  EXPECT_EQ(history_text(s), "|one|two|--|c||e|--|");
  EXPECT_EQ(row_text(s, 2), "b");
  EXPECT_EQ(row_text(s, 5), "");
  EXPECT_EQ(s.col(), 2);
  EXPECT_EQ(s.row(), 5);
  s.clear_rows(0, 30);  // clipped to the screen
  EXPECT_EQ(history_text(s), "|one|two|--|c||e|--|a|b|--|");
  s.clear_rows(3, 2);
  EXPECT_EQ(history_text(s), "|one|two|--|c||e|--|a|b|--|");
  EXPECT_EQ(observer.rows, 0);

  for (int i = 0; i < 21; ++i) s.write("\r\n");  // row 5 to 25, then one scroll
  EXPECT_EQ(observer.rows, 1);
  EXPECT_EQ(history_text(s), "|one|two|--|c||e|--|a|b|--||");
}

// A report on rows of its own, broken at a blank, a word longer than a row cut at
// column 80, no empty row when a piece fills a row exactly.
TEST(ScreenModel, WritingOnRowsOfTheirOwn) {
  const std::string word70(70, 'w');
  const std::string word79(79, 'v');
  struct Case {
    std::string before, text;
    std::vector<std::string> rows;  // from row 1, then the cursor's row
  } cases[] = {
      {"[loading q.qst] ", "q.qst:3: warning", {"[loading q.qst]", "q.qst:3: warning", ""}},
      {"", "short", {"short", ""}},
      {"", word70 + " and more words", {word70 + " and more", "words", ""}},
      {"", word79 + "x yz", {word79 + "x", "yz", ""}},
      {"", std::string(85, 'c'), {std::string(80, 'c'), "ccccc", ""}},
      {"", std::string(80, 'd'), {std::string(80, 'd'), ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScreenModel s;
    s.write(c.before);
    write_own_lines(s, c.text);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row_text(s, static_cast<int>(i) + 1), c.rows[i]);
    EXPECT_EQ(s.col(), 1);
    EXPECT_EQ(s.row(), static_cast<int>(c.rows.size()));
  }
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
