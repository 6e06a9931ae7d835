#pragma once
// Whole games as the game and twins targets play them: the engine in scripted play
// over files held in memory, with a small step limit between key reads and a budget of
// statements for the whole run, so that quests that loop end quickly. Includes may add
// at most 64 KiB to the quest (the program allows 256 MiB), so that each run stays short.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "driver/command_line.hpp"
#include "driver/engine.hpp"
#include "fuzz/fuzz_input.hpp"
#include "platform/memory_file_system_test_support.hpp"
#include "platform/scripted_platform.hpp"

namespace zok::fuzz {

inline constexpr uint64_t kStepLimit = 2000;   // statements between two key reads
inline constexpr uint64_t kRunBudget = 20000;  // statements in the whole run
inline constexpr size_t kIncludeGrowth = 64 << 10;

// Scripted play whose keyboard also closes once the run has used its budget, as it
// does at the end of the key script.
class BudgetPlatform : public ScriptedPlatform {
 public:
  using ScriptedPlatform::ScriptedPlatform;

  uint16_t read_key(WaitKind kind) override {
    return spent_ ? 0 : ScriptedPlatform::read_key(kind);
  }
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override {
    if (spent_) return std::nullopt;
    return ScriptedPlatform::read_key_until(deadline91, kind);
  }
  bool closed() const override { return spent_ || ScriptedPlatform::closed(); }
  // Every statement is counted against the budget: no allowance.
  bool count_steps() override {
    if (++steps_ > kRunBudget) spent_ = true;
    if (spent_) return false;
    return ScriptedPlatform::count_steps();
  }
  uint32_t max_allowance() const override { return 0; }

 private:
  uint64_t steps_ = 0;
  bool spent_ = false;
};

// The key script of a compact one: each byte picks an item of this table.
inline std::string expand_compact_keys(std::string_view bytes) {
  static const char* const kItems[] = {
      "Enter", "Esc", "Up", "Down", "Left", "Right", "Tab", "Home", "End", "PgUp", "PgDn",
      "Space", "Backspace", "wait", "i", "u", "b", "r", "q", "`", "1", "a", "x", "и", "F1",
      "key 0x0000", "key 0xFFFF", "type hello world",
  };
  constexpr size_t kCount = sizeof kItems / sizeof kItems[0];
  std::string script;
  for (unsigned char b : bytes) {
    script.append(kItems[b % kCount]);
    script.push_back('\n');
  }
  return script;
}

// The first part of a game input: DOS option arguments separated by blanks, and
// "--snapshots" (snapshots) and "--qs2" (the quest wrapped in a container).
struct GameSetup {
  RunOptions options;
  bool snapshots = false;
  bool container_form = false;
};

inline GameSetup parse_game_setup(std::string_view args) {
  GameSetup setup;
  while (!args.empty()) {
    size_t blank = args.find(' ');
    std::string_view arg = args.substr(0, blank);
    args = blank == std::string_view::npos ? std::string_view() : args.substr(blank + 1);
    if (arg == "--snapshots") {
      setup.snapshots = true;
    } else if (arg == "--qs2") {
      setup.container_form = true;
    } else if (!arg.empty()) {
      parse_option_argument(arg, setup.options);
    }
  }
  setup.options.paths.quest_path = "quest.qst";
  derive_paths(setup.options);
  return setup;
}

// How a played game ended.
struct GameEnd {
  int status = 0;                // what run_games returned
  std::optional<int> imposed;    // the status scripted play imposes (2 or 3), if any
};

// Plays the quest at options.paths.quest_path in `files` with `script` (a compact
// one when it starts with a NUL byte); the transcript goes to out. GamePlatform is
// BudgetPlatform or one made from it.
template <class GamePlatform = BudgetPlatform>
inline GameEnd play_game(MemoryFileSystem& files, const GameSetup& setup, std::string_view script,
                         std::ostream& out) {
  NullStream err;
  std::string keys(script);
  if (!keys.empty() && keys[0] == '\0') keys = expand_compact_keys(script.substr(1));
  GamePlatform platform(keys, ScriptedOptions{setup.snapshots, kStepLimit}, out, err);
  Engine engine(platform, files, setup.options, 1, key_material());
  // As in the load target: a file that includes itself many times stays cheap.
  engine.loader().set_limits(kMaxIncludeDepth, kMaxTextSize, kIncludeGrowth);
  GameEnd end;
  end.status = engine.run_games();
  end.imposed = platform.finish();
  return end;
}

}  // namespace zok::fuzz
