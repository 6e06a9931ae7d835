// Fuzz target: whole games. One input is up to four parts separated by kPartMark: the
// DOS option arguments (blank-separated; "--snapshots" asks for snapshots, "--qs2"
// wraps the quest in a container), the quest text, the key script, and a saved-game
// file beside the quest. A key script that starts with a NUL byte is compact: each
// byte after it picks one of the keys that menus and prompts know. The engine plays it
// in scripted play over files held in memory, so nothing touches the disk; a small step
// limit between key reads and a budget of statements for the whole run end quests that
// loop. Includes may add at most 64 KiB to the quest (the program allows 256 MiB), so
// that each run stays short (game_play.hpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/game_play.hpp"
#include "source/container.hpp"
#include "source/qs1.hpp"

namespace zok::fuzz {
namespace {

void run(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts = split_parts(input, 4);
  parts.resize(4);

  const GameSetup setup = parse_game_setup(parts[0]);
  MemoryFileSystem files;
  std::string quest(parts[1]);
  if (setup.options.source.qs1) qs1_scramble(quest.data(), quest.size());
  if (setup.container_form) {
    Container container;
    container.prepare(key_material());
    quest = container.wrap_container(quest);
  }
  files.add_file(setup.options.paths.quest_path, std::move(quest));
  if (!parts[3].empty()) files.add_file(setup.options.paths.save_path, std::string(parts[3]));

  NullStream out;
  const GameEnd end = play_game(files, setup, parts[2], out);
  if (end.status != 0 && end.status != 1) broken("a game ends with status 0 or 1");
  if (end.imposed && *end.imposed != 2 && *end.imposed != 3) broken("scripted play imposes 2 or 3");
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
