#pragma once
// The services the player needs from the machine, as narrow interfaces: the text
// console (an 80x25 ScreenModel that the backend shows), the keyboard with BIOS key
// codes, the clocks, error output, files and environment variables. Three backends
// implement them: the terminal (ncurses), scripted play (key script, virtual clock,
// transcript) and the web page (platform/web). Everything above this layer is the same
// in all three.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.hpp"

namespace zok {

// What a key read waits for; scripted play names it in its snapshots. Help and
// ScrollBack are the key help and the earlier rows shown over the screen.
enum class WaitKind {
  Menu, TimedMenu, PagePrompt, AnyKey, Input, Question, Trace, Help, ScrollBack
};

// A button of a menu as the screen shows it (Platform::show_menu).
struct MenuButton {
  std::string_view caption;  // CP866, as drawn between its two blanks
  int row = 0;               // the row of its caption's start; 0 when that scrolled off
  int first_column = 0;      // the blank before the caption
  int last_column = 0;       // the blank after it (at most column 80)
  bool phantom = false;      // its label does not exist: it cannot be chosen
};

// Console, keyboard and clocks.
class Platform {
 public:
  virtual ~Platform() = default;

  ScreenModel& screen() { return screen_; }
  const ScreenModel& screen() const { return screen_; }

  // Waits for one key and returns its BIOS code. When the keyboard has gone (the key
  // script ran out, the terminal closed, Ctrl-C or a termination signal) it returns
  // 0 at once and closed() is true from then on: the program then ends as soon as it
  // can, closing an open game log on the way.
  virtual uint16_t read_key(WaitKind kind) = 0;
  // As read_key, but gives up when clock91() reaches the deadline (nullopt). The
  // deadline is absolute.
  virtual std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) = 0;
  virtual bool closed() const = 0;

  // BIOS tick count since midnight (about 18.2 a second).
  virtual uint32_t ticks_since_midnight() = 0;
  // The clock of 91 units a second, from the program's first reading.
  virtual uint32_t clock91() = 0;
  // Waits a number of milliseconds (scripted play: moves the virtual clock).
  virtual void delay_ms(uint32_t ms) = 0;
  // Waits without reading keys until clock91() reaches the deadline.
  virtual void wait_until(uint32_t deadline91) = 0;
  // Calendar time in whole seconds since the epoch (always the real one).
  virtual int64_t calendar_now() = 0;

  // Makes what the screen model holds visible (the terminal redraws what changed).
  virtual void present() = 0;

  // How many rows of the screen the player sees at once: all 25, or 24 on a terminal
  // of 24 rows (the rows around the cursor).
  virtual int shown_rows() const { return kScreenRows; }

  // Where the player's attention is while a menu waits (the first cell of the
  // highlighted button): the terminal puts its hidden cursor there so that screen
  // readers follow the choice. Cleared by the next key read.
  virtual void set_focus(int col, int row) {
    (void)col;
    (void)row;
  }

  // A line for the key help about a key of the backend's own (UTF-8), empty for none:
  // the page's key that leads from the screen to its other controls.
  virtual std::string_view key_help_note() const { return {}; }

  // The menu that waits for the next key read, before each of its reads: its buttons
  // in order and the highlighted one (an index; buttons.size() for none). A backend
  // that offers the buttons in a way of its own (the page's reading view) uses it and
  // answers with the keys a player would press; it is cleared by the next key read.
  virtual void show_menu(std::span<const MenuButton> buttons, size_t highlighted) {
    (void)buttons;
    (void)highlighted;
  }

  // A file error report: one line "NAME: message" in UTF-8, without its line end. It
  // is shown on the screen at once, as a DOS console shows its error output: in the
  // error colour (kReportAttr) on a line of its own, the rows around it as they were.
  // It also goes to the error output (the terminal backend writes it there once the
  // terminal has been restored, so that nothing reported is lost). Control characters
  // in it are shown as \xHH.
  void report(std::string_view line);

  // Counts a statement run since the last key read; scripted play stops a quest that
  // exceeds its step limit (closed() becomes true). Returns false once the program
  // must end: whenever closed() is true. A backend looks (count_steps) only when the
  // allowance it gave the last time is used up: this sits on every statement.
  bool count_step() {
    if (step_allowance_ != 0) {
      --step_allowance_;
      return true;
    }
    return count_steps();
  }

 protected:
  // The error output's copy of a report (control characters already escaped).
  virtual void write_error_output(std::string_view line) = 0;

 protected:
  // The statement that used up the allowance: the backend looks whether the program
  // may go on, and may give a new allowance of statements that run without asking
  // (a backend that gives one sets it back to 0 at every key read). Returns what
  // count_step returns.
  virtual bool count_steps() { return !closed(); }
  uint32_t step_allowance_ = 0;

 private:
  ScreenModel screen_;
};

// The error colour of reports on the screen: light cyan on black.
inline constexpr uint8_t kReportAttr = 11;

// The text with every control character (U+0000 to U+001F, U+007F, U+0080 to U+009F)
// and every byte that is not UTF-8 written as \xHH, byte by byte, so that a name from a
// quest or a key script cannot move the cursor or change the terminal when it is
// shown.
std::string escape_controls(std::string_view text);

// The classic 24-character time stamp of a calendar time in local time:
// "Sun Dec 13 14:05:09 2026".
std::string time_stamp(int64_t seconds);

// Files. Paths are byte strings as the quest names them, after the platform's own
// adaptation (see RealFileSystem).
enum class FileStatus { Ok, NotFound, Exists, IsDirectory, NotRegular, TooLarge, Failed };

// The message of a read refused because the path names no regular file.
inline constexpr std::string_view kNotRegularMessage = "not a regular file";

struct FileResult {
  FileStatus status = FileStatus::Ok;
  std::string message;  // the system's message for a failure
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Raw bytes, no line-end translation.
  virtual bool write(std::string_view bytes) = 0;
  // Text mode: every LF is written as CR LF.
  bool write_text(std::string_view bytes);
  // Flushes to stable storage and closes; false when anything failed.
  virtual bool close() = 0;
};

// How replace_file makes the new content last.
enum class ReplaceMode {
  // Flushed to stable storage before the rename, and the rename after it: what the
  // player must not lose (saved games, packed quests).
  Durable,
  // Not flushed: files that a crash may cost, written often (pictures of the screen).
  Quick,
};

// The most read of a file that reports a size of 0 (see FileSystem::read_file): as
// much as includes may add to a quest.
inline constexpr size_t kMaxUnsizedRead = size_t{256} << 20;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole file as raw bytes, read only when it is a regular file: a directory, a
  // FIFO, a device or a socket fails with NotRegular (kNotRegularMessage) without
  // being read or waited for. A file longer than max_size fails with TooLarge ("File
  // too large"), and no more of it is read than the limit allows, whatever size the
  // file reports; one that reports a size of 0 and yet holds bytes (those of /proc and
  // /sys, which may hold any amount) is read to at most kMaxUnsizedRead. nullopt and
  // a result on failure.
  virtual std::optional<std::string> read_file(const std::string& path, FileResult* result,
                                               size_t max_size) = 0;
  // Creates a new file for writing; nullptr and a result on failure. Something that
  // exists at path (a link too, which is never followed) fails with status Exists.
  // A file that replaces another goes through replace_file.
  virtual std::unique_ptr<OutputFile> create(const std::string& path, FileResult* result) = 0;
  // Makes bytes the whole content of path in one step: they are written to a new
  // temporary file of this program's own in the same folder, flushed to stable storage
  // (Durable) and renamed over path, so that path always holds either its old content or the
  // whole new one (a link at path is replaced, never followed). A directory at path
  // fails with IsDirectory; a FIFO, device or socket there (or what a link there leads
  // to) with NotRegular, and is left alone. On every failure, and when Ctrl-C, SIGTERM
  // or SIGHUP arrives meanwhile, the temporary file is removed; the message is the
  // system's reason.
  virtual bool replace_file(const std::string& path, std::string_view bytes, FileResult* result,
                            ReplaceMode mode) = 0;
  // The same, durable.
  bool replace_file(const std::string& path, std::string_view bytes, FileResult* result) {
    return replace_file(path, bytes, result, ReplaceMode::Durable);
  }
  // Whether both paths name one existing file.
  virtual bool same_file(const std::string& a, const std::string& b) = 0;
  // Names in a directory ("" is the current one); empty when it cannot be read.
  virtual std::vector<std::string> list_dir(const std::string& dir) = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) const = 0;
};

// The machine's own files and environment. The files are those of the POSIX calls
// natively (real_files.cpp); the browser build has its own (platform/web).
std::unique_ptr<FileSystem> make_real_file_system();
std::unique_ptr<Environment> make_real_environment();

// Files through the POSIX calls: the machine's natively, the page's in-memory files
// in the browser build.
std::unique_ptr<FileSystem> make_posix_file_system();

}  // namespace zok
