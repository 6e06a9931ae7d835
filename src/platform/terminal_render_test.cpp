#include "platform/terminal_render.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp866.hpp"

namespace zok {
namespace {

TEST(TerminalRender, ColorDepthFollowsTheTerminal) {
  EXPECT_EQ(choose_color_depth(false, true, 256, 65536), ColorDepth::Palette256);
  EXPECT_EQ(choose_color_depth(false, true, 16, 256), ColorDepth::Sixteen);
  EXPECT_EQ(choose_color_depth(false, true, 256, 64), ColorDepth::Eight);
  EXPECT_EQ(choose_color_depth(false, true, 8, 64), ColorDepth::Eight);
  EXPECT_EQ(choose_color_depth(false, true, 8, 32), ColorDepth::Mono);
  EXPECT_EQ(choose_color_depth(false, false, 0, 0), ColorDepth::Mono);
  EXPECT_EQ(choose_color_depth(true, true, 256, 65536), ColorDepth::Mono);  // NO_COLOR
}

// Every attribute gets a pair in range whose colours are its own foreground and
// background, distinct combinations never share a pair, and attribute 7 is pair 0.
TEST(TerminalRender, EveryAttributeHasItsOwnPair) {
  for (ColorDepth depth : {ColorDepth::Eight, ColorDepth::Sixteen, ColorDepth::Palette256}) {
    SCOPED_TRACE(static_cast<int>(depth));
    int fg_mask = depth == ColorDepth::Eight ? 7 : 15;
    std::set<short> pairs;
    for (int attr = 0; attr < 128; ++attr) {
      SCOPED_TRACE(attr);
      CellLook look = look_for(static_cast<uint8_t>(attr), depth, 0, true);
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, color_pair_count(depth));
      PairColors colors = pair_colors(look.pair, depth);
      EXPECT_EQ(colors.fg, curses_color(attr & fg_mask, depth));
      EXPECT_EQ(colors.bg, curses_color(attr >> 4, depth));
      EXPECT_EQ(look.bold, depth == ColorDepth::Eight && (attr & 8) != 0);
      EXPECT_FALSE(look.reverse);
      if ((attr & 15) == (attr & fg_mask)) pairs.insert(look.pair);
      EXPECT_FALSE(look.blink || look.underline);
    }
    EXPECT_EQ(static_cast<int>(pairs.size()), color_pair_count(depth));
    EXPECT_EQ(look_for(7, depth, 0, true).pair, 0);
  }
}

// The blink bit keeps the colours and adds blinking, or underlining where the
// terminal cannot blink: a highlight in 206 over buttons in 78 is always seen.
TEST(TerminalRender, BlinkBitIsShown) {
  for (ColorDepth depth :
       {ColorDepth::Mono, ColorDepth::Eight, ColorDepth::Sixteen, ColorDepth::Palette256}) {
    for (bool can_blink : {true, false}) {
      SCOPED_TRACE(static_cast<int>(depth) * 2 + can_blink);
      CellLook button = look_for(78, depth, 0, can_blink);
      CellLook highlight = look_for(206, depth, 0, can_blink);
      EXPECT_NE(highlight, button);
      EXPECT_EQ(highlight.blink, can_blink);
      EXPECT_EQ(highlight.underline, !can_blink);
      highlight.blink = highlight.underline = false;
      EXPECT_EQ(highlight, button);
    }
  }
}

TEST(TerminalRender, PcColoursInTerminalColours) {
  // Yellow on blue (0x1E): ANSI yellow is 3, ANSI blue 4.
  PairColors eight = pair_colors(look_for(0x1E, ColorDepth::Eight, 0, true).pair, ColorDepth::Eight);
  EXPECT_EQ(eight.fg, 3);
  EXPECT_EQ(eight.bg, 4);
  EXPECT_TRUE(look_for(0x1E, ColorDepth::Eight, 0, true).bold);
  PairColors sixteen = pair_colors(look_for(0x1E, ColorDepth::Sixteen, 0, true).pair, ColorDepth::Sixteen);
  EXPECT_EQ(sixteen.fg, 11);
  EXPECT_EQ(sixteen.bg, 4);
  // The 256-colour palette has the PC's own shades: brown (0xAA5500) and light grey.
  PairColors pc = pair_colors(look_for(0x76, ColorDepth::Palette256, 0, true).pair, ColorDepth::Palette256);
  EXPECT_EQ(pc.fg, 130);
  EXPECT_EQ(pc.bg, 248);
  EXPECT_EQ(curses_color(0, ColorDepth::Palette256), 16);
  EXPECT_EQ(curses_color(15, ColorDepth::Palette256), 231);
  EXPECT_EQ(curses_color(9, ColorDepth::Palette256), 63);
}

TEST(TerminalRender, WithoutColoursHighlightsStayVisible) {
  struct Case {
    uint8_t attr;
    uint8_t base;
    bool bold;
    bool reverse;
  };
  const Case cases[] = {
      {0x07, 0, false, false},  // text
      {0x0F, 0, true, false},   // bright text: buttons
      {0x70, 0, false, true},   // the highlight bar
      {0x1F, 0, true, true},    // white on blue on a black screen
      {0x1F, 1, true, false},   // ... on a blue screen it is the usual text
      {0x4E, 1, true, true},    // a red bar on a blue screen
      {0x07, 1, false, true},   // black-backed cells on a blue screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr) * 16 + c.base);
    CellLook look = look_for(c.attr, ColorDepth::Mono, c.base, true);
    EXPECT_EQ(look.pair, 0);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

TEST(TerminalRender, DominantBackground) {
  ScreenModel s;
  EXPECT_EQ(dominant_background(s), 0);
  s.set_attr(0x1F);
  s.clear_screen();
  EXPECT_EQ(dominant_background(s), 1);
  // A highlight bar does not change the screen's usual background.
  s.paint(1, 80, 10, 0x70);
  EXPECT_EQ(dominant_background(s), 1);
  // 12 rows blue, 13 black: black wins.
  s.set_attr(0x07);
  for (int row = 1; row <= 13; ++row) {
    s.move_to(1, row);
    s.clear_to_eol();
  }
  EXPECT_EQ(dominant_background(s), 0);
  // Exactly half and half: black.
  s.move_to(1, 13);
  s.set_attr(0x1F);
  s.write(std::string(40, ' '));
  EXPECT_EQ(dominant_background(s), 0);
}

TEST(TerminalRender, RowsShownOnShortTerminals) {
  struct Case {
    int term_rows;
    int row;
    int first;
  };
  const Case cases[] = {
      {25, 25, 1}, {50, 25, 1}, {24, 1, 1}, {24, 24, 1}, {24, 25, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term_rows * 100 + c.row);
    EXPECT_EQ(first_shown_row(c.term_rows, c.row), c.first);
  }
}

TEST(TerminalRender, SizeNoticeNamesBothSizes) {
  std::string notice = size_notice(60, 20);
  EXPECT_NE(notice.find("80x24"), std::string::npos);
  EXPECT_NE(notice.find("60x20"), std::string::npos);
  EXPECT_NE(notice.find("нужно"), std::string::npos);
}

TEST(TerminalRender, ScreenText) {
  ScreenModel s;
  EXPECT_EQ(screen_text(s), "");
  s.write(utf8_to_cp866("Привет ╔═╗   "));
  s.put(0x01);
  s.write("\r\n\r\n  x");
  s.put(0x00);  // shown as a blank, so removed at the end of the row
  s.move_to(1, 5);
  s.set_attr(0x70);
  s.clear_to_eol();  // a coloured row without text is empty
  EXPECT_EQ(screen_text(s), "Привет ╔═╗   ☺\n\n  x\n");
  s.move_to(79, 25);
  s.write(utf8_to_cp866("я"));
  std::string text = screen_text(s);
  EXPECT_EQ(text.substr(text.size() - 5), "  я\n");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25);
}

// The reports left to repeat once the screen's text is on the terminal: only those the
// screen does not show, a report that wraps from column 80 counting as shown, one
// that scrolled off or was cut by what came later not.
TEST(TerminalRender, ReportsTheScreenDoesNotShow) {
  ScreenModel s;
  const std::string long_name = std::string(70, 'n') + ".qst: No such file or directory";
  s.write(utf8_to_cp866("[loading q.qst]\r\nq.qst: No such file or directory\r\n"));
  s.write(long_name + "\r\n");
  s.write("gone.log: Permission denied");
  s.move_to(1, s.row());
  s.write("overwritten");
  const std::vector<std::string> reports = {"q.qst: No such file or directory", long_name,
                                            "gone.log: Permission denied",
                                            "other.qsv: No space left on device"};
  EXPECT_EQ(reports_not_shown(s, reports),
            (std::vector<std::string>{"gone.log: Permission denied",
                                      "other.qsv: No space left on device"}));
  EXPECT_TRUE(reports_not_shown(s, {}).empty());
}

}  // namespace
}  // namespace zok
