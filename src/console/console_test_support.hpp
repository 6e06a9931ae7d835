#pragma once
// What the console's unit tests share: a console over a fake platform and a real
// variable store built from a small quest text, a platform that lets a test look at
// the screen at every key read, and a game log that records what it is sent.

#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/cp866.hpp"
#include "platform/fake_platform_test_support.hpp"
#include "state/label_list_test_support.hpp"

namespace zok::testing {

// The screen as the player sees it at each key read; the focus and the menus that
// the console shows the platform.
class SnoopPlatform : public FakePlatform {
 public:
  // A menu as show_menu gave it, its captions copied.
  struct ShownMenu {
    std::vector<MenuButton> buttons;
    std::vector<std::string> captions;
    size_t highlighted = 0;
  };
  std::function<void()> at_read;
  std::vector<std::pair<int, int>> focus;
  std::vector<ShownMenu> menus;

  uint16_t read_key(WaitKind kind) override {
    if (at_read && !keys.empty()) at_read();
    return FakePlatform::read_key(kind);
  }
  void set_focus(int col, int row) override { focus.emplace_back(col, row); }
  void show_menu(std::span<const MenuButton> buttons, size_t highlighted) override {
    ShownMenu m{{buttons.begin(), buttons.end()}, {}, highlighted};
    for (MenuButton& b : m.buttons) {
      m.captions.emplace_back(b.caption);
      b.caption = {};
    }
    menus.push_back(std::move(m));
  }
};

struct RecordingLog : LogSink {
  std::string text;  // shown text with "\n" for every line end
  std::vector<std::vector<std::string>> menus;  // rows as the game log writes them
  void log_text(std::string_view cp866) override { text.append(cp866); }
  void log_line_end() override { text.push_back('\n'); }
  void log_menu(const ButtonList& buttons, uint32_t chosen) override {
    std::vector<std::string> rows;
    for (uint32_t i = 0; i < buttons.count; ++i) {
      rows.push_back((i == chosen ? "> " : "  ") + buttons.slots[i].caption +
                     (i == chosen ? " <" : "  "));
    }
    menus.push_back(rows);
  }
};

// A console over the locations of a quest text (label lines start with a colon), with
// their visit counters and the special variables made as at the start of a game;
// zok_delay starts at 0.
struct Bench {
  LabelList locations;
  VariableStore store{locations};
  SnoopPlatform platform;
  Console console{platform, store};

  explicit Bench(const std::string& quest = "") : locations(quest) {
    store.create_visit_counters(true);
    store.create_specials(0, 7, 15, 112);
    console.set_authors_keys(true);
  }

  ScreenModel& screen() { return platform.screen(); }
  std::string row(int r) const { return platform.row_text(r); }
  void set(std::string_view name, double value) {
    store.assign_number(value, false, name, AssignMode::Set);
  }
  void give(std::string_view item, double count) {
    store.assign_number(count, true, item, AssignMode::Set);
  }
  void keys(std::initializer_list<uint16_t> ks) { platform.keys.insert(platform.keys.end(), ks); }
  // Runs the menu as the executor does: what ended it, and in `chosen` the
  // highlighted button.
  MenuResult::Kind run_menu(uint32_t initial, bool timed, uint32_t deadline, uint32_t& chosen) {
    const MenuResult result = console.run_menu(initial, timed, deadline);
    chosen = result.button;
    return result.kind;
  }
};

// The state the console keeps of the page and the full-variable mode, set directly,
// for tests that start from the middle of a game.
struct ConsoleAccess {
  static void set_page(Console& c, uint32_t line_count, uint32_t seen_mark, bool paged) {
    c.line_count_ = line_count;
    c.seen_mark_ = seen_mark;
    c.paged_ = paged;
  }
  static void set_full_variables(Console& c, bool on) { c.full_variables_ = on; }
};

inline std::string cp(std::string_view utf8) { return utf8_to_cp866(utf8); }

}  // namespace zok::testing
