#pragma once
// The settings of one program run, made at start-up from the DOS option letters, the
// environment and the quest file's name, and split by the part that reads them: how
// quest files are read, how games are played, where a game's files go. Every part
// gets its own piece as a const reference; none of it changes after start-up.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zok {

// The character set of a quest file, and so of its saved games and logs.
enum class Charset : uint8_t { Windows1251, Cp866, Utf8 };

// How the loader reads the quest file.
struct SourceOptions {
  // The character set of every file the loader reads: option a and ZOK_CODING=dos
  // give Cp866, ZOK_CODING=utf8 gives Utf8. Unset, each file is judged on its own:
  // UTF-8 when it reads as UTF-8 (looks_like_utf8), else Windows-1251.
  std::optional<Charset> charset;
  bool qs1 = false;  // option c: the quest file (and its includes) are scrambled
};

// How games are played.
struct PlayOptions {
  bool trace = false;             // option d: analyser trace (never for qs2 quests)
  bool write_log = false;         // option l: a game log for every game
  bool count_prefix = true;       // option nocp clears it: visit counters named count_<label>
  bool restore_at_start = false;  // option r: the first game restores the saved game
  double delay_default = 10;      // ZOK_DELAY: zok_delay at the start of every game
};

// The files of a run, named after the quest file.
struct FilePaths {
  std::string quest_path;  // the last argument, as given
  std::string save_path;   // quest_path with its extension replaced by ".qsv"
  std::string log_path;    // only with write_log: extension replaced by ".NNN"
  size_t log_number_field = 0;  // where the three digits of log_path stand
};

struct RunOptions {
  SourceOptions source;
  PlayOptions play;
  FilePaths paths;
};

}  // namespace zok
