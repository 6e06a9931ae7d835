#include "platform/web/web_platform.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>

#include <emscripten/emscripten.h>

#include "platform/cp866.hpp"
#include "platform/interactive_platform.hpp"
#include "platform/keys.hpp"

namespace zok {

namespace {

// The page's side of the backend: Module.zokPage, which the page's script sets up
// before a run starts (player.js says what each of its calls does). Only these
// functions touch the program's memory; the page sees plain values.

// The screen: 2000 cells, each the character's code point | the attribute << 16.
EM_JS(void, page_present, (const uint32_t* cells, int cursor_col, int cursor_row,
                           int cursor_shown, int focus_col, int focus_row), {
  Module.zokPage.present(HEAPU32.subarray(cells >> 2, (cells >> 2) + 2000), cursor_col,
                         cursor_row, cursor_shown != 0, focus_col, focus_row);
});

// Waits until a key or tap is queued, the run is ended or timeout_ms (negative: no
// limit) has passed; with wake_on_event 0 only the time and the end count.
EM_ASYNC_JS(void, page_wait, (double timeout_ms, int wake_on_event),
            { await Module.zokPage.wait(timeout_ms, wake_on_event != 0); });

// Takes the next event: 0 none, 1 a key (event.code and event.key into the
// buffers, Shift into info[0]), 2 a tap (column and row into info[0] and info[1]).
EM_JS(int, page_take_event, (char* code, int code_size, char* key, int key_size, int* info), {
  const e = Module.zokPage.takeEvent();
  if (!e) return 0;
  if (e.tap) {
    HEAP32[info >> 2] = e.col;
    HEAP32[(info >> 2) + 1] = e.row;
    return 2;
  }
  stringToUTF8(e.code, code, code_size);
  stringToUTF8(e.key, key, key_size);
  HEAP32[info >> 2] = e.shift ? 1 : 0;
  return 1;
});

EM_JS(int, page_stopped, (), { return Module.zokPage.stopped() ? 1 : 0; });

// What the program waits for: 0 nothing (it runs), otherwise wait_code's number.
EM_JS(void, page_waiting, (int kind), { Module.zokPage.waiting(kind); });

// A line of the error output for the player (UTF-8, control characters escaped).
EM_JS(void, page_report, (const char* line, int size),
      { Module.zokPage.report(HEAPU8.slice(line, line + size)); });

EM_JS(double, page_ms_since_midnight, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
         d.getMilliseconds();
});

// How often (in statements) a long computation looks at the clock, and how long it
// may keep the page waiting.
constexpr uint32_t kStepsBetweenLooks = 1 << 16;
constexpr double kLongestBusyMs = 100;

// What the page is told that a key read waits for (player.js keeps the same order).
int wait_code(WaitKind kind) { return static_cast<int>(kind) + 1; }

}  // namespace

// The page is always there to play on.
bool interactive_play_possible(std::string* why) {
  (void)why;
  return true;
}

std::unique_ptr<Platform> open_interactive_platform(const InteractiveOptions& options,
                                                    std::string* error) {
  if (options.record_path) {
    *error = "--record is not available in the browser";
    return nullptr;
  }
  return std::make_unique<WebPlatform>();
}

WebPlatform::~WebPlatform() { present(); }

double WebPlatform::now_ms() const { return emscripten_get_now(); }

void WebPlatform::pause(double timeout_ms, bool wake_on_event) {
  page_wait(timeout_ms, wake_on_event ? 1 : 0);
  stopped_ = page_stopped() != 0;
}

void WebPlatform::present() {
  const ScreenModel& s = screen();
  std::array<uint32_t, kScreenCols * kScreenRows> cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    const ScreenRow& r = s.row_cells(row);
    for (int col = 0; col < kScreenCols; ++col) {
      cells[(row - 1) * kScreenCols + col] =
          static_cast<uint32_t>(cp866_to_unicode(r[col].ch)) | uint32_t{r[col].attr} << 16;
    }
  }
  int focus_col = focus_ ? focus_->first : 0;
  int focus_row = focus_ ? focus_->second : 0;
  page_present(cells.data(), s.col(), s.row(), s.cursor_shape() == CursorShape::Underline,
               focus_col, focus_row);
}

void WebPlatform::set_focus(int col, int row) {
  focus_ = std::make_pair(std::clamp(col, 1, kScreenCols), std::clamp(row, 1, kScreenRows));
}

void WebPlatform::write_error_output(std::string_view line) {
  page_report(line.data(), static_cast<int>(line.size()));
}

std::optional<uint16_t> WebPlatform::next_key(WaitKind kind, double timeout_ms) {
  const bool menu = kind == WaitKind::Menu || kind == WaitKind::TimedMenu;
  // A tap goes on choosing its button without drawing the steps between.
  if (menu && tap_.pending()) {
    if (std::optional<uint16_t> k = tap_.next_key(focus_ ? focus_->second : 0)) return k;
  }
  tap_.cancel();
  present();
  page_waiting(wait_code(kind));
  const double end = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  std::optional<uint16_t> key;
  while (!key && !closed()) {
    char code[32];
    char text[16];
    int info[2] = {0, 0};
    int event = page_take_event(code, sizeof code, text, sizeof text, info);
    if (event == 1) {
      key = bios_key_for_event(code, text, info[0] != 0);
    } else if (event == 2) {
      if (menu) {
        tap_.tap(info[1]);
        key = tap_.next_key(focus_ ? focus_->second : 0);
      } else if (kind == WaitKind::PagePrompt || kind == WaitKind::AnyKey ||
                 kind == WaitKind::Help || kind == WaitKind::ScrollBack) {
        key = key::kEnter;  // a tap goes on (or back to the game), as any key does
      }
    } else {
      double left = end < 0 ? -1 : end - now_ms();
      if (end >= 0 && left <= 0) break;
      pause(left, true);
    }
  }
  page_waiting(0);
  return key;
}

uint16_t WebPlatform::read_key(WaitKind kind) {
  std::optional<uint16_t> key = next_key(kind, -1);
  focus_.reset();
  return key.value_or(0);
}

std::optional<uint16_t> WebPlatform::read_key_until(uint32_t deadline91, WaitKind kind) {
  uint32_t now = clock91();
  double left_ms = now >= deadline91 ? 0 : (static_cast<double>(deadline91 - now) * 1000 + 90) / 91;
  std::optional<uint16_t> key = next_key(kind, left_ms);
  focus_.reset();
  return key;
}

uint32_t WebPlatform::clock91() {
  double now = now_ms();
  if (clock_origin_ms_ < 0) clock_origin_ms_ = now;
  return static_cast<uint32_t>((now - clock_origin_ms_) * 91 / 1000);
}

uint32_t WebPlatform::ticks_since_midnight() {
  // The PC timer ticks 1193180 / 65536 times a second (about 18.2065).
  return static_cast<uint32_t>(page_ms_since_midnight() * 1193180 / 65536000);
}

int64_t WebPlatform::calendar_now() { return static_cast<int64_t>(std::time(nullptr)); }

void WebPlatform::wait_ms_until(double end_ms) {
  present();
  while (!closed()) {
    double left = end_ms - now_ms();
    if (left <= 0) break;
    pause(left, false);
  }
  last_yield_ms_ = now_ms();
}

void WebPlatform::delay_ms(uint32_t ms) { wait_ms_until(now_ms() + ms); }

void WebPlatform::wait_until(uint32_t deadline91) {
  uint32_t now = clock91();
  double left_ms = now >= deadline91 ? 0 : (static_cast<double>(deadline91 - now) * 1000 + 90) / 91;
  wait_ms_until(now_ms() + left_ms);
}

// Every kStepsBetweenLooks statements: a page kept busy too long gets its turn.
bool WebPlatform::count_steps() {
  const double now = now_ms();
  if (now - last_yield_ms_ > kLongestBusyMs) {
    present();
    pause(0, false);
    last_yield_ms_ = now_ms();
  }
  step_allowance_ = kStepsBetweenLooks - 1;
  return !stopped_;
}

}  // namespace zok
