#pragma once
// Terminal play: the platform on a real terminal through curses. It draws the screen
// model (only what changed), turns the terminal's keys into BIOS codes, keeps the real
// clocks, records the keys given for replay, and restores the terminal on every way
// out, leaving the last screen and every reported line readable afterwards.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/stop_signal.hpp"
#include "platform/terminal_render.hpp"

namespace zok {

struct TerminalOptions {
  // --record=FILE: every key the player gives is written there as a key script line.
  std::optional<std::string> record_path;
  // The random seed in use, named in the record's first line.
  uint32_t seed = 0;
};

class TerminalPlatform : public Platform {
 public:
  // Whether terminal play can run here: standard input and output are a terminal
  // that TERM names and that can move the cursor (not "dumb", not an unset TERM).
  // false with a one-line reason in *why otherwise.
  static bool usable(std::string* why);

  // Takes over the terminal on standard input and output. nullptr with a one-line
  // reason in *error when the terminal is not usable, cannot be started, or the record
  // file cannot be created ("FILE: message"). Only one may be open at a time.
  static std::unique_ptr<TerminalPlatform> open(const TerminalOptions& options,
                                                std::string* error);

  // Restores the terminal as close() does.
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Gives the terminal back: leaves curses mode, writes the last screen as text on
  // standard output (when the terminal's own screen was hidden by a second screen
  // buffer), then the reported lines on standard error, and closes the record. After
  // it, key reads return 0 and lines reported go to standard error at once. Safe to
  // call more than once.
  void close();

  // True once Ctrl-C, SIGTERM or SIGHUP has arrived while a terminal was open.
  static bool interrupted();

  uint16_t read_key(WaitKind kind) override;
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override;
  bool closed() const override;

  uint32_t ticks_since_midnight() override;
  uint32_t clock91() override;
  void delay_ms(uint32_t ms) override;
  void wait_until(uint32_t deadline91) override;
  int64_t calendar_now() override;

  void present() override;
  int shown_rows() const override { return shown_rows_; }
  void set_focus(int col, int row) override;

 protected:
  void write_error_output(std::string_view line) override;

 public:
  // False once a signal has asked the program to end.
  bool count_steps() override;

 private:
  TerminalPlatform() = default;

  // One key from the terminal within timeout_ms, resizes handled on the way; nullopt
  // when none came (or it was ignored).
  std::optional<uint16_t> poll_key(int timeout_ms);
  // One raw event: a character (is_code false) or a curses key code; false on timeout.
  bool read_event(int timeout_ms, bool* is_code, char32_t* value);
  std::optional<uint16_t> read_escape();
  // Keys typed while the program was not reading keys wait here, as in the BIOS buffer.
  void keep_typed_ahead(uint16_t key);
  // Waits until the steady clock reaches `end_ms`, keeping the screen and keys alive.
  void wait_ms_until(int64_t end_ms);
  int64_t now_ms() const;

  void check_size();
  void draw_notice();
  void invalidate();
  void record_item(const std::string& item);

  bool terminal_open_ = false;
  bool input_gone_ = false;
  int early_errors_ = 0;  // reads that failed before their timeout, one after another
  bool alternate_screen_ = false;
  bool too_small_ = false;
  int shown_rows_ = kScreenRows;  // the terminal's rows, at most the screen's
  bool can_blink_ = false;        // the terminal shows blinking text
  bool notice_drawn_ = false;
  ColorDepth depth_ = ColorDepth::Mono;
  std::array<wchar_t, 256> glyphs_{};

  // What the terminal shows: cell keys (character | attribute << 8) per terminal row
  // of the screen, kNotDrawn where unknown.
  static constexpr uint32_t kNotDrawn = 0xFFFFFFFF;
  std::array<std::array<uint32_t, kScreenCols>, kScreenRows> drawn_{};
  uint8_t drawn_base_background_ = 0;
  uint64_t drawn_version_ = 0;
  int drawn_first_row_ = 0;
  int drawn_cursor_col_ = 0;
  int drawn_cursor_row_ = 0;
  int cursor_visibility_ = -1;
  bool dirty_ = true;

  std::optional<std::pair<int, int>> focus_;
  std::deque<uint16_t> typed_ahead_;
  std::deque<char32_t> unread_;  // characters read after an Esc that are keys of their own

  int64_t clock_origin_ms_ = -1;
  int record_fd_ = -1;
  std::string record_path_;
  std::vector<std::string> reports_;

  std::unique_ptr<StopSignalCatcher> signals_;
  void* screen_ = nullptr;  // the curses SCREEN
};

}  // namespace zok
