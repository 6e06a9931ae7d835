#pragma once
// The game log of option l: one numbered file per game beside the quest (GAME.000,
// GAME.001, ...) holding the title line, the start time, the text shown on the screen
// line for line, every menu with its chosen button marked, the end time and the
// seconds played. The console copies into it through LogSink.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

class GameLog : public LogSink {
 public:
  // enabled: option l. paths.log_path is the name with three blanks where the number
  // goes (at paths.log_number_field).
  GameLog(bool enabled, const FilePaths& paths, FileSystem& files, Platform& platform);

  // Whether games are logged: option l, until a log could not be made.
  bool enabled() const { return enabled_; }

  // Creates the next free numbered file (never an existing one: numbers from 000 to
  // 999, counting on from the previous game of the run) and writes the title line and
  // the start time stamp; the log is written in `charset`. When no file can be made,
  // reports the log path and the system's message, stops logging for the rest of the
  // run and returns false.
  bool open_game_log(Charset charset);
  // Writes the end time stamp and "N sec(s)." with the seconds since the opening, and
  // closes the file. Nothing happens when no log is open.
  void close_game_log();
  bool is_open() const { return file_ != nullptr; }

  // LogSink: characters as shown, converted to the quest's code page and written
  // whole; one line end (CR LF); the rows of a menu, "> caption <" for the chosen
  // button and "  caption  " for the others, then an empty row. Nothing is written
  // while no log is open; write errors are ignored.
  void log_text(std::string_view cp866) override;
  void log_line_end() override;
  void log_menu(const ButtonList& buttons, uint32_t chosen) override;

 private:
  FileSystem& files_;
  Platform& platform_;
  bool enabled_;
  std::string path_;          // the log's name; its number is written at number_field_
  size_t number_field_;
  Charset charset_ = Charset::Windows1251;
  std::unique_ptr<OutputFile> file_;
  uint32_t log_counter_ = 0;  // the next number to try; never goes back within a run
  int64_t log_start_ = 0;     // calendar seconds at the opening
};

}  // namespace zok
