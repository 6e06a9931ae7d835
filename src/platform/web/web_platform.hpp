#pragma once
// Play in a browser: the platform over the page that the browser build runs in. The
// page's script shows the screen model (as rows of text, or as flowing text with real
// buttons in its reading view), queues the keys, taps and choices the player gives
// and keeps the saved games; this backend draws through it, waits for keys and time
// without blocking the page (the waits suspend the program and resume it later, so
// the engine above keeps its plain blocking calls), and ends the run when the page
// asks for that.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/web/page_input.hpp"

namespace zok {

class WebPlatform : public Platform, private ScrollObserver {
 public:
  WebPlatform();
  // Shows the screen as the run leaves it.
  ~WebPlatform() override;

  uint16_t read_key(WaitKind kind) override;
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override;
  // True once the page has asked the run to end (a new quest, the stop button).
  bool closed() const override { return stopped_; }

  uint32_t ticks_since_midnight() override;
  uint32_t clock91() override;
  void delay_ms(uint32_t ms) override;
  void wait_until(uint32_t deadline91) override;
  int64_t calendar_now() override;

  void present() override;
  // The page's F6, which leads from the screen to the page's controls and back.
  std::string_view key_help_note() const override;
  void set_focus(int col, int row) override;
  // Kept for the page until the next key read: the reading view shows the buttons,
  // and a button tapped or chosen there becomes the keys that choose it.
  void show_menu(std::span<const MenuButton> buttons, size_t highlighted) override;
  // Lets the page run now and then while a quest computes for long, so that it stays
  // responsive and can end the run; false once it has.
  bool count_steps() override;

 protected:
  // A report's copy for the error output: shown on the page, beside the screen.
  void write_error_output(std::string_view line) override;

 private:
  // A menu button as show_menu gave it, its caption copied (place.caption is empty).
  struct ShownButton {
    std::string caption;
    MenuButton place;
  };

  // One key for a read of `kind` within timeout_ms (negative: no limit); nullopt when
  // the time ran out or the run was ended.
  std::optional<uint16_t> next_key(WaitKind kind, double timeout_ms);
  // A key that a choice or a typed line still owes this read, without waiting.
  std::optional<uint16_t> pending_key(WaitKind kind);
  // Tells the page what the read waits for: the menu, the rows that scrolled off since
  // the last read, then the screen.
  void show_read(WaitKind kind);
  // Waits until the page's clock reaches end_ms, leaving keys typed meanwhile queued.
  void wait_ms_until(double end_ms);
  double now_ms() const;
  // Lets the page run (see page_wait); the page can only ask for the end meanwhile.
  void pause(double timeout_ms, bool wake_on_event);
  void row_scrolled_off(const ScreenRow& row) override;

  bool stopped_ = false;
  std::optional<std::pair<int, int>> focus_;
  std::vector<ShownButton> menu_;
  size_t highlighted_ = 0;
  ButtonChooser chooser_;
  std::deque<uint16_t> typed_;  // the keys of a line from the reading view's field
  // The rows that scrolled off the top since the last key read (the page announces
  // new text), as the page's cells; at most kMostScrolledRows rows, the newest.
  std::vector<uint32_t> scrolled_;
  double last_yield_ms_ = 0;
  double clock_origin_ms_ = -1;
};

}  // namespace zok
