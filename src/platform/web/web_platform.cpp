#include "platform/web/web_platform.hpp"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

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

// The menu of the key read that follows: page_menu_begin, then each button in order
// (its caption in UTF-8).
EM_JS(void, page_menu_begin, (int count, int highlighted),
      { Module.zokPage.menuBegin(count, highlighted); });
EM_JS(void, page_menu_button, (const char* caption, int size, int row, int first_column,
                               int last_column, int phantom), {
  Module.zokPage.menuButton(UTF8ToString(caption, size), row, first_column, last_column,
                            phantom != 0);
});

// The rows that scrolled off the top since the last key read, oldest first, as
// page_present's cells.
EM_JS(void, page_scrolled, (const uint32_t* cells, int rows), {
  Module.zokPage.scrolled(HEAPU32.slice(cells >> 2, (cells >> 2) + rows * 80));
});

// Waits until a key or tap is queued, the run is ended or timeout_ms (negative: no
// limit) has passed; with wake_on_event 0 only the time and the end count.
EM_ASYNC_JS(void, page_wait, (double timeout_ms, int wake_on_event),
            { await Module.zokPage.wait(timeout_ms, wake_on_event != 0); });

// Takes the next event: 0 none, 1 a key (event.code and event.key into the
// buffers, Shift into info[0]), 2 a tap on the screen (column and row into info[0]
// and info[1]), 3 a button of the reading view (its index into info[0]), 4 a line
// from the reading view's field (into the key buffer).
EM_JS(int, page_take_event, (char* code, int code_size, char* key, int key_size, int* info), {
  const e = Module.zokPage.takeEvent();
  if (!e) return 0;
  if (e.tap) {
    HEAP32[info >> 2] = e.col;
    HEAP32[(info >> 2) + 1] = e.row;
    return 2;
  }
  if (e.choose !== undefined) {
    HEAP32[info >> 2] = e.choose;
    return 3;
  }
  if (e.line !== undefined) {
    stringToUTF8(e.line, key, key_size);
    return 4;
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

// The most rows kept for page_scrolled between two key reads: more than the page
// announces at once.
constexpr size_t kMostScrolledRows = 200;

// A screen row as page_present's cells.
void append_cells(std::vector<uint32_t>& out, const ScreenRow& row) {
  for (const Cell& c : row) {
    out.push_back(static_cast<uint32_t>(cp866_to_unicode(c.ch)) | uint32_t{c.attr} << 16);
  }
}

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

WebPlatform::WebPlatform() { screen().set_scroll_observer(this); }

WebPlatform::~WebPlatform() {
  screen().set_scroll_observer(nullptr);
  present();
}

void WebPlatform::row_scrolled_off(const ScreenRow& row) {
  if (scrolled_.size() >= kMostScrolledRows * kScreenCols) {
    scrolled_.erase(scrolled_.begin(), scrolled_.begin() + kScreenCols);
  }
  append_cells(scrolled_, row);
}

double WebPlatform::now_ms() const { return emscripten_get_now(); }

void WebPlatform::pause(double timeout_ms, bool wake_on_event) {
  page_wait(timeout_ms, wake_on_event ? 1 : 0);
  stopped_ = page_stopped() != 0;
}

void WebPlatform::present() {
  const ScreenModel& s = screen();
  std::vector<uint32_t> cells;
  cells.reserve(kScreenCols * kScreenRows);
  for (int row = 1; row <= kScreenRows; ++row) append_cells(cells, s.row_cells(row));
  int focus_col = focus_ ? focus_->first : 0;
  int focus_row = focus_ ? focus_->second : 0;
  page_present(cells.data(), s.col(), s.row(), s.cursor_shape() == CursorShape::Underline,
               focus_col, focus_row);
}

std::string_view WebPlatform::key_help_note() const {
  return "F6 (в браузере) - с экрана к кнопкам страницы, ещё раз - обратно в игру.";
}

void WebPlatform::set_focus(int col, int row) {
  focus_ = std::make_pair(std::clamp(col, 1, kScreenCols), std::clamp(row, 1, kScreenRows));
}

void WebPlatform::show_menu(std::span<const MenuButton> buttons, size_t highlighted) {
  menu_.clear();
  for (const MenuButton& b : buttons) {
    menu_.push_back({std::string(b.caption), b});
    menu_.back().place.caption = {};  // the copy is `caption`
  }
  highlighted_ = highlighted;
}

void WebPlatform::write_error_output(std::string_view line) {
  page_report(line.data(), static_cast<int>(line.size()));
}

std::optional<uint16_t> WebPlatform::pending_key(WaitKind kind) {
  const bool menu = kind == WaitKind::Menu || kind == WaitKind::TimedMenu;
  if (menu && chooser_.pending()) {
    if (std::optional<uint16_t> k = chooser_.next_key(menu_.size(), highlighted_)) return k;
  }
  if (kind == WaitKind::Input && !typed_.empty()) {
    const uint16_t k = typed_.front();
    typed_.pop_front();
    return k;
  }
  // What a choice or a line still owed belonged to another read: it is dropped.
  chooser_.cancel();
  typed_.clear();
  return std::nullopt;
}

void WebPlatform::show_read(WaitKind kind) {
  page_menu_begin(static_cast<int>(menu_.size()), static_cast<int>(highlighted_));
  std::string caption;
  for (const ShownButton& b : menu_) {
    caption.clear();
    for (char ch : b.caption) append_utf8(caption, cp866_to_unicode(static_cast<uint8_t>(ch)));
    page_menu_button(caption.data(), static_cast<int>(caption.size()), b.place.row,
                     b.place.first_column, b.place.last_column, b.place.phantom ? 1 : 0);
  }
  if (!scrolled_.empty()) {
    page_scrolled(scrolled_.data(), static_cast<int>(scrolled_.size() / kScreenCols));
    scrolled_.clear();
  }
  present();
  page_waiting(wait_code(kind));
}

std::optional<uint16_t> WebPlatform::next_key(WaitKind kind, double timeout_ms) {
  if (std::optional<uint16_t> k = pending_key(kind)) return k;
  const bool menu = kind == WaitKind::Menu || kind == WaitKind::TimedMenu;
  show_read(kind);
  const double end = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  std::optional<uint16_t> key;
  while (!key && !closed()) {
    char code[32];
    char text[1024];
    int info[2] = {0, 0};
    const int event = page_take_event(code, sizeof code, text, sizeof text, info);
    if (event == 1) {
      key = bios_key_for_event(code, text, info[0] != 0);
    } else if (event == 2 || event == 3) {
      if (menu) {
        std::vector<MenuButton> places;
        for (const ShownButton& b : menu_) places.push_back(b.place);
        const std::optional<size_t> index =
            event == 3 ? std::optional<size_t>(static_cast<size_t>(std::max(info[0], 0)))
                       : button_at_row(places, info[1], screen().row());
        if (index) {
          chooser_.choose(*index);
          key = chooser_.next_key(menu_.size(), highlighted_);
        }
      } else if (event == 2 && kind != WaitKind::Input && kind != WaitKind::Question) {
        key = key::kEnter;  // a tap goes on (or back to the game), as any key does
      }
    } else if (event == 4) {
      if (kind == WaitKind::Input) {
        const size_t room = static_cast<size_t>(std::max(kScreenCols - screen().col(), 0));
        const std::vector<uint16_t> keys = keys_for_line(text, room);
        typed_.assign(keys.begin(), keys.end());
        key = pending_key(kind);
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
  menu_.clear();
  return key.value_or(0);
}

std::optional<uint16_t> WebPlatform::read_key_until(uint32_t deadline91, WaitKind kind) {
  uint32_t now = clock91();
  double left_ms = now >= deadline91 ? 0 : (static_cast<double>(deadline91 - now) * 1000 + 90) / 91;
  std::optional<uint16_t> key = next_key(kind, left_ms);
  focus_.reset();
  menu_.clear();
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
