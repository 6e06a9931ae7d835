// The key help and the earlier rows, shown over a menu, the page prompt and the
// question after a game; the question's keys; README.md's list of the keys.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "console/console_test_support.hpp"
#include "platform/keys.hpp"

namespace zok {
namespace {

using testing::Bench;
using testing::cp;

// Everything the screen shows, and where its cursor and attribute stand.
struct Shown {
  ScreenPage cells;
  int col, row;
  uint8_t attr;
  bool page;
  bool operator==(const Shown&) const = default;
};

Shown shown(const ScreenModel& s) {
  Shown out{{}, s.col(), s.row(), s.attr(), s.page_shown()};
  for (int r = 1; r <= kScreenRows; ++r) out.cells[r - 1] = s.row_cells(r);
  return out;
}

std::string utf8_row(const Bench& b, int row) { return cp866_to_utf8(b.row(row)); }

// Some text and a menu of three buttons on the screen.
struct Menu : Bench {
  testing::RecordingLog log;
  std::vector<Shown> at_reads;
  std::vector<std::string> row1_at_reads;
  Menu() {
    console.set_log(&log);
    console.set_logging(true);
    console.print_line("Where now?");
    console.add_button(0, "north");
    console.add_button(1, "south");
    console.add_button(2, "west");
    console.show_buttons();
    platform.at_read = [this] {
      at_reads.push_back(shown(screen()));
      row1_at_reads.push_back(utf8_row(*this, 1));
    };
  }
};

std::vector<WaitKind> kinds(const Bench& b) {
  std::vector<WaitKind> out;
  for (const auto& r : b.platform.reads) out.push_back(r.kind);
  return out;
}

// F1 shows the key help over the menu; any key gives back the very same screen, and
// the menu goes on as if the key had never been pressed: same result, same log.
TEST(KeyHelp, OverAMenuAndBackToTheSameScreen) {
  Menu with;
  with.keys({key::kDown, key::kF1, 'x', key::kEnter});
  const MenuResult result = with.console.run_menu(0, false, 0);
  EXPECT_EQ(kinds(with), (std::vector<WaitKind>{WaitKind::Menu, WaitKind::Menu, WaitKind::Help,
                                                WaitKind::Menu}));
  // At the help's read: the help page, the cursor hidden, the focus on its first row.
  EXPECT_EQ(with.row1_at_reads[2], " Клавиши");
  EXPECT_TRUE(with.at_reads[2].page);
  EXPECT_EQ(with.platform.focus[2], (std::pair<int, int>{1, 1}));
  // Before F1 and after the help: exactly the same.
  EXPECT_EQ(with.at_reads[1], with.at_reads[3]);
  EXPECT_FALSE(with.at_reads[3].page);

  Menu without;
  without.keys({key::kDown, key::kEnter});
  const MenuResult plain = without.console.run_menu(0, false, 0);
  EXPECT_EQ(result.kind, plain.kind);
  EXPECT_EQ(result.button, 1u);
  EXPECT_EQ(with.log.text, without.log.text);
  EXPECT_EQ(with.log.menus, without.log.menus);
  EXPECT_EQ(shown(with.screen()), shown(without.screen()));
  EXPECT_EQ(with.console.line_count(), without.console.line_count());
}

// A backend with a key of its own (the page's F6) has it named on the key help's last
// row; the help is otherwise the same.
TEST(KeyHelp, ABackendsOwnKeyOnItsLastRow) {
  struct NotedPlatform : testing::SnoopPlatform {
    std::string_view key_help_note() const override { return "F6 - уйти с экрана"; }
  };
  std::vector<std::vector<std::string>> rows;
  for (bool noted : {false, true}) {
    testing::LabelList locations("");
    VariableStore store{locations};
    store.create_visit_counters(true);
    store.create_specials(0, 7, 15, 112);
    std::unique_ptr<testing::SnoopPlatform> platform =
        noted ? std::make_unique<NotedPlatform>() : std::make_unique<testing::SnoopPlatform>();
    Console console{*platform, store};
    console.add_button(0, "north");
    console.show_buttons();
    std::vector<std::string> help;
    platform->at_read = [&] {
      if (!platform->screen().page_shown()) return;
      for (int r = 1; r <= kScreenRows; ++r) help.push_back(cp866_to_utf8(platform->row_text(r)));
    };
    platform->keys.assign({key::kF1, 'x', key::kEnter});
    console.run_menu(0, false, 0);
    rows.push_back(help);
  }
  ASSERT_EQ(rows[0].size(), static_cast<size_t>(kScreenRows));
  ASSERT_EQ(rows[1].size(), static_cast<size_t>(kScreenRows));
  EXPECT_EQ(rows[0].back(), "");
  EXPECT_EQ(rows[1].back(), " F6 - уйти с экрана");
  rows[1].back() = "";
  EXPECT_EQ(rows[0], rows[1]);
}

// A view in a timed menu keeps the menu's deadline; when the keyboard goes in a view,
// the game ends as it would in the menu. Either way the page is taken away.
TEST(KeyHelp, DeadlineAndKeyboardGoneInAView) {
  for (uint16_t view_key : {key::kF1, key::kPgUp}) {
    SCOPED_TRACE(view_key);
    Menu timed;
    timed.platform.clock = 100;
    timed.keys({view_key, 0});  // the view's read runs out
    EXPECT_EQ(timed.console.run_menu(0, true, 500).kind, MenuResult::Kind::TimeOut);
    EXPECT_EQ(timed.platform.clock, 500u);
    EXPECT_EQ(timed.platform.reads.back().kind,
              view_key == key::kF1 ? WaitKind::Help : WaitKind::ScrollBack);
    EXPECT_FALSE(timed.screen().page_shown());
    EXPECT_EQ(timed.console.buttons().count, 3u);  // the list stays, as at any deadline

    Menu gone;
    gone.keys({view_key});  // then nothing
    EXPECT_EQ(gone.console.run_menu(0, false, 0).kind, MenuResult::Kind::LeaveNow);
    EXPECT_FALSE(gone.screen().page_shown());
  }
}

// The first cells of README.md's table headed "| key | action |", code spans unwrapped.
std::vector<std::string> readme_keys() {
  std::ifstream readme("../../README.md");
  std::vector<std::string> listed;
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "| key | action |") {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (!line.starts_with("|")) break;
    if (line.starts_with("|---")) continue;
    std::string cell = line.substr(1, line.find(" |", 1) - 1);
    cell = std::regex_replace(cell, std::regex("`` (.+?) ``"), "$1");
    cell = std::regex_replace(cell, std::regex("`([^`]+)`"), "$1");
    listed.push_back(cell.substr(cell.find_first_not_of(' ')));
  }
  return listed;
}

// The tags of the manual page's KEYS section up to its first paragraph (the line after
// each .TP), with the font requests, quotes and character escapes read.
std::vector<std::string> manual_keys() {
  std::ifstream manual("../../docs/zok_dos.6");
  std::vector<std::string> listed;
  bool in_keys = false, tag_next = false;
  for (std::string line; std::getline(manual, line);) {
    if (line == ".SH KEYS") in_keys = true;
    if (!in_keys) continue;
    if (line == ".PP") break;
    if (line.starts_with(".TP")) {
      tag_next = true;
      continue;
    }
    if (!tag_next) continue;
    tag_next = false;
    line = std::regex_replace(line, std::regex("^\\.R?B "), "");
    for (const auto& [escape, shown] : std::initializer_list<std::pair<const char*, const char*>>{
             {"\\(ua", "↑"}, {"\\(da", "↓"}, {"\\(<-", "←"}, {"\\(->", "→"}, {"\\(ga", "`"},
             {"\\-", "-"}, {"\"", ""}}) {
      for (size_t at; (at = line.find(escape)) != std::string::npos;) {
        line.replace(at, std::strlen(escape), shown);
      }
    }
    listed.push_back(std::regex_replace(line, std::regex(" +"), " "));
  }
  return listed;
}

// The help page lists the keys in the order README.md and the manual page do, and
// nothing on it is cut.
TEST(KeyHelp, TheReadmeAndTheManualListTheSameKeys) {
  const std::vector<std::string> readme = readme_keys();
  ASSERT_FALSE(readme.empty()) << "README.md (two folders up) has a table headed | key | action |";
  EXPECT_EQ(manual_keys(), readme);

  Menu b;
  std::vector<std::string> help;
  b.platform.at_read = [&] {
    if (!b.screen().page_shown()) return;
    for (int r = 1; r <= kScreenRows; ++r) {
      help.push_back(b.row(r));
      EXPECT_EQ(b.screen().at(kScreenCols, r).ch, ' ') << "row " << r << " is cut";
    }
  };
  b.keys({key::kF1, key::kEsc, key::kEsc});
  b.console.run_menu(0, false, 0);
  ASSERT_EQ(help.size(), static_cast<size_t>(kScreenRows));
  // The keys stand from row 4 on, from column 3, their actions from column 18.
  for (size_t i = 0; i < readme.size(); ++i) {
    const std::string row = cp866_to_utf8(help[3 + i]);
    SCOPED_TRACE(row);
    ASSERT_TRUE(row.starts_with("  " + readme[i] + " ")) << readme[i];
  }
  EXPECT_EQ(help[3 + readme.size()], "");
}

// 60 lines of text, page prompts answered, then a menu: PgUp shows the rows that
// scrolled off a screen at a time with a marker, PgDn goes forward, and the screen
// comes back exactly.
TEST(ScrollBack, EarlierRowsAScreenAtATime) {
  Bench b;
  testing::RecordingLog log;
  b.console.set_log(&log);
  b.console.set_logging(true);
  std::vector<Shown> seen;
  b.platform.at_read = [&] { seen.push_back(shown(b.screen())); };
  b.keys({key::kSpace, key::kSpace});
  char text[16];
  for (int i = 1; i <= 60; ++i) {
    std::snprintf(text, sizeof text, "line %02d", i);
    b.console.print_line(text);
  }
  b.console.add_button(0, "on");
  b.console.add_button(1, "off");
  b.console.show_buttons();  // 62 line ends from row 1: 38 rows have scrolled off
  ASSERT_EQ(b.screen().history_count(), 38u);
  const std::string log_before = log.text;

  std::vector<std::vector<std::string>> views;
  b.platform.at_read = [&] {
    seen.push_back(shown(b.screen()));
    std::vector<std::string> rows;
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(utf8_row(b, r));
    views.push_back(rows);
  };
  b.keys({key::kPgUp, key::kPgUp, key::kPgUp, key::kPgDn, key::kPgDn, key::kDown, key::kPgUp,
          key::kEnter, key::kEnter});
  const MenuResult result = b.console.run_menu(0, false, 0);
  EXPECT_EQ(result.kind, MenuResult::Kind::Choose);
  EXPECT_EQ(result.button, 1u);  // the Enter that left the view chose nothing
  using W = WaitKind;
  EXPECT_EQ(kinds(b), (std::vector<W>{W::PagePrompt, W::PagePrompt, W::Menu, W::ScrollBack,
                                      W::ScrollBack, W::ScrollBack, W::ScrollBack, W::Menu,
                                      W::Menu, W::ScrollBack, W::Menu}));
  const std::string marker_newest =
      "[ранее: строки 15-38 из 38; PgUp, PgDn - листать; любая другая - назад]";
  const std::string marker_oldest =
      "[ранее: строки 1-24 из 38; PgUp, PgDn - листать; любая другая - назад]";
  struct Expect {
    size_t view;
    std::string first, last, marker;
  };
  const Expect expects[] = {
      {1, "line 15", "line 38", marker_newest},  // the rows just above the screen
      {2, "line 01", "line 24", marker_oldest},  // back: never beyond the oldest
      {3, "line 01", "line 24", marker_oldest},
      {4, "line 15", "line 38", marker_newest},  // PgDn: forward
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.view);
    EXPECT_EQ(views[e.view][0], e.first);
    EXPECT_EQ(views[e.view][23], e.last);
    EXPECT_EQ(views[e.view][24], e.marker);
    EXPECT_EQ(seen[2 + e.view].cells[24][0].attr, 0x70);
  }
  EXPECT_EQ(b.platform.focus[1], (std::pair<int, int>{1, kScreenRows}));
  // PgDn on the newest rows went back to the menu: the same screen as before PgUp.
  EXPECT_EQ(seen[2], seen[7]);
  EXPECT_EQ(views[5][24], "");
  EXPECT_EQ(seen[8], seen[10]);  // Enter left the second view and did nothing more
  EXPECT_EQ(log.text, log_before + "\n");  // only the menu's own line end
  ASSERT_EQ(log.menus.size(), 1u);
}

TEST(ScrollBack, NothingHasScrolledOffYet) {
  Menu b;
  std::string marker;
  b.platform.at_read = [&] {
    if (b.screen().page_shown()) marker = utf8_row(b, kScreenRows);
  };
  b.keys({key::kPgUp, key::kPgUp, 'x', key::kEsc});
  b.console.run_menu(0, false, 0);
  EXPECT_EQ(marker, "[ранее: прежних строк ещё нет; любая клавиша - назад]");
}

// On a terminal of 25 rows and on one of 24 (which shows rows 2-25 while the marker
// row has the focus), paging back and forth shows every earlier row exactly where the
// marker says, each step a whole screen further; only the oldest screen, a full one,
// repeats rows of the screen before it.
TEST(ScrollBack, EveryEarlierRowOnTwentyFiveAndTwentyFourRows) {
  for (int term_rows : {25, 24}) {
    SCOPED_TRACE(term_rows);
    Bench b;
    b.platform.rows = term_rows;
    for (int i = 1; i <= 80; ++i) b.screen().write("line " + std::to_string(i) + "\r\n");
    b.console.add_button(0, "on");
    b.console.show_buttons();
    const size_t total = b.screen().history_count();
    ASSERT_EQ(total, 57u);  // 81 line ends from row 1

    // The rows the player sees on each screen of the view, and its marker.
    struct View {
      std::vector<std::string> rows;
      std::string marker;
    };
    std::vector<View> views;
    b.platform.at_read = [&] {
      if (!b.screen().page_shown()) return;
      View v;
      for (int r = kScreenRows - term_rows + 1; r < kScreenRows; ++r) {
        v.rows.push_back(utf8_row(b, r));
      }
      v.marker = utf8_row(b, kScreenRows);
      views.push_back(v);
    };
    b.keys({key::kPgUp, key::kPgUp, key::kPgUp, key::kPgUp, key::kPgDn, key::kPgDn, key::kPgDn,
            key::kEnter});
    b.console.run_menu(0, false, 0);
    ASSERT_EQ(views.size(), 6u);  // the last PgDn went back to the menu

    const size_t per = static_cast<size_t>(term_rows - 1);
    std::vector<bool> seen(total + 1, false);
    for (size_t v = 0; v < views.size(); ++v) {
      SCOPED_TRACE(v);
      size_t first = 0, last = 0, of = 0;
      ASSERT_EQ(std::sscanf(views[v].marker.c_str(), "[ранее: строки %zu-%zu из %zu", &first, &last,
                            &of),
                3)
          << views[v].marker;
      EXPECT_EQ(of, total);
      ASSERT_EQ(last - first + 1, per);
      for (size_t i = 0; i < per; ++i) {
        EXPECT_EQ(views[v].rows[i], "line " + std::to_string(first + i));
        seen[first + i] = true;
      }
      if (v == 0) {
        EXPECT_EQ(last, total);
      }
    }
    for (size_t i = 1; i <= total; ++i) EXPECT_TRUE(seen[i]) << "row " << i << " never shown";
    // A step back is a screen back; the oldest screen starts at the first row.
    const auto first_of = [&](size_t v) {
      size_t first = 0;
      std::sscanf(views[v].marker.c_str(), "[ранее: строки %zu", &first);
      return first;
    };
    EXPECT_EQ(first_of(1), total - 2 * per + 1);
    EXPECT_EQ(first_of(3), 1u);
    EXPECT_EQ(first_of(4), 1u + per);  // PgDn from the oldest: a screen forward
  }
}

// What `cls` takes away is kept among the earlier rows with a mark after it, in both
// of its clearing modes: the whole screen, and the rows since the last menu. The
// game goes on as if nothing had been looked at.
TEST(ScrollBack, WhatClsTookAway) {
  for (double mode : {1.0, 0.0}) {
    SCOPED_TRACE(mode);
    Bench b;
    b.set("clrscr", mode);
    b.console.print_line("Room one.");
    b.console.add_button(0, "onward");
    b.console.show_buttons();
    b.keys({key::kEnter});
    b.console.run_menu(0, false, 0);
    b.console.print_line("Said on the way.");
    b.console.clear_text();
    b.console.print_line("Room two.");
    b.console.add_button(0, "back");
    b.console.show_buttons();

    std::vector<std::string> view;
    std::vector<Shown> seen;
    b.platform.at_read = [&] {
      seen.push_back(shown(b.screen()));
      if (!b.screen().page_shown()) return;
      for (int r = 1; r <= kScreenRows; ++r) view.push_back(utf8_row(b, r));
    };
    b.keys({key::kPgUp, 'x', key::kEnter});
    b.console.run_menu(0, false, 0);
    ASSERT_EQ(view.size(), static_cast<size_t>(kScreenRows));
    const std::string mark =
        "───────────────────────────────── экран очищен ─────────────────────────────────";
    std::vector<std::string> expected;
    if (mode != 0) {
      expected = {"Room one.", " onward", "", "Said on the way.", mark};
    } else {  // the room's text and its menu stay on the screen
      expected = {"Said on the way.", mark};
    }
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(view[i], expected[i]);
    EXPECT_EQ(view[expected.size()], "");
    EXPECT_EQ(view[24], "[ранее: строки 1-" + std::to_string(expected.size()) + " из " +
                            std::to_string(expected.size()) +
                            "; PgUp, PgDn - листать; любая другая - назад]");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(b.row(1), mode != 0 ? "Room two." : "Room one.");
  }
}

// While a quest asks for a line, F1 and PgUp show their views over it and the line
// goes on as it was: what is typed after them joins what was typed before, and the
// screen is the same as before each view.
TEST(Input, KeyHelpAndEarlierRowsKeepTheLine) {
  Bench b;
  for (int i = 1; i <= 30; ++i) b.screen().write("line " + std::to_string(i) + "\r\n");
  b.console.print_text("Your name? ");
  std::vector<Shown> seen;
  b.platform.at_read = [&] { seen.push_back(shown(b.screen())); };
  b.keys({'a', 'b', key::kF1, 'x', key::kPgUp, key::kPgUp, key::kEsc, key::kBackspace, 'c',
          key::kEnter});
  EXPECT_EQ(b.console.read_line(), "ac");
  using W = WaitKind;
  EXPECT_EQ(kinds(b), (std::vector<W>{W::Input, W::Input, W::Input, W::Help, W::Input,
                                      W::ScrollBack, W::ScrollBack, W::Input, W::Input,
                                      W::Input}));
  EXPECT_EQ(seen[2], seen[4]);  // after the key help: "ab" and the cursor as they were
  EXPECT_EQ(seen[4], seen[7]);  // after the earlier rows
  EXPECT_EQ(seen[4].cells[24][11].ch, 'a');
  EXPECT_EQ(seen[4].col, 14);
  EXPECT_FALSE(seen[4].page);
  EXPECT_TRUE(seen[3].page);
  EXPECT_TRUE(seen[5].page);
  EXPECT_EQ(utf8_row(b, 25), "Your name? ac");

  // The keyboard going while a view is shown ends the line with what was typed.
  Bench gone;
  gone.keys({'z', key::kPgUp});
  EXPECT_EQ(gone.console.read_line(), "z");
  EXPECT_FALSE(gone.screen().page_shown());
}

// At the page prompt PgUp and F1 show their views; the prompt waits on until a key
// that is neither answers it.
TEST(ScrollBack, AtThePagePrompt) {
  Bench b;
  std::vector<Shown> seen;
  b.platform.at_read = [&] { seen.push_back(shown(b.screen())); };
  b.keys({key::kPgUp, 'x', key::kF1, key::kPgUp, key::kSpace});
  for (int i = 1; i <= 30; ++i) b.console.print_line("line " + std::to_string(i));
  using W = WaitKind;
  EXPECT_EQ(kinds(b), (std::vector<W>{W::PagePrompt, W::ScrollBack, W::PagePrompt, W::Help,
                                      W::PagePrompt}));
  EXPECT_TRUE(seen[1].page);
  EXPECT_TRUE(seen[3].page);
  EXPECT_EQ(seen[0], seen[2]);  // the prompt as it was, "[дальше]" included
  EXPECT_EQ(seen[0], seen[4]);
  EXPECT_EQ(b.row(25), "");     // Space answered it
  EXPECT_EQ(b.row(24), "line 30");
  EXPECT_EQ(b.console.line_count(), 6u);
}

// The question after a game: the B and R keys in either case and layout; F1 and PgUp
// show their views and ask again; any other key leaves.
TEST(Question, KeysAndViews) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    AfterGame answer;
    std::vector<WaitKind> reads;
  };
  using W = WaitKind;
  const std::vector<W> one = {W::Question};
  const Case cases[] = {
      {"b", {key::kB}, AfterGame::PlayAgain, one},
      {"B", {0x3042}, AfterGame::PlayAgain, one},
      {"и", {0x30A8}, AfterGame::PlayAgain, one},
      {"И", {0x3088}, AfterGame::PlayAgain, one},
      {"r", {key::kR}, AfterGame::Restore, one},
      {"R", {0x1352}, AfterGame::Restore, one},
      {"к", {0x13AA}, AfterGame::Restore, one},
      {"К", {0x138A}, AfterGame::Restore, one},
      {"Enter", {key::kEnter}, AfterGame::Leave, one},
      {"ё", {0x29F1}, AfterGame::Leave, one},
      {"PgDn", {key::kPgDn}, AfterGame::Leave, one},
      {"F1, a key, И", {key::kF1, 'x', 0x3088}, AfterGame::PlayAgain,
       {W::Question, W::Help, W::Question}},
      {"PgUp, a key, к", {key::kPgUp, key::kB, 0x13AA}, AfterGame::Restore,
       {W::Question, W::ScrollBack, W::Question}},
      {"F1, then nothing", {key::kF1}, AfterGame::Leave, {W::Question, W::Help}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.console.print_line("The end.");
    std::vector<Shown> seen;
    b.platform.at_read = [&] { seen.push_back(shown(b.screen())); };
    b.platform.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(b.console.ask_after_game(), c.answer);
    EXPECT_EQ(kinds(b), c.reads);
    EXPECT_FALSE(b.screen().page_shown());
    if (seen.size() == 3) {
      EXPECT_EQ(seen[0], seen[2]);  // asked again on the same screen
    }
    EXPECT_EQ(utf8_row(b, 3),
              "[b - начать с начала, r - загрузить игру, любая другая клавиша - выход]");
  }
}

}  // namespace
}  // namespace zok
