/*
 * Writes the numbered game log. open_game_log takes the next number its counter can create, then
 * writes the title line and a start time stamp. log_text, log_line_end and log_menu append what
 * the console shows, but only while a file is open. close_game_log writes the end stamp and the
 * seconds played, then releases the file. Every write goes through the charset chosen at opening,
 * and the counter carries on across the games of a run.
 */
#include "records/game_log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "records/write_converted.hpp"

namespace zok {

namespace {

constexpr const char* kTitleLine = "ZOK_DOS 1.35 beta 1 [DOS32]";
constexpr uint32_t kLastLogNumber = 999;

}  // namespace

GameLog::GameLog(bool enabled, const FilePaths& paths, FileSystem& files, Platform& platform)
    : files_(files),
      platform_(platform),
      enabled_(enabled),
      path_(paths.log_path),
      number_field_(paths.log_number_field) {}

bool GameLog::open_game_log(Charset charset) {
  file_.reset();
  charset_ = charset;
  std::string& path = path_;
  const size_t field = number_field_;
  // A name too short to hold the three digits at the field is padded with '0's; with the field at
  // 5, "GAME.X" becomes "GAME.X00".
  if (path.size() < field + 3) path.resize(field + 3, '0');

  FileResult result;
  // Every number up to 999 has been taken once the counter passes it.
  result.status = FileStatus::Exists;
  result.message = std::strerror(EEXIST);
  while (log_counter_ <= kLastLogNumber) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(log_counter_));
    path.replace(field, 3, digits, 3);
    // The counter moves on before the attempt, so a number that failed is never tried again in
    // this run.
    ++log_counter_;
    file_ = files_.create(path, &result);
    // Only an existing file leads on to the next number; any other failure, such as a denied
    // permission, stops the search at once.
    if (file_ || result.status != FileStatus::Exists) break;
  }
  if (!file_) {
    platform_.report(path + ": " + result.message);
    enabled_ = false;
    return false;
  }
  write_converted(*file_, charset_, "%s\n", kTitleLine);
  log_start_ = platform_.calendar_now();
  write_converted(*file_, charset_, "%s\n", time_stamp(log_start_).c_str());
  return true;
}

void GameLog::close_game_log() {
  if (!file_) return;
  const int64_t now = platform_.calendar_now();
  write_converted(*file_, charset_, "%s\n", time_stamp(now).c_str());
  char seconds[128];
  // The whole seconds between the two calendar readings, e.g. 75 gives "75 sec(s).".
  std::snprintf(seconds, sizeof seconds, "%.0f sec(s).\n", static_cast<double>(now - log_start_));
  write_converted(*file_, charset_, "%s", seconds);
  file_->close();
  file_.reset();
}

void GameLog::log_text(std::string_view cp866) {
  if (file_) write_converted_text(*file_, cp866, charset_);
}

void GameLog::log_line_end() {
  if (file_) file_->write_text("\n");
}

void GameLog::log_menu(const ButtonList& buttons, uint32_t chosen) {
  if (!file_) return;
  // Rows are written whole, however long the caption, so that none loses its line end.
  std::string rows;
  // Never reads past kMaxButtons slots; a chosen index beyond the count, such as 3 of 3, marks no
  // row.
  const uint32_t count = buttons.count < kMaxButtons ? buttons.count : kMaxButtons;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& caption = buttons.slots[i].caption;
    rows += i == chosen ? "> " : "  ";
    rows += caption;
    rows += i == chosen ? " <\n" : "  \n";
  }
  rows += '\n';
  write_converted_text(*file_, rows, charset_);
}

}  // namespace zok
