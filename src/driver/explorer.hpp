#pragma once
// The explorer: the program plays a quest by itself through every choice it offers —
// each button, the inventory, each item action, the input answers the author lists,
// the random draws of a range of seeds — on a platform of its own behind the real
// engine, so that what it meets is what a player would meet. Each state (the
// variables, strings, items, visit counters, the call stack and the menu waiting) is
// played on once; every problem found comes with the shortest key script that leads
// to it.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

struct ExploreOptions {
  uint32_t seed = 1;         // the first seed of the range
  uint32_t seeds = 1;        // how many seeds, each explored from the start
  uint64_t max_states = 20000;
  uint32_t max_depth = 60;   // the most choices from the start of a game
  uint32_t seconds = 60;     // the time bound
  uint64_t step_limit = 1000000;  // statements between two key reads
  std::vector<std::string> answers;  // what `input` is answered (UTF-8); "" always tried
  // Variables left out of the state (CP866, any case): a move counter that is only
  // shown makes every move a new state otherwise.
  std::vector<std::string> ignore;
  // Whether the variables and items that decide nothing (names_deciding_nothing) are
  // left out of the state as well.
  bool ignore_found = true;
  std::string out_dir = "explore";   // where NNN.keys go
  bool progress = false;     // a progress line on the error output
};

enum class ProblemKind : uint8_t { DeadEnd, ErrorLine, StepLimit };

struct ExploreProblem {
  ProblemKind kind = ProblemKind::DeadEnd;
  std::string text;          // UTF-8
  uint32_t seed = 0;
  std::vector<uint16_t> keys;  // the shortest key script found that leads there
  std::string place;  // "FILE:LINE" of the statement it came from (empty: not known)
};

struct ExploreEnding {
  std::string text;  // the last line the game showed (UTF-8)
  uint32_t seed = 0;
  std::vector<uint16_t> keys;
  std::string place;  // "FILE:LINE" of the last statement run (empty: not known)
};

struct ExploreResult {
  bool loaded = false;
  std::vector<std::string> reports;  // why the quest could not be read (for the error output)
  uint64_t states = 0;       // distinct states played on
  uint64_t runs = 0;         // games replayed
  uint32_t depth = 0;        // the deepest state
  bool complete = false;     // every state within the bounds was played
  std::string bound;         // which bound stopped it, when not complete
  double seconds = 0;
  std::vector<ExploreProblem> problems;
  std::vector<ExploreEnding> endings;
  // Each location's label, file and line, and whether play reached it.
  struct Place {
    std::string label;
    std::string file;
    uint32_t line = 0;
    bool reached = false;
  };
  std::vector<Place> locations;
  // The variables and items left out of the state because they decide nothing (as
  // written, UTF-8).
  std::vector<std::string> ignored_found;
  // How many of the names play writes itself (visit counters, current_loc, ...) were
  // left out the same way.
  size_t ignored_played = 0;
  // The lines that hold a statement (in the locations play reached, and the text
  // before the first label), and how many of them ran.
  uint64_t lines = 0;
  uint64_t lines_run = 0;
  // Once every state was played: each line of a reached location that never ran.
  struct Line {
    std::string file;
    uint32_t line = 0;
  };
  std::vector<Line> lines_never_run;
};

// Explores the quest options.paths.quest_path. `files` reads it; what a game writes
// (its saved games; the games keep no log) it reads back from memory, and nothing
// reaches a file. `progress` receives the progress line.
ExploreResult explore_quest(FileSystem& files, const RunOptions& options,
                            const ExploreOptions& explore, std::string_view key_material,
                            std::ostream& progress);

// The key script of a problem: "# seed N", then one item a line.
std::string key_script(uint32_t seed, const std::vector<uint16_t>& keys);

}  // namespace zok
