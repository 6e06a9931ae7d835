#pragma once
// The start-up settings of one program run: the DOS option letters, the environment,
// the paths derived from the quest file's name, and the program's own long options.
// Written at start-up by the driver; read (and in a few places changed) by the
// subsystems that the comments name.

#include <cstdint>
#include <optional>
#include <string>

namespace zok {

struct RunOptions {
  bool cp866_source = false;     // option a, ZOK_CODING=dos: quest text is CP866 already
  bool qs1_source = false;       // option c: quest is scrambled; the loader clears it
  bool trace = false;            // option d: analyser trace; off for qs2 quests
  bool write_log = false;        // option l: game log; cleared when no log can be made
  bool count_prefix = true;      // option nocp clears it: visit counters named count_<label>
  bool restore_at_start = false; // option r
  double delay_default = 10;     // ZOK_DELAY: zok_delay at the start of every game

  std::string quest_path;  // the last argument, as given
  std::string save_path;   // quest_path with its extension replaced by ".qsv"
  std::string log_path;    // only with write_log: extension replaced by ".NNN"
  size_t log_number_field = 0;  // where the three digits of log_path stand

  // The program's own long options.
  std::optional<uint32_t> seed;    // --seed=N
  uint64_t step_limit = 100000000;  // --step-limit=N (scripted play), 0 = none
};

}  // namespace zok
