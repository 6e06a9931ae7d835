// Fuzz target: the map and the explorer. One input is the quest text and up to two
// files it may include (`a.qst`, `b.qst`), separated by kPartMark, held in memory. The
// quest is mapped (--map) and its DOT must be well formed: one digraph, balanced braces,
// every text a closed string of valid UTF-8 without control characters, every arrow
// between nodes it declares. It is then explored (--explore) within small bounds (40
// states, 6 choices deep, the step limit of the game target), and each problem's key
// script is played back in scripted play, as `zok_dos --keys=FILE --seed=N` plays it:
// an error line must be met on the way, a run past the step limit must end with exit
// status 3.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check/quest_map.hpp"
#include "driver/explorer.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/game_play.hpp"
#include "platform/cp866.hpp"

namespace zok::fuzz {
namespace {

bool valid_utf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (!decode_utf8(s, pos)) return false;
  }
  return true;
}

// Whether `dot` is a graph Graphviz can read as map_to_dot means it.
bool well_formed_dot(std::string_view dot, std::string* why) {
  if (!dot.starts_with("digraph quest {\n") || !dot.ends_with("}\n")) {
    *why = "not one digraph";
    return false;
  }
  int depth = 0;
  std::set<std::string> nodes;
  std::vector<std::pair<std::string, std::string>> arrows;
  size_t line_start = 0;
  while (line_start < dot.size()) {
    size_t end = dot.find('\n', line_start);
    if (end == std::string_view::npos) end = dot.size();
    const std::string_view line = dot.substr(line_start, end - line_start);
    line_start = end + 1;
    // Texts are closed strings on their line, with their escapes.
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        const size_t from = ++i;
        while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
        if (i >= line.size()) {
          *why = "an open string";
          return false;
        }
        const std::string_view text = line.substr(from, i - from);
        for (char c : text) {
          if (static_cast<uint8_t>(c) < 0x20) {
            *why = "a control character in a string";
            return false;
          }
        }
        if (!valid_utf8(text)) {
          *why = "a string that is no UTF-8";
          return false;
        }
      } else if (line[i] == '{') {
        ++depth;
      } else if (line[i] == '}') {
        if (--depth < 0) {
          *why = "a brace closed twice";
          return false;
        }
      }
    }
    size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || line[first] != 'n') continue;
    const std::string_view statement = line.substr(first);
    const size_t id_end = statement.find_first_of(" [");
    const std::string id(statement.substr(0, id_end));
    if (statement.substr(id_end).starts_with(" -> ")) {
      const std::string_view rest = statement.substr(id_end + 4);
      arrows.emplace_back(id, std::string(rest.substr(0, rest.find_first_of(" ["))));
    } else {
      nodes.insert(id);
    }
  }
  if (depth != 0) {
    *why = "unbalanced braces";
    return false;
  }
  for (const auto& [from, to] : arrows) {
    if (!nodes.contains(from) || !nodes.contains(to)) {
      *why = "an arrow to a node not declared";
      return false;
    }
  }
  return true;
}

// Scripted play that also notes every error line shown: on the screen at each key read
// and at the end, and each row that scrolls off or is cleared before that.
class ErrorWatch : public ScriptedPlatform {
 public:
  ErrorWatch(std::string_view script, std::ostream& out, std::ostream& err)
      : ScriptedPlatform(script, ScriptedOptions{false, kStepLimit}, out, err) {
    screen().set_scroll_observer(&rows_);
  }
  ~ErrorWatch() override { screen().set_scroll_observer(nullptr); }
  uint16_t read_key(WaitKind kind) override {
    look_at_screen();
    return ScriptedPlatform::read_key(kind);
  }
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override {
    look_at_screen();
    return ScriptedPlatform::read_key_until(deadline91, kind);
  }
  void look_at_screen() {
    for (int r = 1; r <= kScreenRows; ++r) rows_.note(screen().row_cells(r));
  }
  const std::set<std::string>& errors() const { return rows_.errors; }

 private:
  struct Rows : ::zok::ScrollObserver {
    std::set<std::string> errors;  // UTF-8, without the row's first two blanks
    void row_scrolled_off(const ScreenRow& row) override { note(row); }
    void row_cleared(const ScreenRow& row) override { note(row); }
    void note(const ScreenRow& row) {
      std::string text;
      for (const Cell& c : row) text.push_back(static_cast<char>(c.ch));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      static const std::string prefix = utf8_to_cp866("  Ошибка ");
      if (text.starts_with(prefix)) errors.insert(cp866_to_utf8(text.substr(2)));
    }
  };
  Rows rows_;
};

MemoryFileSystem quest_files(const std::vector<std::string_view>& parts) {
  MemoryFileSystem files;
  files.add_file("quest.qst", std::string(parts[0]));
  static const char* const kIncludes[] = {"a.qst", "b.qst"};
  for (size_t i = 1; i < parts.size(); ++i) files.add_file(kIncludes[i - 1], std::string(parts[i]));
  return files;
}

}  // namespace
}  // namespace zok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zok;
  using namespace zok::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = split_parts(input, 3);
  GameSetup setup = parse_game_setup("");
  setup.options.play.write_log = false;

  MemoryFileSystem files = quest_files(parts);
  const QuestMap map = read_quest_map("quest.qst", setup.options.source, files, key_material());
  if (!map.loaded) return 0;
  std::string why;
  if (!well_formed_dot(map_to_dot(map), &why)) {
    std::fprintf(stderr, "the map's DOT: %s\n", why.c_str());
    broken("the map is a well-formed DOT graph");
  }

  ExploreOptions explore;
  explore.max_states = 40;
  explore.max_depth = 6;
  explore.seconds = 60;
  explore.step_limit = kStepLimit;
  explore.answers = {"1"};
  NullStream progress;
  const ExploreResult result = explore_quest(files, setup.options, explore, key_material(), progress);
  for (const ExploreProblem& p : result.problems) {
    if (p.kind == ProblemKind::DeadEnd) continue;
    MemoryFileSystem replay_files = quest_files(parts);
    NullStream out;
    NullStream err;
    ErrorWatch platform(key_script(p.seed, p.keys), out, err);
    {
      Engine engine(platform, replay_files, setup.options, p.seed, key_material());
      engine.run_games();
    }
    platform.look_at_screen();
    const std::optional<int> imposed = platform.finish();
    if (p.kind == ProblemKind::ErrorLine && !platform.errors().contains(p.text)) {
      std::fprintf(stderr, "error line: %s\n", p.text.c_str());
      broken("the key script of an error line replays to it");
    }
    if (p.kind == ProblemKind::StepLimit && imposed != 3) {
      broken("the key script of a step-limit hit replays to it");
    }
  }
  return 0;
}
