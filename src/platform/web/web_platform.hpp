#pragma once
// Play in a browser: the platform over the page that the browser build runs in. The
// page's script shows the screen model as rows of text, queues the keys and taps the
// player gives and keeps the saved games; this backend draws through it, waits for
// keys and time without blocking the page (the waits suspend the program and resume
// it later, so the engine above keeps its plain blocking calls), and ends the run
// when the page asks for that.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/web/page_input.hpp"

namespace zok {

class WebPlatform : public Platform {
 public:
  WebPlatform() = default;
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
  void set_focus(int col, int row) override;
  // Lets the page run now and then while a quest computes for long, so that it stays
  // responsive and can end the run; false once it has.
  bool count_steps() override;

 protected:
  // A report's copy for the error output: shown on the page, beside the screen.
  void write_error_output(std::string_view line) override;

 private:
  // One key for a read of `kind` within timeout_ms (negative: no limit); nullopt when
  // the time ran out or the run was ended.
  std::optional<uint16_t> next_key(WaitKind kind, double timeout_ms);
  // Waits until the page's clock reaches end_ms, leaving keys typed meanwhile queued.
  void wait_ms_until(double end_ms);
  double now_ms() const;
  // Lets the page run (see page_wait); the page can only ask for the end meanwhile.
  void pause(double timeout_ms, bool wake_on_event);

  bool stopped_ = false;
  std::optional<std::pair<int, int>> focus_;
  TapChooser tap_;
  double last_yield_ms_ = 0;
  double clock_origin_ms_ = -1;
};

}  // namespace zok
