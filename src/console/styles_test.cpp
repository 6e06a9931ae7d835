/*
 * Checks the style settings of Console. Numbers assigned through a Bench reach Styles only for the
 * four special style variables. reset_styles restores the defaults. set_text_color, paint_cells
 * and set_cursor_shape act on the screen model as the tests expect. Each test builds its own
 * Bench, so each starts from default styles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/console_test_support.hpp"

namespace zok {
namespace {

using testing::Bench;

TEST(Styles, AssignedNumbersBecomeSettingsThroughTheStore) {
  // Each case gives a variable name in any letter case, the number assigned, and the Styles field
  // that should take it as a pointer to member. The expected bytes follow apply_style_number.
  // 70000 is 4464 modulo 65536, and its low byte is 112. -32769 wraps to 32767, giving 255. -2.9
  // truncates to -2, which is 65534, giving 254. 1e300 is a multiple of 65536 and gives 0. NaN and
  // infinity return before any write, so the button keeps its default of 15.
  struct Case {
    const char* variable;
    double number;
    uint8_t Styles::*setting;
    uint8_t expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"Style_DOS_TextColor", 30, &Styles::text, 30},        // yellow on blue
      {"style_dos_textcolor", 31, &Styles::text, 31},        // any case
      {"Style_DOS_CursorColor", 300, &Styles::cursor, 44},   // low 8 bits
      {"Style_DOS_CursorColor", 2.9, &Styles::cursor, 2},    // truncated toward zero
      {"Style_DOS_ButtonColor", -1, &Styles::button, 255},   // two's complement
      {"Style_DOS_ButtonColor", -2.9, &Styles::button, 254},
      {"Style_DOS_ButtonColor", 32767, &Styles::button, 255},
      {"Style_DOS_ButtonColor", 70000, &Styles::button, 112},  // wraps past 16 bits
      {"Style_DOS_ButtonColor", -32769, &Styles::button, 255},
      {"Style_DOS_ButtonColor", 1e300, &Styles::button, 0},
      {"Style_DOS_ButtonColor", nan, &Styles::button, 15},     // unchanged
      {"Style_DOS_ButtonColor", inf, &Styles::button, 15},     // unchanged
      {"Style_DOS_FillEol", 0, &Styles::fill_eol, 0},
      {"Style_DOS_FillEol", 256, &Styles::fill_eol, 0},
      {"Style_DOS_FillEol", 5, &Styles::fill_eol, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " = " + std::to_string(c.number));
    // A fresh Bench for each case, so the unchanged cases compare with the default and not with an
    // earlier case's value.
    Bench b;
    b.set(c.variable, c.number);
    EXPECT_EQ(b.console.styles().*c.setting, c.expected);
  }
}

TEST(Styles, OnlyTheStyleVariablesReachTheSettings) {
  // apply_style_number matches the variable by address against the store's special variables,
  // never by name. TextColor and clrscr are not among the four. The look-alike is a separate
  // object, so assigning to it leaves all four settings at their defaults.
  Bench b;
  b.set("TextColor", 30);             // a variable the quest makes
  b.set("clrscr", 30);
  b.store.create_number(99, false, VariableKind::Style, "Style_DOS_TextColor");  // a look-alike
  b.store.assign_number(44, false, "Style_DOS_TextColor", AssignMode::Set);       // the newest
  const Styles defaults;
  EXPECT_EQ(b.console.styles().text, defaults.text);
  EXPECT_EQ(b.console.styles().button, defaults.button);
  EXPECT_EQ(b.console.styles().cursor, defaults.cursor);
  EXPECT_EQ(b.console.styles().fill_eol, defaults.fill_eol);
}

TEST(Styles, ResetBringsBackTheDefaults) {
  Bench b;
  // FillEol is set to 0 so that the reset must bring it back to 1. Trace and error are never set
  // here and are checked for their defaults.
  b.set("Style_DOS_TextColor", 30);
  b.set("Style_DOS_ButtonColor", 14);
  b.set("Style_DOS_CursorColor", 32);
  b.set("Style_DOS_FillEol", 0);
  b.console.reset_styles();
  const Styles& s = b.console.styles();
  EXPECT_EQ(s.text, 7);
  EXPECT_EQ(s.button, 15);
  EXPECT_EQ(s.cursor, 112);
  EXPECT_EQ(s.trace, 7);
  EXPECT_EQ(s.error, 11);
  EXPECT_EQ(s.fill_eol, 1);
}

TEST(Styles, SetTextColorTouchesTheConsoleOnlyForAChange) {
  // set_text_color compares with the console's own current_attr_, not with the screen. A change
  // made directly on the screen model therefore goes unnoticed.
  Bench b;
  b.console.set_text_color(30);
  EXPECT_EQ(b.console.current_attr(), 30);
  EXPECT_EQ(b.screen().attr(), 30);
  // Someone changed the console behind our back: the attribute already in force is
  // not set again.
  b.screen().set_attr(3);
  b.console.set_text_color(30);
  EXPECT_EQ(b.screen().attr(), 3);
  b.console.set_text_color(31);
  EXPECT_EQ(b.screen().attr(), 31);
}

TEST(Styles, PaintCellsChangesOnlyTheAttributesOfItsCells) {
  // Text on two rows gives the cells something to keep, and the cursor is parked away from them.
  // This shows that painting neither moves the cursor nor changes the attribute in force.
  Bench b;
  b.console.print_text("abcdefghijklmnop");
  b.screen().move_to(1, 5);
  b.console.print_text("0123456789abcdef");
  b.screen().move_to(33, 9);
  const ScreenModel before = b.screen();
  // Paints columns 10 through 12 of row 5, both ends included. Every other attribute and every
  // character must match the snapshot.
  b.console.paint_cells(10, 12, 5, 112);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& now = b.screen().at(c, r);
      const Cell& was = before.at(c, r);
      EXPECT_EQ(now.ch, was.ch);
      const bool painted = r == 5 && c >= 10 && c <= 12;
      EXPECT_EQ(now.attr, painted ? 112 : was.attr) << "column " << c << " row " << r;
    }
  }
  EXPECT_EQ(b.screen().col(), 33);
  EXPECT_EQ(b.screen().row(), 9);
  EXPECT_EQ(b.console.current_attr(), 7);
  EXPECT_EQ(b.screen().attr(), 7);
}

TEST(Styles, CursorShape) {
  Bench b;
  b.console.set_cursor_shape(CursorShape::Hidden);
  EXPECT_EQ(b.screen().cursor_shape(), CursorShape::Hidden);
  b.console.set_cursor_shape(CursorShape::Underline);
  EXPECT_EQ(b.screen().cursor_shape(), CursorShape::Underline);
}

TEST(Styles, ErrorLinesAndDirectTextLeaveTheTextColourInForce) {
  // The error line carries attribute 11 from column 3, and the direct write carries 15, yet the
  // screen is back at 30 afterwards.
  Bench b;
  testing::RecordingLog log;
  b.console.set_log(&log);
  b.console.set_logging(true);
  b.console.set_text_color(30);
  b.console.report_error(testing::cp(": слишком мало параметров"));
  EXPECT_EQ(b.row(1), testing::cp("  Ошибка : слишком мало параметров"));
  EXPECT_EQ(b.screen().at(3, 1).attr, 11);
  EXPECT_EQ(b.screen().row(), 2);
  EXPECT_EQ(b.screen().col(), 1);
  b.console.write_direct("AD> x", 15);
  EXPECT_EQ(b.screen().at(1, 2).attr, 15);
  EXPECT_EQ(b.screen().attr(), 30);
  // Outside the paged text: not counted, not copied into the log.
  EXPECT_EQ(b.console.line_count(), 0u);
  EXPECT_EQ(log.text, "");
}

}  // namespace
}  // namespace zok
