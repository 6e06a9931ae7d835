#include "driver/help_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "driver/command_line.hpp"

#include "platform/cp866.hpp"

namespace zok {
namespace {

// Splits at each `end`; text after the last `end` is dropped from the result and fails the
// expectation below.
std::vector<std::string> lines_of(std::string_view text, std::string_view end) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (size_t next; (next = text.find(end, pos)) != std::string_view::npos; pos = next + end.size()) {
    lines.emplace_back(text.substr(pos, next - pos));
  }
  EXPECT_EQ(pos, text.size()) << "text after the last line end";
  return lines;
}

TEST(HelpText, TwentyLinesWithTheBanner) {
  auto lines = lines_of(help_screen_text(), "\r\n");
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "ZOK_DOS 1.35 beta 1 [DOS32] (Nov 30 2004 21:48:14)  ZEVI* 1.22, 1.32");
  EXPECT_EQ(lines[4], utf8_to_cp866("zok_dos [-<ключ 1>] ... [-<ключ N>] <qst-файл>"));
  EXPECT_EQ(lines[6], utf8_to_cp866("Ключи:"));
  EXPECT_EQ(lines[9], utf8_to_cp866("      формат qs2 распознается автоматически"));
  EXPECT_EQ(lines[13], utf8_to_cp866("      (имя отличается от имени qst-файла только расширением)"));
  EXPECT_EQ(lines[18], utf8_to_cp866("`     немедленный выход в DOS"));
  EXPECT_EQ(lines[19], utf8_to_cp866("ESC   завершение текущей игры"));
  for (int empty : {3, 5, 14}) EXPECT_EQ(lines[empty], "");
  // Lines 2 and 3 are plain ASCII and fit the screen; line 2 holds the key material.
  for (int i : {1, 2}) {
    EXPECT_LE(lines[i].size(), 79u);
    for (char c : lines[i]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << lines[i];
  }
  EXPECT_GE(lines[1].size(), 56u);
  // Stored with its "%s", once.
  EXPECT_EQ(help_text().find("%s"), 0u);
  EXPECT_EQ(help_text().find("%", 1), std::string::npos);
}

TEST(HelpText, KeyMaterialEndsLineTwo) {
  std::string_view key = help_key_material();
  ASSERT_EQ(key.size(), 56u);
  const std::string& text = help_text();
  size_t second_cr = text.find('\r', text.find('\r') + 1);
  // A pointer comparison, not a content one: the key material must be a view into help_text
  // itself, ending exactly at its second CR.
  EXPECT_EQ(key.data() + key.size(), text.data() + second_cr);
  auto lines = lines_of(text, "\r\n");
  EXPECT_TRUE(lines[1].ends_with(key));
}

// Trims trailing blanks; an all-blank row gives "" because npos + 1 wraps to 0.
std::string row_of(const ScreenModel& s, int row) {
  std::string t;
  for (const Cell& c : s.row_cells(row)) t.push_back(static_cast<char>(c.ch));
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// The rows whose columns 1-4 are in attribute 15 (and no other column is).
std::vector<int> painted_rows(const ScreenModel& s) {
  std::vector<int> rows;
  for (int r = 1; r <= kScreenRows; ++r) {
    bool head = true;
    for (int c = 1; c <= 4; ++c) head = head && s.at(c, r).attr == 15;
    // Every column past 4 must stay in attribute 7 on every row.
    for (int c = 5; c <= kScreenCols; ++c) EXPECT_EQ(s.at(c, r).attr, 7) << r << ":" << c;
    if (head) rows.push_back(r);
    else for (int c = 1; c <= 4; ++c) EXPECT_EQ(s.at(c, r).attr, 7) << r << ":" << c;
  }
  return rows;
}

TEST(HelpScreen, KeyAndOptionLettersInWhite) {
  ScreenModel s;
  show_help_screen(s);
  // Twenty lines, each ending in CR LF and printed from row 1, leave the cursor at the start of
  // row 21.
  EXPECT_EQ(s.row(), 21);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(row_of(s, 1), "ZOK_DOS 1.35 beta 1 [DOS32] (Nov 30 2004 21:48:14)  ZEVI* 1.22, 1.32");
  EXPECT_EQ(row_of(s, 8), utf8_to_cp866("a     qst-файл в DOS-кодировке"));
  EXPECT_EQ(painted_rows(s), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20}));
}

TEST(HelpScreen, RowsCountedFromTheCursorAfterScrolling) {
  ScreenModel s;
  s.move_to(1, 20);
  // The text starts at row 20, column 2, and its 20 line ends would reach row 40, so 15 rows
  // scroll off and the cursor ends on row 25.
  s.write("x");  // the help text starts after it and scrolls the screen by 15 rows
  show_help_screen(s);
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(row_of(s, 24), utf8_to_cp866("ESC   завершение текущей игры"));
  // With y = 25: rows 12-18 (y-13..y-7) and 21-24 (y-4..y-1).
  EXPECT_EQ(painted_rows(s), (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24}));
}

TEST(UsageText, HelpLinesThenLongOptions) {
  std::string text = usage_text();
  EXPECT_TRUE(text.starts_with("ZOK_DOS 1.35 beta 1 [DOS32] (Nov 30 2004 21:48:14)"));
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("\nESC   завершение текущей игры\n"), std::string::npos);
  for (const char* option :
       {"--keys=FILE", "--snapshots", "--svg=DIR", "--seed=N", "--record=FILE", "--step-limit=N",
        "--pack=FORM:FILE", "--check", "--help", "--version"}) {
    EXPECT_NE(text.find("\n  " + std::string(option)), std::string::npos) << option;
  }
  for (const auto& line : lines_of(text, "\n")) {
    size_t pos = 0, chars = 0;
    while (pos < line.size()) decode_utf8(line, pos), ++chars;
    EXPECT_LE(chars, 80u) << line;
  }
}

// The README is for users: every long option the program takes is in it.
TEST(UsageText, TheReadmeListsEveryLongOption) {
  // The path is relative to the working directory the test runs in.
  std::ifstream readme("../../README.md");
  ASSERT_TRUE(readme) << "README.md is two folders up from src/driver";
  const std::string text{std::istreambuf_iterator<char>(readme), std::istreambuf_iterator<char>()};
  for (const LongOption& option : long_option_table()) {
    // Each option must appear in backquotes with its value form, as the usage text prints it.
    std::string shown = "`--" + std::string(option.name);
    if (!option.value.empty()) shown += "=" + std::string(option.value);
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace zok
