/*
 * Drives the console's text output on a Bench and reads back the screen model, line_count, cursor,
 * pauses, log and keyboard reads. The tests cover wrapping and markup in print_text, formatted
 * output, the colour and fill of line ends, the page prompt and its counting, and clear_text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/console_test_support.hpp"
#include "platform/keys.hpp"
#include "platform/terminal_render.hpp"

namespace zok {
namespace {

using testing::Bench;
using testing::cp;

std::string rep(char c, size_t n) { return std::string(n, c); }

// The rows from row 1 down to the last one that is not empty.
std::vector<std::string> rows(const Bench& b) {
  // Drops trailing empty rows so that each expectation lists only rows that carry text; an empty
  // screen gives an empty vector.
  std::vector<std::string> out;
  for (int r = 1; r <= kScreenRows; ++r) out.push_back(b.row(r));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(TextOutput, WrapsAtBlanks) {
  struct Case {
    const char* name;
    std::string before;  // printed first, so that the text starts mid-row
    std::string text;
    std::vector<std::string> rows;
    uint32_t line_ends;
    int col;  // the cursor afterwards
  };
  const std::string a79 = rep('a', 79);
  // The first cut is 80 minus the cursor column. Mid-row after 49 x's the cut is 30, and the w's
  // hold no blank. Since the column is not 1, an empty piece and a bare line end come first, and
  // the 40 w's then fit on the next row. From column 80 the cut is 0, which leads to the same bare
  // line end.
  const Case cases[] = {
      {"79 characters stay on the row", "", a79, {a79}, 0, 80},
      {"81 with a blank at 79: the blank is dropped", "", a79 + " b", {a79, "b"}, 1, 2},
      {"80 without a blank are cut at 79", "", a79 + "b", {a79, "b"}, 1, 2},
      {"81 without a blank", "", a79 + "bc", {a79, "bc"}, 1, 3},
      {"160 without a blank", "", rep('a', 160), {a79, a79, "aa"}, 2, 3},
      {"a word is moved whole", "", rep('a', 75) + " bbbbbbb", {rep('a', 75), "bbbbbbb"}, 1, 8},
      {"of several blanks only the one at the break is lost", "", a79 + "   b", {a79, "  b"}, 1,
       4},
      {"mid-row: a word that does not fit starts a new row", rep('x', 49), rep('w', 40),
       {rep('x', 49), rep('w', 40)}, 1, 41},
      {"mid-row: what fits stays", rep('x', 49), "yy " + rep('w', 40),
       {rep('x', 49) + "yy", rep('w', 40)}, 1, 41},
      {"mid-row: an unbreakable run", rep('x', 10), rep('r', 100),
       {rep('x', 10), rep('r', 79), rep('r', 21)}, 2, 22},
      {"from column 80 a bare line end comes first", a79, "bb", {a79, "bb"}, 1, 3},
      {"a long paragraph", "",
       "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
       "fifteen sixteen",
       {"one two three four five six seven eight nine ten eleven twelve thirteen",
        "fourteen fifteen sixteen"},
       1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.console.print_text(c.before);
    b.console.print_text(c.text);
    EXPECT_EQ(rows(b), c.rows);
    EXPECT_EQ(b.console.line_count(), c.line_ends);
    EXPECT_EQ(b.screen().col(), c.col);
    // After 79 characters the cursor may stand on column 80, but no case writes a character there.
    for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(b.screen().at(80, r).ch, ' ');
  }
}

TEST(TextOutput, Markup) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
    uint32_t line_ends;
  };
  // Codes are taken modulo 256, so 321 and -191 both give 65. The tab after 77 a's is its own
  // piece starting at column 78. Its cut falls on the third blank, so two blanks end row 1, that
  // blank is dropped, and two blanks begin row 2.
  const Case cases[] = {
      {"empty", "", {}, 0},
      {"a tab is five blanks", "a\tb", {"a     b"}, 0},
      {"character code", "##65$", {"A"}, 0},
      {"character code in a word", "x##66$y", {"xBy"}, 0},
      {"blanks, sign and residue", "## 321$##-191$##+67$", {"AAC"}, 0},
      {"no digits give 0, which hides the rest of the piece", "a##$bc#/$d", {"a", "d"}, 1},
      {"everything up to the dollar is consumed", "##65abc$D", {"AD"}, 0},
      {"without a dollar the text ends there", "x##66 and more", {"xB"}, 0},
      {"a lone # is a character", "# x#y#", {"# x#y#"}, 0},
      {"forced line break", "a#/$b", {"a", "b"}, 1},
      {"# / $ apart is text", "#/ $", {"#/ $"}, 0},
      {"a tab wraps like text", rep('a', 77) + "\tb", {rep('a', 77), "  b"}, 1},
      {"a NUL ends the text", std::string("ab\0cd", 5), {"ab"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.console.print_text(c.text);
    EXPECT_EQ(rows(b), c.rows);
    EXPECT_EQ(b.console.line_count(), c.line_ends);
  }
}

TEST(TextOutput, PrintLineAndFormatted) {
  Bench b;
  b.console.print_line("");
  EXPECT_EQ(b.screen().row(), 2);
  EXPECT_EQ(b.console.line_count(), 1u);
  EXPECT_EQ(b.console.print_formatted("%d-%s", 42, "x"), 4);
  b.console.print_formatted_line("%s", "!");
  EXPECT_EQ(b.row(2), "42-x!");
  EXPECT_EQ(b.console.line_count(), 2u);

  // At most 240 characters of a formatted piece reach the screen; markup in it counts.
  std::string words;
  while (words.size() < 300) words += "word ";
  b.set("clrscr", 1);
  b.console.clear_text();
  // vsnprintf reports the 305 characters the whole output needs, but the buffer keeps only 240: 48
  // copies of "word ", so ##65$ never arrives. The wraps break at offsets 79, 159 and 239 and drop
  // those blanks. Row 4 stays empty, and joining the rows with blanks rebuilds the text.
  EXPECT_EQ(b.console.print_formatted("%s##65$", words.c_str()), 305);
  std::string shown;
  for (int r = 1; r <= 4; ++r) shown += b.row(r) + " ";
  EXPECT_EQ(shown, words.substr(0, 240) + " ");
}

TEST(TextOutput, LineEndFillsTheRowWhenFillIsOn) {
  // With fill on, the line end clears the rest of row 1 in 0x1E, erasing 23456789. With fill off,
  // those characters and their attribute 7 stay.
  for (int fill : {1, 0}) {
    SCOPED_TRACE(fill);
    Bench b;
    b.set("Style_DOS_FillEol", fill);
    b.console.print_text("0123456789");
    b.screen().move_to(1, 1);
    b.console.set_text_color(0x1E);
    b.console.print_line("ab");
    EXPECT_EQ(b.row(1), fill ? "ab" : "ab23456789");
    EXPECT_EQ(b.screen().at(5, 1).attr, fill ? 0x1E : 7);
    EXPECT_EQ(b.screen().at(80, 1).attr, fill ? 0x1E : 7);
  }
}

TEST(TextOutput, LineEndsAreLightGreyWhateverTheTextColour) {
  Bench b;
  b.console.set_text_color(0x1E);
  // From row 25 the line end scrolls. The incoming row is written while 7 is in force, and 0x1E is
  // restored afterwards.
  b.screen().move_to(1, 25);
  b.console.print_line("bottom");
  EXPECT_EQ(b.row(24), "bottom");
  for (int c = 1; c <= kScreenCols; ++c) EXPECT_EQ(b.screen().at(c, 25).attr, 7);
  EXPECT_EQ(b.screen().attr(), 0x1E);
  EXPECT_EQ(b.console.current_attr(), 0x1E);
}

TEST(TextOutput, DelayAfterEveryLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double delay;
    uint32_t per_line;
  };
  // delay_now truncates the value: 25.9 pauses 25 ms. Both 0.9, which truncates to 0, and NaN fail
  // the test ms >= 1, so they make no pause.
  for (const Case& c : {Case{10, 10}, Case{25.9, 25}, Case{0.9, 0}, Case{0, 0}, Case{-5, 0},
                        Case{nan, 0}}) {
    SCOPED_TRACE(c.delay);
    Bench b;
    b.set("zok_delay", c.delay);
    b.console.print_line("one");
    // A paragraph over three rows: two wrapped line ends and the last end_line.
    b.console.print_line(rep('a', 70) + " " + rep('b', 70) + " " + rep('c', 20));
    EXPECT_EQ(b.console.line_count(), 4u);
    EXPECT_EQ(b.platform.delayed_ms, 4 * c.per_line);
  }
}

TEST(TextOutput, ShownTextGoesToTheLogWhileItIsActive) {
  Bench b;
  testing::RecordingLog log;
  b.console.set_log(&log);
  b.console.print_line("before");  // not active yet
  b.console.set_logging(true);
  b.console.print_text("x\ty#/$");
  b.console.print_line(rep('a', 70) + " " + rep('b', 70) + " " + rep('c', 20));
  // The tab's five blanks arrive as a piece of their own, and #/$ adds a line end. The blanks
  // dropped at the two wraps appear nowhere. "before" is missing because logging was off.
  EXPECT_EQ(log.text, "x     y\n" + rep('a', 70) + "\n" + rep('b', 70) + "\n" + rep('c', 20) + "\n");
}

// The screen while the program waits at the page prompt.
struct PromptSeen {
  std::string row25;
  uint8_t attr = 0;
  uint32_t line_count = 0;
};

TEST(TextOutput, PagePromptAfterAPageOfUnreadLines) {
  Bench b;
  std::vector<PromptSeen> seen;
  b.platform.at_read = [&] {
    seen.push_back({b.row(25), b.screen().at(72, 25).attr, b.console.line_count()});
  };
  b.keys({key::kSpace, key::kSpace});
  b.console.set_text_color(0x1E);
  // 23 line ends stay under the page of 24; the 24th brings the prompt.
  for (int i = 1; i <= 23; ++i) b.console.print_line("line " + std::to_string(i));
  EXPECT_TRUE(b.platform.reads.empty());
  b.console.print_line("line 24");
  ASSERT_EQ(b.platform.reads.size(), 1u);
  EXPECT_EQ(b.platform.reads[0].kind, WaitKind::PagePrompt);
  EXPECT_EQ(seen[0].row25, rep(' ', 71) + cp("[дальше]"));
  EXPECT_EQ(seen[0].attr, 15);
  EXPECT_EQ(seen[0].line_count, 24u);
  // The key removed the prompt and started a new page.
  EXPECT_EQ(b.row(25), "");
  EXPECT_EQ(b.row(24), "line 24");
  EXPECT_EQ(b.row(1), "line 1");
  EXPECT_EQ(b.screen().col(), 1);
  EXPECT_EQ(b.screen().row(), 25);
  EXPECT_EQ(b.screen().attr(), 0x1E);
  EXPECT_EQ(b.console.line_count(), 0u);
  EXPECT_TRUE(b.console.paged());
  for (int i = 1; i <= 24; ++i) b.console.print_line("more");
  EXPECT_EQ(b.platform.reads.size(), 2u);
}

// A terminal of 24 rows shows the rows around the cursor: at the prompt the first line
// of the page must still be among them, whether the screen had scrolled or had just
// been cleared.
TEST(TextOutput, OnTwentyFourRowsAPageIsOneLineShorter) {
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "a cleared screen" : "a scrolled screen");
    Bench b;
    b.platform.rows = 24;
    if (!cleared) {
      for (int i = 0; i < 30; ++i) b.screen().write("before\r\n");
    }
    std::vector<int> shown_first_row;  // the first row a 24-row terminal shows
    std::vector<int> prompt_row;
    b.platform.at_read = [&] {
      shown_first_row.push_back(first_shown_row(24, b.screen().row()));
      prompt_row.push_back(b.screen().row());
    };
    b.keys({key::kSpace, key::kSpace});
    for (int i = 1; i <= 30; ++i) b.console.print_line("line " + std::to_string(i));
    ASSERT_EQ(b.platform.reads.size(), 1u);
    EXPECT_EQ(b.console.line_count(), 7u);  // 23 lines, then 7 more
    const int first_line_row = cleared ? 1 : 2;
    EXPECT_EQ(prompt_row[0], cleared ? 24 : 25);
    EXPECT_LE(shown_first_row[0], first_line_row);
    // The next lines go on below the prompt's row as usual.
    for (int i = 31; i <= 46; ++i) b.console.print_line("line " + std::to_string(i));
    ASSERT_EQ(b.platform.reads.size(), 2u);
    EXPECT_EQ(prompt_row[1], 25);
    EXPECT_EQ(b.row(2), "line 24");
    EXPECT_EQ(shown_first_row[1], 2);
  }
}

// A terminal that becomes shorter while a page is under way prompts at once.
TEST(TextOutput, ATerminalMadeShorterPromptsAtOnce) {
  Bench b;
  b.keys({key::kSpace});
  // With 25 rows the page is 24. At 24 rows the page is 23, which the count of 24 already passes,
  // so the next line end prompts.
  for (int i = 0; i < 23; ++i) b.console.end_line();
  EXPECT_TRUE(b.platform.reads.empty());
  b.platform.rows = 24;
  b.console.end_line();
  EXPECT_EQ(b.platform.reads.size(), 1u);
}

TEST(TextOutput, LinesUpToTheMarkCountAsRead) {
  Bench b;
  for (int i = 0; i < 10; ++i) b.console.end_line();
  b.console.mark_seen();
  EXPECT_EQ(b.console.seen_mark(), 10u);
  std::vector<uint32_t> prompts_at;
  uint32_t ends = 10;
  b.platform.at_read = [&] { prompts_at.push_back(ends); };
  b.keys({key::kSpace, key::kSpace});
  for (; ends < 80;) {
    ++ends;
    b.console.end_line();
  }
  // The 34th line end, then 34 more: after a prompt the count starts from 0 while the
  // mark stays at 10.
  EXPECT_EQ(prompts_at, (std::vector<uint32_t>{34, 68}));
  EXPECT_EQ(b.console.seen_mark(), 10u);
}

TEST(TextOutput, AWrappedParagraphStopsAtThePage) {
  Bench b;
  std::string paragraph;
  // Each chunk is 65 characters, so every row breaks at the blank after the number and holds one
  // chunk. The 29 wrapped ends between the 30 rows prompt at the 24th, and 5 remain.
  for (int i = 0; i < 30; ++i) paragraph += rep('w', 60) + " " + std::to_string(100 + i) + " ";
  std::vector<std::string> top_at_prompt;
  b.platform.at_read = [&] { top_at_prompt.push_back(b.row(1)); };
  b.keys({key::kSpace});
  b.console.print_text(paragraph);  // 30 wrapped rows, no end_line
  ASSERT_EQ(b.platform.reads.size(), 1u);
  EXPECT_EQ(b.platform.reads[0].kind, WaitKind::PagePrompt);
  // When the prompt came, the first row of the paragraph was still on the screen.
  EXPECT_EQ(top_at_prompt[0], rep('w', 60) + " 100");
  EXPECT_EQ(b.console.line_count(), 5u);
}

TEST(TextOutput, PagePromptReturnsWhenTheKeyboardHasGone) {
  Bench b;  // no keys at all
  // The first prompt finds the keyboard gone and returns. print_line still ends each line, so a
  // second prompt comes at the 48th line end, leaving 12.
  for (int i = 0; i < 60; ++i) b.console.print_line("x");
  EXPECT_EQ(b.platform.reads.size(), 2u);
  EXPECT_TRUE(b.platform.closed());
  EXPECT_EQ(b.console.line_count(), 12u);
}

TEST(TextOutput, ClearText) {
  struct Case {
    const char* name;
    double mode;
    int first_row;  // where three lines of text start, below a line "top"
    uint32_t lines;  // line ends counted before cls
    bool paged;
    std::vector<std::string> rows;
    int row;  // the cursor afterwards (always column 1)
  };
  // With 3 counted ends and the cursor on row 8, up is 3, so rows 5 to 8 are erased. With
  // first_row 2 the cursor is on row 5 and up is min(10, 4), reaching row 1. After a prompt the
  // count becomes 24, and min(24, 7) clears rows 1 to 8.
  const Case cases[] = {
      {"erase upward", 0, 5, 3, false, {"", "", "", "top"}, 5},
      {"move up", 4096, 5, 3, false, {"", "", "", "top", "l1", "l2", "l3", "tail"}, 5},
      {"clear the screen", 1, 5, 3, false, {}, 1},
      {"clear the screen, any other value", 0.5, 5, 3, false, {}, 1},
      {"erase upward stops at row 1", 0, 2, 10, false, {}, 1},
      {"move up stops at row 1", 4096, 2, 10, false, {"top", "l1", "l2", "l3", "tail"}, 1},
      {"after a page prompt the whole page", 0, 5, 0, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.screen().move_to(1, c.first_row - 1);
    b.console.print_line("top");
    b.console.print_line("l1");
    b.console.print_line("l2");
    b.console.print_line("l3");
    b.console.print_text("tail");
    // The count and the paged flag are set directly, and the button added next must be gone after
    // clear_text.
    testing::ConsoleAccess::set_page(b.console, c.lines, 0, c.paged);
    b.console.add_button(0, "b");
    b.set("clrscr", c.mode);
    b.console.clear_text();
    EXPECT_EQ(rows(b), c.rows);
    EXPECT_EQ(b.screen().col(), 1);
    EXPECT_EQ(b.screen().row(), c.row);
    EXPECT_EQ(b.console.line_count(), 0u);
    EXPECT_FALSE(b.console.paged());
    EXPECT_EQ(b.console.buttons().count, 0u);
  }
}

}  // namespace
}  // namespace zok
