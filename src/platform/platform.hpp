#pragma once
// The services the player needs from the machine, as narrow interfaces: the text
// console (an 80x25 ScreenModel that the backend shows), the keyboard with BIOS key
// codes, the clocks, error output, files and environment variables. Two backends
// implement them: the terminal (ncurses) and scripted play (key script, virtual
// clock, transcript). Everything above this layer is the same in both.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.hpp"

namespace zok {

// What a key read waits for; scripted play names it in its snapshots.
enum class WaitKind { Menu, TimedMenu, PagePrompt, AnyKey, Input, Question, Trace };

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

  // Where the player's attention is while a menu waits (the first cell of the
  // highlighted button): the terminal puts its hidden cursor there so that screen
  // readers follow the choice. Cleared by the next key read.
  virtual void set_focus(int col, int row) {
    (void)col;
    (void)row;
  }

  // A line for the error output (without its line end). The terminal backend keeps
  // it until the terminal has been restored, so that nothing reported is lost.
  virtual void report(std::string_view line) = 0;

  // Counts statements run since the last key read; scripted play stops a quest that
  // exceeds its step limit (closed() becomes true). Returns false once stopped.
  virtual bool count_step() { return true; }

 private:
  ScreenModel screen_;
};

// The classic 24-character time stamp of a calendar time in local time:
// "Sun Dec 13 14:05:09 2026".
std::string time_stamp(int64_t seconds);

// Files. Paths are byte strings as the quest names them, after the platform's own
// adaptation (see RealFileSystem).
enum class FileStatus { Ok, NotFound, Exists, IsDirectory, Failed };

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

enum class CreateMode { Truncate, Exclusive };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole file as raw bytes; nullopt and a result on failure (a directory is a
  // failure too).
  virtual std::optional<std::string> read_file(const std::string& path, FileResult* result) = 0;
  // Creates (or truncates) a file for writing; nullptr and a result on failure. With
  // Exclusive an existing file fails with status Exists.
  virtual std::unique_ptr<OutputFile> create(const std::string& path, CreateMode mode,
                                             FileResult* result) = 0;
  // Replaces `to` by `from` in one step.
  virtual bool rename(const std::string& from, const std::string& to, FileResult* result) = 0;
  virtual bool remove(const std::string& path) = 0;
  // Names in a directory ("" is the current one); empty when it cannot be read.
  virtual std::vector<std::string> list_dir(const std::string& dir) = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) const = 0;
};

// The machine's own files and environment.
std::unique_ptr<FileSystem> make_real_file_system();
std::unique_ptr<Environment> make_real_environment();

}  // namespace zok
