// Fuzz target: whole games. One input is up to four parts separated by kPartMark: the
// DOS option arguments (blank-separated; "--snapshots" asks for snapshots, "--qs2"
// wraps the quest in a container), the quest text, the key script, and a saved-game
// file beside the quest. A key script that starts with a NUL byte is compact: each
// byte after it picks one of the keys that menus and prompts know. The engine plays it
// in scripted play over files held in memory, so nothing touches the disk; a small step
// limit between key reads and a budget of statements for the whole run end quests that
// loop. Includes may add at most 64 KiB to the quest (the program allows 256 MiB), so
// that each run stays short.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/command_line.hpp"
#include "driver/engine.hpp"
#include "fuzz/fuzz_input.hpp"
#include "platform/memory_file_system.hpp"
#include "platform/scripted_platform.hpp"
#include "source/container.hpp"
#include "source/qs1.hpp"

namespace zok::fuzz {
namespace {

constexpr uint64_t kStepLimit = 2000;   // statements between two key reads
constexpr uint64_t kRunBudget = 20000;  // statements in the whole run
constexpr size_t kIncludeGrowth = 64 << 10;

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
std::string expand_compact_keys(std::string_view bytes) {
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

void run(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts = split_parts(input, 4);
  parts.resize(4);

  RunOptions options;
  bool snapshots = false;
  bool container_form = false;
  std::string_view args = parts[0];
  while (!args.empty()) {
    size_t blank = args.find(' ');
    std::string_view arg = args.substr(0, blank);
    args = blank == std::string_view::npos ? std::string_view() : args.substr(blank + 1);
    if (arg == "--snapshots") {
      snapshots = true;
    } else if (arg == "--qs2") {
      container_form = true;
    } else if (!arg.empty()) {
      parse_option_argument(arg, options);
    }
  }
  options.paths.quest_path = "quest.qst";
  derive_paths(options);

  const std::string key = key_material();
  MemoryFileSystem files;
  std::string quest(parts[1]);
  if (options.source.qs1) qs1_scramble(quest.data(), quest.size());
  if (container_form) {
    Container container;
    container.prepare(key);
    quest = container.wrap_container(quest);
  }
  files.add_file(options.paths.quest_path, std::move(quest));
  if (!parts[3].empty()) files.add_file(options.paths.save_path, std::string(parts[3]));

  NullStream out;
  NullStream err;
  std::string script(parts[2]);
  if (!script.empty() && script[0] == '\0') script = expand_compact_keys(parts[2].substr(1));
  BudgetPlatform platform(script, ScriptedOptions{snapshots, kStepLimit}, out, err);
  Engine engine(platform, files, options, 1, key);
  // As in the load target: a file that includes itself many times stays cheap.
  engine.loader().set_limits(kMaxIncludeDepth, kMaxTextSize, kIncludeGrowth);
  const int status = engine.run_games();
  if (status != 0 && status != 1) broken("a game ends with status 0 or 1");
  std::optional<int> imposed = platform.finish();
  if (imposed && *imposed != 2 && *imposed != 3) broken("scripted play imposes 2 or 3");
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
