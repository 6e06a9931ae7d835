// Fuzz target: whole games. One input is up to four parts separated by kPartMark: the
// DOS option arguments (blank-separated; "--snapshots" asks for snapshots, "--qs2"
// wraps the quest in a container), the quest text, the key script, and a saved-game
// file beside the quest. A key script that starts with a NUL byte is compact: each
// byte after it picks one of the keys that menus and prompts know. The engine plays it
// in scripted play over files held in memory, so nothing touches the disk; a small step
// limit between key reads and a budget of statements for the whole run end quests that
// loop. Includes may add at most 64 KiB to the quest (the program allows 256 MiB), so
// that each run stays short (game_play.hpp).
//
// The game is then played twice more in scroll transcript mode with the calendar held
// still: as it is, and with the player's helper keys before every key read of a menu,
// a timed menu, the page prompt, the question after a game and a line being typed (F1
// and a key that takes the key help away, PgUp twice and a key that takes the earlier
// rows away). Both must show the same transcript, end alike and leave the same files.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/game_play.hpp"
#include "platform/keys.hpp"
#include "source/container.hpp"
#include "source/qs1.hpp"

namespace zok::fuzz {
namespace {

// The game's time stamps the same in every run.
class StillCalendar : public BudgetPlatform {
 public:
  using BudgetPlatform::BudgetPlatform;
  int64_t calendar_now() override { return 1700000000; }
};

// Answers each key read where the helper keys act first with F1, x (the key help
// and back), PgUp, PgUp, x (the earlier rows, further back, and back), and only then
// with the script's key. Within the authors' hidden sequence (F9, then the letters of
// "verbs") a helper key would break it, as a player's would: none is given there.
class HelperKeys : public StillCalendar {
 public:
  using StillCalendar::StillCalendar;
  uint16_t read_key(WaitKind kind) override {
    if (const std::optional<uint16_t> k = helper(kind)) return *k;
    return note(StillCalendar::read_key(kind));
  }
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override {
    if (const std::optional<uint16_t> k = helper(kind)) return k;
    const std::optional<uint16_t> k = StillCalendar::read_key_until(deadline91, kind);
    if (k) note(*k);
    return k;
  }

 private:
  uint16_t note(uint16_t k) {
    const std::string_view letters = "verbsVERBS";
    in_sequence_ = k == key::kF9 ||
                   (in_sequence_ && letters.find(static_cast<char>(key::char_of(k))) !=
                                        std::string_view::npos);
    return k;
  }
  std::optional<uint16_t> helper(WaitKind kind) {
    static constexpr uint16_t kKeys[] = {key::kF1, 0x2D78, key::kPgUp, key::kPgUp, 0x2D78};
    constexpr size_t kCount = sizeof kKeys / sizeof kKeys[0];
    if (closed()) return std::nullopt;
    const bool in_view = kind == WaitKind::Help || kind == WaitKind::ScrollBack;
    if (next_ == 0 && (in_view || in_sequence_ || kind == WaitKind::AnyKey ||
                       kind == WaitKind::Trace)) {
      return std::nullopt;
    }
    if (next_ == kCount) {  // the game's own read after the helpers
      next_ = 0;
      return std::nullopt;
    }
    return kKeys[next_++];
  }
  size_t next_ = 0;
  bool in_sequence_ = false;
};

struct Played {
  std::string transcript;
  GameEnd end;
  std::map<std::string, std::string> files;
};

template <class GamePlatform>
Played play_with(const MemoryFileSystem& start, const GameSetup& setup, std::string_view keys) {
  MemoryFileSystem files = start;
  std::ostringstream out;
  Played p;
  p.end = play_game<GamePlatform>(files, setup, keys, out);
  p.transcript = out.str();
  p.files = files.files;
  return p;
}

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

  if (setup.snapshots) {
    MemoryFileSystem copy = files;
    NullStream out;
    const GameEnd end = play_game(copy, setup, parts[2], out);
    if (end.status != 0 && end.status != 1) broken("a game ends with status 0 or 1");
  }
  GameSetup scroll = setup;
  scroll.snapshots = false;
  const Played plain = play_with<StillCalendar>(files, scroll, parts[2]);
  const GameEnd& end = plain.end;
  if (end.status != 0 && end.status != 1) broken("a game ends with status 0 or 1");
  if (end.imposed && *end.imposed != 2 && *end.imposed != 3) broken("scripted play imposes 2 or 3");

  const Played helped = play_with<HelperKeys>(files, scroll, parts[2]);
  if (helped.transcript != plain.transcript) broken("helper keys change the transcript");
  if (helped.end.status != end.status || helped.end.imposed != end.imposed) {
    broken("helper keys change how the game ends");
  }
  if (helped.files != plain.files) broken("helper keys change the files written");
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zok::fuzz::run(data, size);
  return 0;
}
