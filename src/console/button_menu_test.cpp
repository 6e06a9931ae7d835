/*
 * Tests of the Console's button list and menu, each on a Bench that holds a console, its screen
 * and a platform fed a script of keys. Buttons are added, drawn by show_buttons, then run_menu
 * reads the scripted keys. The checks look at what that leaves behind: screen rows and attributes,
 * the number and kind of key reads, the menus and focus reported to the platform, the recorded
 * log, and the list left empty or kept. Hooks set on platform.at_read run before each key read, so
 * they see the bar as run_menu painted it for that read.
 */
#include <gtest/gtest.h>

#include "console/console_test_support.hpp"
#include "platform/keys.hpp"

namespace zok {
namespace {

using testing::Bench;
using testing::cp;

// The attribute of each drawn button's first cell.
std::vector<uint8_t> button_attrs(Bench& b, const std::vector<int>& rows) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < rows.size(); ++i) {
    // Takes rows from the caller, which must match where show_buttons put each button; slot i
    // pairs with rows[i].
    out.push_back(b.screen().at(b.console.buttons().slots[i].first_column, rows[i]).attr);
  }
  return out;
}

TEST(ButtonList, HoldsTwentyFiveButtonsAndCopiesCaptions) {
  Bench b;
  // Thirty buttons are offered, but add_button drops any beyond kMaxButtons. Reassigning caption
  // after each call shows the slot holds its own copy.
  for (int i = 0; i < 30; ++i) {
    std::string caption = "choice " + std::to_string(i);
    b.console.add_button(static_cast<uint32_t>(i), caption, i == 3);
    caption = "overwritten";
  }
  EXPECT_EQ(b.console.buttons().count, kMaxButtons);
  EXPECT_EQ(b.console.buttons().slots[24].caption, "choice 24");
  EXPECT_EQ(b.console.buttons().slots[24].target, 24u);
  EXPECT_TRUE(b.console.buttons().slots[3].phantom);
  EXPECT_FALSE(b.console.buttons().slots[4].phantom);
}

TEST(ShowButtons, ASingleButtonFollowsTheText) {
  struct Case {
    const char* name;
    int text_length;  // the text before the button
    std::string caption;
    std::vector<std::string> rows;
    int first, last;  // the blanks around the caption
    int row;
  };
  const std::string t49(49, 't');
  const std::string t70(70, 't');
  // The blanks take columns first..first+length+1. After 49 t's the caption starts at 50, and "Go"
  // ends at 50+2+1=53. After 70 t's, 7 characters end at 79 and stay on the row, but 8 would end
  // at 80, which is not below kScreenCols, so the button moves to a new row as columns 1..10.
  const Case cases[] = {
      {"on the row of the text", 49, "Go", {t49 + " Go"}, 50, 53, 1},
      {"at column 1", 0, "Go", {" Go"}, 1, 4, 1},
      {"reaching column 79", 70, "1234567", {t70 + " 1234567"}, 71, 79, 1},
      {"reaching column 80: a new row", 70, "12345678", {t70, " 12345678"}, 1, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.console.print_text(std::string(static_cast<size_t>(c.text_length), 't'));
    b.console.add_button(0, c.caption);
    b.console.show_buttons();
    EXPECT_EQ(b.row(1), c.rows[0]);
    if (c.rows.size() > 1) {
      EXPECT_EQ(b.row(2), c.rows[1]);
    }
    const Button& btn = b.console.buttons().slots[0];
    EXPECT_EQ(btn.first_column, c.first);
    EXPECT_EQ(btn.last_column, c.last);
    // first+1 is the caption's first character, drawn in the default button colour 15.
    EXPECT_EQ(b.screen().at(c.first + 1, c.row).attr, 15);
    // A single non-phantom button ends its line, so the cursor waits at column 1 of the next row.
    EXPECT_EQ(b.screen().row(), c.row + 1);
    EXPECT_EQ(b.screen().col(), 1);
  }
}

TEST(ShowButtons, SeveralButtonsOneARowWithPhantomsMarked) {
  Bench b;
  testing::RecordingLog log;
  b.console.set_log(&log);
  b.console.set_logging(true);
  b.console.print_text("Where now?");
  b.console.add_button(0, "North");
  b.console.add_button(5, "Nowhere", true);
  // " " + 66 + " " fills columns 1..68, leaving the cursor at 69, which is not beyond
  // kPhantomMarkLastColumn. With 67 characters the cursor is at 70, so the row just ends.
  b.console.add_button(1, std::string(66, 'w'), true);  // the mark still fits: column 69
  b.console.add_button(1, std::string(67, 'x'), true);  // column 70: no mark
  b.console.add_button(2, "South");
  b.console.show_buttons();
  EXPECT_EQ(b.row(1), "Where now?");
  EXPECT_EQ(b.row(2), " North");
  // Two blanks: the caption's closing blank, then the mark's own leading blank.
  EXPECT_EQ(b.row(3), " Nowhere  // phantom");
  EXPECT_EQ(b.row(4), " " + std::string(66, 'w') + "  // phantom");
  EXPECT_EQ(b.row(5), " " + std::string(67, 'x'));
  EXPECT_EQ(b.row(6), " South");
  EXPECT_EQ(b.screen().row(), 7);
  EXPECT_EQ(b.screen().at(2, 3).attr, 15);   // the caption in the button colour
  // " Nowhere " fills columns 1..9 and the mark's blank is column 10, so column 11 is its first
  // slash.
  EXPECT_EQ(b.screen().at(11, 3).attr, 7);   // the mark in light grey
  EXPECT_EQ(b.screen().at(2, 6).attr, 15);
  EXPECT_EQ(b.console.current_attr(), 15);  // the button colour stays
  // Rows are not filled while the list is drawn; the fill switch comes back.
  EXPECT_EQ(b.console.styles().fill_eol, 1);
  // The list itself is not copied as text (only the line end before it); copying
  // resumes afterwards.
  EXPECT_EQ(log.text, "Where now?\n");
  EXPECT_TRUE(b.console.logging());
}

TEST(ShowButtons, RowsAreNotFilled) {
  Bench b;
  b.screen().move_to(1, 2);
  b.console.print_text(std::string(60, 'o'));
  b.screen().move_to(1, 1);
  b.console.add_button(0, "A");
  b.console.add_button(0, "B");
  b.console.show_buttons();
  // Row 2 had 60 o's. " B " overwrites columns 1..3 and the line end, with filling off, keeps the
  // other 57.
  EXPECT_EQ(b.row(2), " B " + std::string(57, 'o'));
}

// A menu of three buttons drawn from row 1.
struct ThreeButtons : Bench {
  // The buttons take rows 1, 2 and 3, and the menu's cursor row is 4.
  ThreeButtons() {
    console.add_button(0, "one");
    console.add_button(1, "two");
    console.add_button(2, "three");
    console.show_buttons();
  }
};

TEST(RunMenu, NavigationWrapsRound) {
  struct Case {
    const char* name;
    uint32_t initial;
    std::vector<uint16_t> keys;
    uint32_t chosen;
  };
  // initial 7 is clamped to count-1=2. Next and Previous wrap round with the modulo-free compare
  // in run_menu, and Home and End set the ends directly.
  const Case cases[] = {
      {"Up from the first", 0, {key::kUp}, 2},
      {"Left from the first", 0, {key::kLeft}, 2},
      {"Down from the third", 2, {key::kDown}, 0},
      {"Right from the third", 2, {key::kRight}, 0},
      {"Tab from the third", 2, {key::kTab}, 0},
      {"Down, Tab", 0, {key::kDown, key::kTab}, 2},
      {"initial beyond the list", 7, {}, 2},
      {"Home to the first", 2, {key::kHome}, 0},
      {"End to the last", 0, {key::kEnd}, 2},
      {"End, Down round to the first", 1, {key::kEnd, key::kDown}, 0},
      // Space, F2, PgDn, 0, Alt+I, ё and ~ (the backquote key in other hands).
      {"other keys do nothing",
       1,
       {key::kSpace, 0x3C00, key::kPgDn, 0x0B30, 0x1700, 0x29F1, 0x297E},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeButtons b;
    b.platform.keys.assign(c.keys.begin(), c.keys.end());
    b.keys({key::kEnter});
    uint32_t chosen = 99;
    EXPECT_EQ(b.run_menu(c.initial, false, 0, chosen), MenuResult::Kind::Choose);
    EXPECT_EQ(chosen, c.chosen);
    // One read for each scripted key plus the Enter queued after them.
    EXPECT_EQ(b.platform.reads.size(), c.keys.size() + 1);
    EXPECT_EQ(b.platform.reads[0].kind, WaitKind::Menu);
  }
}

TEST(RunMenu, TheBarShowsTheCurrentButton) {
  ThreeButtons b;
  // The cursor colour becomes the bar's attribute. The button colour 15 remains for buttons
  // without the bar.
  b.set("Style_DOS_CursorColor", 0x2E);
  std::vector<std::vector<uint8_t>> seen;
  b.platform.at_read = [&] { seen.push_back(button_attrs(b, {1, 2, 3})); };
  // Each read snapshots the bar on buttons 0, 1, then 2. The paint back after each read is what
  // makes the previous button return to 15.
  b.keys({key::kDown, key::kDown, key::kEnter});
  uint32_t chosen = 0;
  b.run_menu(0, false, 0, chosen);
  using V = std::vector<uint8_t>;
  EXPECT_EQ(seen, (std::vector<V>{{0x2E, 15, 15}, {15, 0x2E, 15}, {15, 15, 0x2E}}));
  // The whole span from the blank before to the blank after is painted.
  EXPECT_EQ(b.platform.focus, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
  // Left with Enter: the bar is gone, the list empty, one empty row written.
  EXPECT_EQ(button_attrs(b, {1, 2, 3}), (V{15, 15, 15}));
  EXPECT_EQ(b.console.buttons().count, 0u);
  // The last button left the cursor on row 4. run_menu's closing line end, written with filling
  // off, moves it to row 5 and leaves row 4 empty.
  EXPECT_EQ(b.screen().row(), 5);
  EXPECT_EQ(b.row(4), "");
  EXPECT_EQ(b.console.line_count(), 0u);
  EXPECT_EQ(b.console.seen_mark(), 0u);
}

TEST(RunMenu, TheBarCoversTheCaptionAndItsBlanks) {
  Bench b;
  b.console.print_text("text");
  b.console.add_button(0, "Go");
  b.console.show_buttons();
  std::vector<uint8_t> row;
  b.platform.at_read = [&] {
    for (int c = 4; c <= 9; ++c) row.push_back(b.screen().at(c, 1).attr);
  };
  b.keys({key::kEsc});
  uint32_t chosen = 0;
  EXPECT_EQ(b.run_menu(0, false, 0, chosen), MenuResult::Kind::EndGame);
  // "text" fills columns 1..4, so the button's span is 5..8. Columns 4 and 9 keep attribute 7, and
  // 112 is the bar's default colour here.
  EXPECT_EQ(row, (std::vector<uint8_t>{7, 112, 112, 112, 112, 7}));
}

TEST(RunMenu, EnterOnAPhantomDoesNothing) {
  Bench b;
  b.console.add_button(3, "ghost", true);
  b.console.add_button(0, "real");
  b.console.show_buttons();
  // The first Enter lands on the phantom and is ignored. Down, Up and Down bring the bar to button
  // 1, where Enter chooses, five reads in all.
  b.keys({key::kEnter, key::kDown, key::kUp, key::kDown, key::kEnter});
  uint32_t chosen = 0;
  EXPECT_EQ(b.run_menu(0, false, 0, chosen), MenuResult::Kind::Choose);
  EXPECT_EQ(chosen, 1u);
  EXPECT_EQ(b.platform.reads.size(), 5u);
}

TEST(RunMenu, KeysThatLeaveTheMenu) {
  // i and u in either case and either layout (I U ш Ш г Г).
  const std::pair<uint16_t, MenuResult::Kind> leaving[] = {
      {key::kEsc, MenuResult::Kind::EndGame},
      {key::kU, MenuResult::Kind::UseItem},
      {0x1655, MenuResult::Kind::UseItem},
      {0x16A3, MenuResult::Kind::UseItem},
      {0x1683, MenuResult::Kind::UseItem},
      {key::kI, MenuResult::Kind::Inventory},
      {0x1749, MenuResult::Kind::Inventory},
      {0x17E8, MenuResult::Kind::Inventory},
      {0x1798, MenuResult::Kind::Inventory},
      {key::kBackquote, MenuResult::Kind::LeaveNow},
  };
  for (const auto& [k, kind] : leaving) {
    SCOPED_TRACE(k);
    ThreeButtons b;
    testing::RecordingLog log;
    b.console.set_log(&log);
    // Down first makes button 1 current, so the leaving keys still report the bar's position in
    // chosen.
    b.keys({key::kDown, k});
    uint32_t chosen = 0;
    EXPECT_EQ(b.run_menu(0, false, 0, chosen), kind);
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(b.console.buttons().count, 0u);
    // Recorded in the log with no button marked.
    ASSERT_EQ(log.menus.size(), 1u);
    EXPECT_EQ(log.menus[0], (std::vector<std::string>{"  one  ", "  two  ", "  three  "}));
  }
}

// A digit chooses the button of its number at once, as the bar and Enter would; a
// phantom's number or one beyond the list does nothing.
TEST(RunMenu, ButtonNumbers) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    MenuResult::Kind kind;
    uint32_t chosen;
    size_t reads;
  };
  // Index is the digit minus one: 9 gives 8, beyond the four buttons, and 4 gives 3, the phantom.
  // These fall through to the following Esc, costing a second read. "1 after moving" chooses
  // button 0 even though the bar stands on 2.
  const Case cases[] = {
      {"2 chooses the second", {0x0332}, MenuResult::Kind::Choose, 1, 1},
      {"3 on the keypad", {0x5133}, MenuResult::Kind::Choose, 2, 1},
      {"9 with three buttons does nothing", {0x0A39, key::kEsc}, MenuResult::Kind::EndGame, 0, 2},
      {"0 does nothing", {0x0B30, key::kEsc}, MenuResult::Kind::EndGame, 0, 2},
      {"the phantom's 4 does nothing", {0x0534, key::kEsc}, MenuResult::Kind::EndGame, 0, 2},
      {"1 after moving", {key::kDown, key::kDown, 0x0231}, MenuResult::Kind::Choose, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    testing::RecordingLog log;
    b.console.set_log(&log);
    b.console.add_button(0, "one");
    b.console.add_button(1, "two");
    b.console.add_button(2, "three");
    b.console.add_button(7, "ghost", true);
    b.console.show_buttons();
    b.platform.keys.assign(c.keys.begin(), c.keys.end());
    uint32_t chosen = 99;
    EXPECT_EQ(b.run_menu(0, false, 0, chosen), c.kind);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(b.platform.reads.size(), c.reads);
    EXPECT_EQ(b.console.buttons().count, 0u);
    ASSERT_EQ(log.menus.size(), 1u);
    if (c.kind == MenuResult::Kind::Choose) {
      // Only a Choose passes the chosen index to log_menu, and that button's line is marked "> ".
      EXPECT_EQ(log.menus[0][c.chosen].substr(0, 2), "> ");
    }
  }
}

// The result names what was chosen, after the list is gone.
TEST(RunMenu, TheChoiceCarriesItsTargetAndCaption) {
  // Esc leaves target and caption at their defaults, since run_menu fills them only for Choose.
  // button still reports where the bar stood.
  for (bool choose : {true, false}) {
    SCOPED_TRACE(choose);
    Bench b;
    b.console.add_button(40, "one");
    b.console.add_button(41, "two");
    b.console.show_buttons();
    b.keys({key::kDown, choose ? key::kEnter : key::kEsc});
    const MenuResult result = b.console.run_menu(0, false, 0);
    EXPECT_EQ(b.console.button_count(), 0u);
    EXPECT_EQ(result.button, 1u);
    EXPECT_EQ(result.target, choose ? 41u : 0u);
    EXPECT_EQ(result.caption, choose ? "two" : "");
  }
}

TEST(RunMenu, TheLogRecordsTheChosenButton) {
  testing::RecordingLog log;
  ThreeButtons c;
  c.console.set_log(&log);
  c.keys({key::kDown, key::kEnter});
  uint32_t chosen = 0;
  c.run_menu(0, false, 0, chosen);
  ASSERT_EQ(log.menus.size(), 1u);
  EXPECT_EQ(log.menus[0], (std::vector<std::string>{"  one  ", "> two <", "  three  "}));
}

TEST(RunMenu, ADeadlinePasses) {
  ThreeButtons b;
  testing::RecordingLog log;
  b.console.set_log(&log);
  b.platform.clock = 100;
  // The bar reaches button 2 before the read that runs out, so TimeOut reports button 2.
  b.keys({key::kDown, key::kDown, 0});  // the third read runs out
  uint32_t chosen = 0;
  EXPECT_EQ(b.run_menu(0, true, 500, chosen), MenuResult::Kind::TimeOut);
  EXPECT_EQ(chosen, 2u);
  EXPECT_EQ(b.platform.clock, 500u);
  EXPECT_EQ(b.platform.reads.back().kind, WaitKind::TimedMenu);
  // The bar is painted back, the list stays, no line end is written.
  EXPECT_EQ(button_attrs(b, {1, 2, 3}), (std::vector<uint8_t>{15, 15, 15}));
  // The deadline path returns before the list is cleared and before the closing line end. The list
  // and the cursor row 4 therefore stay.
  EXPECT_EQ(b.console.buttons().count, 3u);
  EXPECT_EQ(b.screen().row(), 4);
  ASSERT_EQ(log.menus.size(), 1u);
  // On a deadline log_menu receives count, not current, so no line is marked.
  EXPECT_EQ(log.menus[0][2], "  three  ");
}

TEST(RunMenu, TimedMenuChosenBeforeTheDeadline) {
  ThreeButtons b;
  // Up from button 0 wraps to 2 in a timed menu just as in an untimed one.
  b.keys({key::kUp, key::kEnter});
  uint32_t chosen = 0;
  EXPECT_EQ(b.run_menu(0, true, 500, chosen), MenuResult::Kind::Choose);
  EXPECT_EQ(chosen, 2u);
  EXPECT_EQ(b.console.buttons().count, 0u);
}

TEST(RunMenu, WhenTheKeyboardHasGoneTheGameEnds) {
  for (bool timed : {false, true}) {
    SCOPED_TRACE(timed);
    ThreeButtons b;
    b.keys({key::kDown});
    uint32_t chosen = 0;
    EXPECT_EQ(b.run_menu(0, timed, 500, chosen), MenuResult::Kind::LeaveNow);
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(b.console.buttons().count, 0u);
    // The second read finds no key left and ends the menu as a closed keyboard does. The result is
    // LeaveNow with the bar on button 1.
    EXPECT_EQ(b.platform.reads.size(), 2u);
  }
}

TEST(RunMenu, DebuggingKeys) {
  // F9 v e r b s typed in any menu.
  const std::vector<uint16_t> hidden = {0x4300, 0x2F76, 0x1265, 0x1372, 0x3062, 0x1F73};
  struct Case {
    const char* name;
    bool qs2;
    std::vector<uint16_t> keys;  // before the final Enter
    bool trace, full;
    uint32_t chosen;
  };
  std::vector<uint16_t> twice = hidden;
  twice.insert(twice.end(), hidden.begin(), hidden.end());
  // F9 and two letters, then Down. authors_key hands Down back as the menu's key, so the bar moves
  // and Enter chooses button 1.
  std::vector<uint16_t> broken(hidden.begin(), hidden.begin() + 3);
  broken.push_back(key::kDown);  // not swallowed: it moves the bar
  // The toggle key flips both trace and full view. The hidden sequence flips full view only, so
  // twice restores both. set_authors_keys(false) makes run_menu skip authors_key entirely.
  const Case cases[] = {
      {"a toggles trace and the full view", false, {0x1E61}, true, true, 0},
      {"a twice", false, {0x1E61, 0x1E61}, false, false, 0},
      {"A, ф and Ф are the same key", false, {0x1E41, 0x1EE4, 0x1E94}, true, true, 0},
      {"Alt+A is another key", false, {0x1E00}, false, false, 0},
      {"the hidden sequence", false, hidden, false, true, 0},
      {"the hidden sequence twice", false, twice, false, false, 0},
      {"a broken sequence", false, broken, false, false, 1},
      {"no debugging for a container", true, {0x1E61}, false, false, 0},
      {"no sequence for a container", true, hidden, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeButtons b;
    b.console.set_authors_keys(!c.qs2);
    b.platform.keys.assign(c.keys.begin(), c.keys.end());
    b.keys({key::kEnter});
    uint32_t chosen = 0;
    EXPECT_EQ(b.run_menu(0, false, 0, chosen), MenuResult::Kind::Choose);
    EXPECT_EQ(b.console.tracing(), c.trace);
    EXPECT_EQ(b.console.full_variables(), c.full);
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST(RunMenu, ButtonsAboveTheScreenAreNotPainted) {
  Bench b;
  for (uint32_t i = 0; i < kMaxButtons; ++i) b.console.add_button(i, "b" + std::to_string(i));
  // Scrolling to show all 25 rows reaches the page prompt, which takes this Space as its own read.
  b.keys({key::kSpace});     // the page prompt after 24 rows
  b.console.show_buttons();  // 25 rows: the first button has scrolled away
  EXPECT_EQ(b.platform.reads.size(), 1u);
  EXPECT_EQ(b.row(1), " b1");
  EXPECT_EQ(b.row(24), " b24");
  std::vector<int> painted_rows;
  b.platform.at_read = [&] {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        if (b.screen().at(c, r).attr == 112) {
          painted_rows.push_back(r);
          break;
        }
      }
    }
  };
  // Button 0's rows_up reaches the menu's cursor row, so button_row gives 0 and paint_button skips
  // it. The first read and the Down back to 0 paint nothing. Up to 24 and Down to 1 paint rows 24
  // and 1.
  b.keys({key::kUp, key::kDown, key::kDown, key::kEnter});
  uint32_t chosen = 0;
  EXPECT_EQ(b.run_menu(0, false, 0, chosen), MenuResult::Kind::Choose);
  EXPECT_EQ(chosen, 1u);
  // Button 0 is off the screen: nothing shows the bar; 24 stands on row 24, 1 on row 1.
  EXPECT_EQ(painted_rows, (std::vector<int>{24, 1}));
  // The platform is told of all 25, the first one without a row.
  ASSERT_EQ(b.platform.menus.size(), 4u);
  EXPECT_EQ(b.platform.menus[0].buttons.size(), kMaxButtons);
  // read_menu_key clamps negative rows with max(...,0), so a scrolled-off button is still listed
  // with row 0.
  EXPECT_EQ(b.platform.menus[0].buttons[0].row, 0);
  EXPECT_EQ(b.platform.menus[0].buttons[1].row, 1);
  EXPECT_EQ(b.platform.menus[0].captions[0], "b0");
}

// Before every key read the platform learns where each button stands, which one is
// highlighted and which cannot be chosen, also with a caption over two rows.
TEST(RunMenu, TheMenuIsShownToThePlatform) {
  Bench b;
  b.console.add_button(0, "first");
  // The 101-character caption would end at 1+101+1=103, beyond the row. It starts on a fresh row,
  // row 3, spans two rows, and its last column is clamped to 80.
  b.console.add_button(1, std::string(50, 'l') + " " + std::string(50, 'm'));
  b.console.add_button(2, "Nowhere", true);
  b.console.add_button(3, "last");
  b.console.show_buttons();
  b.keys({key::kDown, key::kDown, key::kEnter, key::kHome, key::kEnter});
  uint32_t chosen = 0;
  EXPECT_EQ(b.run_menu(0, false, 0, chosen), MenuResult::Kind::Choose);
  EXPECT_EQ(chosen, 0u);
  ASSERT_EQ(b.platform.menus.size(), 5u);
  std::vector<size_t> highlighted;
  for (const auto& m : b.platform.menus) highlighted.push_back(m.highlighted);
  // The Enter on the phantom leaves the bar on 2 for the fourth read. Home brings it to 0 for the
  // fifth.
  EXPECT_EQ(highlighted, (std::vector<size_t>{0, 1, 2, 2, 0}));  // Enter on the phantom
  const auto& m = b.platform.menus[0];
  ASSERT_EQ(m.buttons.size(), 4u);
  std::vector<int> rows, firsts, lasts;
  std::vector<bool> phantoms;
  for (const MenuButton& button : m.buttons) {
    rows.push_back(button.row);
    firsts.push_back(button.first_column);
    lasts.push_back(button.last_column);
    phantoms.push_back(button.phantom);
  }
  EXPECT_EQ(rows, (std::vector<int>{1, 3, 5, 6}));
  EXPECT_EQ(firsts, (std::vector<int>{1, 1, 1, 1}));
  // Each is first+length+1 from column 1: "first" gives 7, "Nowhere" 9, "last" 6, and the long
  // caption is clamped to 80.
  EXPECT_EQ(lasts, (std::vector<int>{7, 80, 9, 6}));
  EXPECT_EQ(phantoms, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(m.captions[1], std::string(50, 'l') + " " + std::string(50, 'm'));
}

TEST(RunMenu, ALongCaptionOverSeveralRows) {
  Bench b;
  b.console.add_button(0, "first");
  b.console.add_button(1, std::string(50, 'l') + " " + std::string(50, 'm'));
  b.console.add_button(2, "last");
  b.console.show_buttons();
  // The caption does not fit on its row: a line end, then the caption over two rows.
  EXPECT_EQ(b.row(2), "");
  EXPECT_EQ(b.row(3), " " + std::string(50, 'l'));
  EXPECT_EQ(b.row(5), " last");
  std::vector<int> focus_rows;
  b.keys({key::kDown, key::kDown, key::kEnter});
  uint32_t chosen = 0;
  b.run_menu(0, false, 0, chosen);
  for (auto [col, row] : b.platform.focus) focus_rows.push_back(row);
  // Focus follows each button's own row, counted back from the cursor with rows_up, so the two-row
  // caption does not shift "last" off row 5.
  EXPECT_EQ(focus_rows, (std::vector<int>{1, 3, 5}));
}

}  // namespace
}  // namespace zok
