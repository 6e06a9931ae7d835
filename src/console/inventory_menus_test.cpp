/*
 * Checks the inventory view and the two-step item-action menu against what they draw on the
 * screen, send to the log and return. Each test builds a Bench from a small quest text and gives
 * items or sets variables in its store. It then queues the keys a player would press and calls
 * show_inventory or use_menu. Rows are compared as CP866 text and attributes cell by cell.
 * use_menu's result is compared with location indexes, where the location count stands for no
 * choice.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "console/console_test_support.hpp"
#include "platform/keys.hpp"

namespace zok {
namespace {

using testing::Bench;
using testing::cp;

// Splits the logged text at each line end and keeps the piece after the last "\n" too, so "a\nb\n"
// gives "a", "b" and "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  out.push_back(text.substr(start));
  return out;
}

// A whole-line match, for rows whose place in the full view depends on the order of the store.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Inventory, NothingButInv) {
  // Without any location the way back still works: no entry of this menu is a
  // phantom.
  const std::pair<uint16_t, MenuResult::Kind> keys[] = {
      {key::kEsc, MenuResult::Kind::EndGame},
      {key::kEnter, MenuResult::Kind::Choose},
  };
  // Esc ends the menu as EndGame; Enter chooses the only button, the way back, which is
  // highlighted from the start.
  for (const auto& [k, kind] : keys) {
    SCOPED_TRACE(k);
    Bench b;
    b.keys({k});
    EXPECT_EQ(b.console.show_inventory().kind, kind);
    // Row 1 stays blank because the view ends the current line before its heading. Only the
    // special variable inv is an item, so item_count is 1 and the empty note shows.
    EXPECT_EQ(b.row(1), "");
    EXPECT_EQ(b.row(2), cp("Инвентарь:"));
    EXPECT_EQ(b.row(3), cp("(ничего нет)"));
    EXPECT_EQ(b.row(4), cp(" Вернуться к игре"));
    EXPECT_EQ(b.row(5), "");
    EXPECT_EQ(b.platform.reads.size(), 1u);
    EXPECT_EQ(b.store.replay_counter(), 0);  // the executor decides on a replay
  }
}

TEST(Inventory, ItemsWithTheirCounts) {
  Bench b(":start\r\nend\r\n");
  b.set("Style_DOS_TextColor", 30);
  // Twenty counted lines would bring a page prompt inside this view if the view did not reset the
  // count. No prompt comes, so the single Esc reaches the menu.
  testing::ConsoleAccess::set_page(b.console, 20, 3, false);  // the view starts a new page
  b.give(cp("яблоко"), 3);
  b.give(cp("лампа"), 1);
  b.set("score", 12);          // not an item
  b.give("half", 0.5);
  b.give("none", 0);           // an item with count 0 is not shown
  // fp_prec 3 changes the store's list format, so 2.25 shows as " 2.250".
  b.set("fp_prec", 3);
  b.give("x", 2.25);
  b.keys({key::kEsc});
  b.console.show_inventory();
  EXPECT_EQ(b.row(2), cp("Инвентарь:"));
  // The whole count 3 goes through "%6.0f", which gives five blanks and "3".
  EXPECT_EQ(b.row(3), cp("     3  яблоко"));
  // A count of exactly 1, like 0.5 below, is not above 1, so six blanks take its place before the
  // two blanks and the name.
  EXPECT_EQ(b.row(4), cp("        лампа"));
  EXPECT_EQ(b.row(5), "        half");
  EXPECT_EQ(b.row(6), " 2.250  x");
  EXPECT_EQ(b.row(7), cp(" Вернуться к игре"));
  // Column 6 of row 3 holds the count "3", which is drawn in text colour 30 set through the style
  // variable.
  EXPECT_EQ(b.screen().at(6, 3).attr, 30);  // the text colour
  EXPECT_EQ(b.screen().at(2, 7).attr, 15);  // the button colour
}

TEST(Inventory, EveryVariableInTheFullView) {
  Bench b(":start\r\nend\r\n:hall\r\nend\r\n");
  testing::RecordingLog log;
  b.console.set_log(&log);
  b.console.set_logging(true);
  b.set("count_hall", 2);
  b.give("apple", 3);
  b.set("n", 0.5);
  b.store.assign_string(false, "s", "hello");
  testing::ConsoleAccess::set_full_variables(b.console, true);
  b.keys({key::kEsc});
  EXPECT_EQ(b.console.show_inventory().kind, MenuResult::Kind::EndGame);

  const std::vector<std::string> lines = lines_of(log.text);
  const std::string heading = cp("Инвентарь:") + " [" + std::to_string(b.store.total_count()) +
                              " " + std::to_string(b.store.variable_count()) + " " +
                              std::to_string(b.store.item_count()) + "]";
  // lines[0] is the empty line that the view ends before its heading.
  EXPECT_EQ(lines[1], heading);
  EXPECT_TRUE(has_line(lines, "     2  count_hall  [var]"));
  EXPECT_TRUE(has_line(lines, "     1  inv  [inv]"));
  EXPECT_TRUE(has_line(lines, "     0  clrscr  [var]"));
  EXPECT_TRUE(has_line(lines, "   112  Style_DOS_CursorColor  [var]"));
  EXPECT_TRUE(has_line(lines, "        tokens_delim  [var]  \" ,!.?\"\""));
  EXPECT_TRUE(has_line(lines, "     3  apple  [inv]"));
  // In the full view a fraction uses "%6.2f" whatever fp_prec says.
  EXPECT_TRUE(has_line(lines, "  0.50  n  [var]"));
  EXPECT_TRUE(has_line(lines, "        s  [var]  \"hello\""));
  // The visit counter of start is 0, so it is skipped even in the full view; count_hall at 2 is
  // listed.
  for (const std::string& l : lines) EXPECT_EQ(l.find("count_start"), std::string::npos) << l;

  // The tag of an item in the button colour, the rest in the text colour.
  int apple_row = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    if (b.row(r) == "     3  apple  [inv]") apple_row = r;
  }
  ASSERT_NE(apple_row, 0);
  // In "     3  apple  [inv]", column 10 falls in the name and column 17 in the tag.
  EXPECT_EQ(b.screen().at(10, apple_row).attr, 7);
  EXPECT_EQ(b.screen().at(17, apple_row).attr, 15);
}

// Labels of item actions: use_, the item's name, then an underscore and the action's
// name, or nothing (then the action shows as "Осмотреть").
const char* const kLampQuest =
    ":start\r\nend\r\n"
    ":use_Лампа_зажечь\r\nend\r\n"
    ":use_Лампа\r\nend\r\n"
    ":use_ЛампаX\r\nend\r\n"
    ":use_ключ_открыть\r\nend\r\n";

TEST(UseMenu, ListsTheItemsWithActions) {
  Bench b(cp(kLampQuest));
  b.give(cp("Лампа"), 1);
  b.give(cp("яблоко"), 2);
  b.give(cp("ключ"), 1);
  b.keys({key::kEnter, key::kEsc});
  b.console.use_menu();
  EXPECT_EQ(b.row(1), cp("Доступно:"));
  EXPECT_EQ(b.row(2), cp("Лампа:  [зажечь]  [Осмотреть]  [Осмотреть]"));
  EXPECT_EQ(b.row(3), cp("ключ:  [открыть]"));
  EXPECT_EQ(b.row(4), cp("Выберите предмет:"));
  EXPECT_EQ(b.row(5), cp(" Лампа"));
  EXPECT_EQ(b.row(6), cp(" ключ"));
  EXPECT_EQ(b.row(7), cp(" Вернуться к игре"));
  EXPECT_EQ(b.row(8), "");
  EXPECT_EQ(b.row(9), cp("Выберите действие:"));
  EXPECT_EQ(b.row(10), cp(" зажечь"));
  EXPECT_EQ(b.row(11), cp(" Осмотреть"));
  EXPECT_EQ(b.row(12), cp(" Осмотреть"));
  EXPECT_EQ(b.row(13), cp(" Вернуться к игре"));
}

TEST(UseMenu, ReturnsTheChosenActionOrTheLocationCount) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    uint32_t result;
  };
  // The five labels give locations 0 to 4: start, the lamp's three actions at 1 to 3 and the key's
  // action at 4. So 5, the location count, means no action was chosen.
  const uint32_t none = 5;
  const Case cases[] = {
      {"lamp, light", {key::kEnter, key::kEnter}, 1},
      {"lamp, the second action", {key::kEnter, key::kDown, key::kEnter}, 2},
      {"lamp, the third action", {key::kEnter, key::kDown, key::kDown, key::kEnter}, 3},
      {"key, open", {key::kDown, key::kEnter, key::kEnter}, 4},
      {"back from the items", {key::kUp, key::kEnter}, none},
      {"Esc among the items", {key::kEsc}, none},
      {"u among the items", {key::kU}, none},
      {"back from the actions", {key::kEnter, key::kUp, key::kEnter}, none},
      {"Esc among the actions", {key::kEnter, key::kEsc}, none},
      {"the keyboard has gone", {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(cp(kLampQuest));
    b.give(cp("Лампа"), 1);
    b.give(cp("ключ"), 1);
    b.platform.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(b.console.use_menu(), c.result);
    // Every way out of run_menu except TimeOut empties the button list, and use_menu leaves it
    // that way.
    EXPECT_EQ(b.console.buttons().count, 0u);
  }
}

TEST(UseMenu, NoItemHasActions) {
  Bench b(cp(kLampQuest));
  b.give(cp("яблоко"), 2);
  b.keys({key::kEnter});
  EXPECT_EQ(b.console.use_menu(), 5u);
  EXPECT_EQ(b.row(1), cp("Доступно:"));
  EXPECT_EQ(b.row(2), cp("(нет доступных действий с предметами)"));
  EXPECT_EQ(b.row(3), cp(" Вернуться к игре"));
  EXPECT_EQ(b.row(4), "");
}

TEST(UseMenu, EntriesAreNeverPhantomsHoweverFewTheLocations) {
  // One location, two items that it acts on: entry 1 and the way back (entry 2) are
  // beyond the location count, and still ordinary entries.
  for (bool back : {false, true}) {
    SCOPED_TRACE(back);
    // The only location is index 0, so a use_menu result of 1 is the location count.
    Bench b(cp(":use_Лампа\r\nend\r\n"));
    b.give(cp("Лам"), 1);
    b.give(cp("Лампа"), 1);
    b.keys({key::kDown});
    if (back) b.keys({key::kDown});
    b.keys({key::kEnter, key::kEnter});
    // Two Downs highlight the way back, entry 2. Its Enter ends the item menu and the second Enter
    // is never read.
    EXPECT_EQ(b.console.use_menu(), back ? 1u : 0u);
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(b.row(r).find("phantom"), std::string::npos) << b.row(r);
    }
    // Rows 1 to 4 hold the heading, the two item lines and the prompt, so the second item's entry
    // is row 6.
    EXPECT_EQ(b.row(6), cp(" Лампа"));
  }
}

TEST(UseMenu, AtMostTwentyFourEntriesAndTheWayBack) {
  std::string quest;
  // Labels use_a01 to use_a30 become locations 0 to 29, and use_b_1 to use_b_30 become 30 to 59;
  // hence 60 means no choice.
  for (int i = 1; i <= 30; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "a%02d", i);
    quest += ":use_" + std::string(label) + "\r\nend\r\n";
  }
  for (int i = 1; i <= 30; ++i) quest += ":use_b_" + std::to_string(i) + "\r\nend\r\n";
  const uint32_t none = 60;

  {
    SCOPED_TRACE("30 items");
    Bench b(quest);
    testing::RecordingLog log;
    b.console.set_log(&log);
    for (int i = 1; i <= 30; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "a%02d", i);
      b.give(name, 1);
    }
    // Two page prompts while the list is shown; back is entry 24, a24 entry 23.
    b.keys({key::kSpace, key::kSpace, key::kUp, key::kUp, key::kEnter, key::kEnter});
    // From entry 0, the first Up wraps to the way back at 24 and the second reaches a24 at 23. The
    // only action of a24 is use_a24, location 23.
    EXPECT_EQ(b.console.use_menu(), 23u);
    ASSERT_EQ(log.menus.size(), 2u);
    // There are thirty items, yet the menu holds only 24 of them and the way back, which fills all
    // 25 slots.
    ASSERT_EQ(log.menus[0].size(), kMaxButtons);
    EXPECT_EQ(log.menus[0][23], "> a24 <");
    EXPECT_EQ(log.menus[0][24], cp("  Вернуться к игре  "));
    EXPECT_EQ(b.platform.reads[0].kind, WaitKind::PagePrompt);
    EXPECT_EQ(b.platform.reads[1].kind, WaitKind::PagePrompt);
  }
  {
    SCOPED_TRACE("30 actions");
    Bench b(quest);
    testing::RecordingLog log;
    b.console.set_log(&log);
    b.give("b", 1);
    // Item b has thirty actions named 1 to 30. Enter picks b, Space answers the page prompt and Up
    // wraps to the way back.
    b.keys({key::kEnter, key::kSpace, key::kUp, key::kEnter});
    EXPECT_EQ(b.console.use_menu(), none);
    ASSERT_EQ(log.menus.size(), 2u);
    ASSERT_EQ(log.menus[1].size(), kMaxButtons);
    // Action "24" is entry 23 and was not chosen, so it has blank margins instead of the markers.
    EXPECT_EQ(log.menus[1][23], "  24  ");
    EXPECT_EQ(log.menus[1][24], cp("> Вернуться к игре <"));
  }
}

}  // namespace
}  // namespace zok
