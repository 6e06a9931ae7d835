#include "platform/terminal_platform.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>

#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#else
#include <curses.h>
#include <term.h>
#endif

#include "platform/cp866.hpp"
#include "platform/interactive_platform.hpp"
#include "platform/key_codes.hpp"
#include "platform/stop_signal.hpp"
#include "platform/terminal_input.hpp"

namespace zok {

namespace {

// Whether two descriptors are the same terminal.
bool same_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

// The longest a wait goes without looking at the signal flag.
constexpr int kPollMs = 100;
// How long the characters of an escape sequence may lag behind its Esc.
constexpr int kEscapeWaitMs = 25;
// The BIOS keyboard buffer holds 15 keys; more typed ahead are lost, as there.
constexpr size_t kTypeAheadKeys = 15;
// Reads that fail at once this many times in a row mean the terminal has gone.
constexpr int kGoneAfterEarlyErrors = 1000;

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// The terminal is driven in UTF-8 whatever the environment says, so that a missing or
// non-UTF-8 locale does not turn Russian text into question marks. Only the character
// type category changes: numbers and messages keep the program's "C" conventions.
void use_utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  if (locale_is_utf8()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) && locale_is_utf8()) return;
  }
}

SCREEN* as_screen(void* p) { return static_cast<SCREEN*>(p); }

}  // namespace

bool TerminalPlatform::interrupted() { return stop_signal() != 0; }

// Natively, interactive play is terminal play.
bool interactive_play_possible(std::string* why) { return TerminalPlatform::usable(why); }

std::unique_ptr<Platform> open_interactive_platform(const InteractiveOptions& options,
                                                    std::string* error) {
  TerminalOptions terminal_options;
  terminal_options.record_path = options.record_path;
  terminal_options.seed = options.seed;
  return TerminalPlatform::open(terminal_options, error);
}

bool TerminalPlatform::usable(std::string* why) {
  auto refuse = [why](std::string message) {
    if (why) *why = std::move(message) + "; --keys=FILE plays without one";
    return false;
  };
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return refuse("terminal play needs a terminal on standard input and output");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return refuse("terminal play needs TERM to name a terminal that can move the cursor (TERM is not set)");
  }
  // Asked on its own, since curses keeps memory it never frees when it starts on a
  // terminal type that it does not know.
  int setup_error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK) {
    return refuse(std::string("terminal play needs TERM to name a terminal that can move the cursor (TERM=\"") +
                  term + "\" is not known here)");
  }
  const char* move = tigetstr("cup");
  const bool moves = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != '\0';
  del_curterm(cur_term);
  if (!moves) {
    return refuse(std::string("terminal play needs a terminal that can move the cursor, and TERM=\"") +
                  term + "\" cannot");
  }
  return true;
}

std::unique_ptr<TerminalPlatform> TerminalPlatform::open(const TerminalOptions& options,
                                                         std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return std::unique_ptr<TerminalPlatform>();
  };
  use_utf8_locale();
  std::string why;
  if (!usable(&why)) return fail(why);

  std::unique_ptr<TerminalPlatform> p(new TerminalPlatform());
  if (options.record_path) {
    int fd = ::open(options.record_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(*options.record_path + ": " + std::strerror(errno));
    p->record_fd_ = fd;
    p->record_path_ = *options.record_path;
    p->record_item("# seed " + std::to_string(options.seed));
  }

  // Our handlers go in before curses starts, so that curses does not put its own
  // (which end the process) in their place. A signal that was ignored stays ignored.
  p->signals_ = std::make_unique<StopSignalCatcher>(false);

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) return fail("cannot use the terminal");
  p->screen_ = screen;
  p->terminal_open_ = true;
  set_term(screen);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeWaitMs);
  // Ctrl-S and Ctrl-Q are keys, not flow control, while the program runs.
  struct termios tio {};
  if (tcgetattr(STDIN_FILENO, &tio) == 0) {
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(STDIN_FILENO, TCSANOW, &tio);
    def_prog_mode();
  }
  const char* rmcup = tigetstr("rmcup");
  p->alternate_screen_ = rmcup && rmcup != reinterpret_cast<char*>(-1) && *rmcup;

  p->can_blink_ = (termattrs() & A_BLINK) != 0;

  const char* no_color = std::getenv("NO_COLOR");
  bool want_color = !(no_color && *no_color);
  bool can_color = has_colors();
  if (want_color && can_color) start_color();
  p->depth_ = choose_color_depth(!want_color, can_color, COLORS, COLOR_PAIRS);
  if (p->depth_ != ColorDepth::Mono) {
    PairColors base = pair_colors(0, p->depth_);
    assume_default_colors(base.fg, base.bg);
    for (int pair = 1; pair < color_pair_count(p->depth_); ++pair) {
      PairColors c = pair_colors(pair, p->depth_);
      init_pair(static_cast<short>(pair), c.fg, c.bg);
    }
  }

  // A glyph that the terminal would not show in exactly one column would shift the
  // rest of its row.
  for (int b = 0; b < 256; ++b) {
    wchar_t w = static_cast<wchar_t>(cp866_to_unicode(static_cast<uint8_t>(b)));
    p->glyphs_[b] = wcwidth(w) == 1 ? w : L'?';
  }

  p->invalidate();
  p->check_size();
  clear();
  return p;
}

TerminalPlatform::~TerminalPlatform() { close(); }

void TerminalPlatform::close() {
  const bool shown_on_terminal = terminal_open_;
  if (terminal_open_) {
    terminal_open_ = false;
    endwin();
    // What the program showed last stays readable as plain text. With a second screen
    // buffer the terminal's own screen is back and the text follows what it held;
    // without one curses has already blanked the last row of the drawing, which is
    // cleared and written again as text.
    if (!alternate_screen_) {
      const char* clear_string = tigetstr("clear");
      if (clear_string && clear_string != reinterpret_cast<char*>(-1)) putp(clear_string);
    }
    std::fflush(stdout);
    std::string text = screen_text(screen());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    delscreen(as_screen(screen_));
    screen_ = nullptr;
  }
  signals_.reset();
  if (record_fd_ >= 0) {
    ::close(record_fd_);
    record_fd_ = -1;
  }
  // The screen's text has just gone to the terminal: a report it shows would be there
  // twice if the error output is that terminal too.
  if (shown_on_terminal && same_terminal(STDOUT_FILENO, STDERR_FILENO)) {
    reports_ = reports_not_shown(screen(), reports_);
  }
  for (const std::string& line : reports_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  reports_.clear();
  std::fflush(stderr);
}

bool TerminalPlatform::closed() const {
  return stop_signal() != 0 || input_gone_ || !terminal_open_;
}

// A quest that runs without reading keys still ends soon after Ctrl-C.
bool TerminalPlatform::count_steps() {
  if (closed()) return false;
  step_allowance_ = 1023;
  return true;
}

void TerminalPlatform::write_error_output(std::string_view line) {
  if (terminal_open_) {
    reports_.emplace_back(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void TerminalPlatform::set_focus(int col, int row) {
  focus_ = std::make_pair(std::clamp(col, 1, kScreenCols), std::clamp(row, 1, kScreenRows));
}

// --- Drawing -------------------------------------------------------------------

void TerminalPlatform::invalidate() {
  for (auto& row : drawn_) row.fill(kNotDrawn);
  dirty_ = true;
  notice_drawn_ = false;
}

void TerminalPlatform::check_size() {
  int rows = getmaxy(stdscr);
  int cols = getmaxx(stdscr);
  too_small_ = rows < kMinTermRows || cols < kMinTermCols;
  shown_rows_ = std::clamp(rows, kMinTermRows, kScreenRows);
}

void TerminalPlatform::draw_notice() {
  erase();
  attrset(A_NORMAL);
  std::string text = size_notice(getmaxx(stdscr), getmaxy(stdscr));
  mvaddstr(0, 0, text.c_str());
  curs_set(0);
  cursor_visibility_ = 0;
  refresh();
  notice_drawn_ = true;
}

void TerminalPlatform::present() {
  if (!terminal_open_) return;
  if (too_small_) {
    if (!notice_drawn_) draw_notice();
    return;
  }
  const ScreenModel& s = screen();
  int cursor_col = focus_ ? focus_->first : s.col();
  int cursor_row = focus_ ? focus_->second : s.row();
  int term_rows = std::min(getmaxy(stdscr), kScreenRows);
  int first = first_shown_row(term_rows, cursor_row);
  int visibility = s.cursor_shape() == CursorShape::Underline ? 1 : 0;
  if (!dirty_ && s.version() == drawn_version_ && first == drawn_first_row_ &&
      cursor_col == drawn_cursor_col_ && cursor_row == drawn_cursor_row_ &&
      visibility == cursor_visibility_) {
    return;
  }

  uint8_t base = depth_ == ColorDepth::Mono ? dominant_background(s) : 0;
  if (base != drawn_base_background_) {
    for (auto& row : drawn_) row.fill(kNotDrawn);
    drawn_base_background_ = base;
  }
  for (int y = 0; y < term_rows; ++y) {
    const ScreenRow& cells = s.row_cells(first + y);
    for (int x = 0; x < kScreenCols; ++x) {
      const Cell& c = cells[x];
      uint32_t key = c.ch | (uint32_t{c.attr} << 8);
      if (drawn_[y][x] == key) continue;
      CellLook look = look_for(c.attr, depth_, base, can_blink_);
      attr_t attrs = (look.bold ? A_BOLD : A_NORMAL) | (look.reverse ? A_REVERSE : A_NORMAL) |
                     (look.blink ? A_BLINK : A_NORMAL) | (look.underline ? A_UNDERLINE : A_NORMAL);
      wchar_t text[2] = {glyphs_[c.ch], L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attrs, look.pair, nullptr);
      // The terminal's last cell reports an error (the cursor cannot move on) but is
      // written all the same.
      mvwadd_wch(stdscr, y, x, &cc);
      drawn_[y][x] = key;
    }
  }
  if (visibility != cursor_visibility_) {
    curs_set(visibility);
    cursor_visibility_ = visibility;
  }
  wmove(stdscr, cursor_row - first, cursor_col - 1);
  wrefresh(stdscr);

  dirty_ = false;
  drawn_version_ = s.version();
  drawn_first_row_ = first;
  drawn_cursor_col_ = cursor_col;
  drawn_cursor_row_ = cursor_row;
}

// --- Keys ----------------------------------------------------------------------

bool TerminalPlatform::read_event(int timeout_ms, bool* is_code, char32_t* value) {
  if (!unread_.empty()) {
    *is_code = false;
    *value = unread_.front();
    unread_.pop_front();
    return true;
  }
  if (!terminal_open_) return false;
  wtimeout(stdscr, timeout_ms);
  int64_t start = now_ms();
  wint_t ch = 0;
  int r = wget_wch(stdscr, &ch);
  if (r == ERR) {
    // A terminal that has gone answers at once, every time.
    if (timeout_ms >= 10 && now_ms() - start < 2) {
      if (++early_errors_ >= kGoneAfterEarlyErrors) input_gone_ = true;
    } else {
      early_errors_ = 0;
    }
    return false;
  }
  early_errors_ = 0;
  *is_code = r == KEY_CODE_YES;
  *value = static_cast<char32_t>(ch);
  return true;
}

std::optional<uint16_t> TerminalPlatform::read_escape() {
  std::u32string after;
  for (;;) {
    EscapeResult r = decode_escape(after, true);
    bool is_code = false;
    char32_t value = 0;
    bool got = false;
    if (r.status == EscapeResult::NeedMore) {
      got = read_event(kEscapeWaitMs, &is_code, &value);
      if (got && !is_code) {
        after.push_back(value);
        continue;
      }
      r = decode_escape(after, false);
    }
    // The characters after the ones that belong to the Esc are keys of their own,
    // and so is a key that curses decoded itself.
    for (size_t i = after.size(); i > r.consumed; --i) unread_.push_front(after[i - 1]);
    if (got && is_code) ungetch(static_cast<int>(value));
    return r.key;
  }
}

std::optional<uint16_t> TerminalPlatform::poll_key(int timeout_ms) {
  bool is_code = false;
  char32_t value = 0;
  if (!read_event(timeout_ms, &is_code, &value)) return std::nullopt;
  if (is_code) {
    if (value == KEY_RESIZE) {
      check_size();
      clear();
      invalidate();
      present();
      return std::nullopt;
    }
    std::optional<uint16_t> key = bios_key_for_curses(static_cast<int>(value));
    if (!key) {
      if (const char* name = keyname(static_cast<int>(value))) key = bios_key_for_key_name(name);
    }
    return key;
  }
  if (value == 0x1B) return read_escape();
  return bios_key_for_char(value);
}

void TerminalPlatform::keep_typed_ahead(uint16_t key) {
  if (typed_ahead_.size() < kTypeAheadKeys) typed_ahead_.push_back(key);
}

uint16_t TerminalPlatform::read_key(WaitKind kind) {
  (void)kind;
  uint16_t key = 0;
  while (!closed()) {
    if (!typed_ahead_.empty()) {
      key = typed_ahead_.front();
      typed_ahead_.pop_front();
      break;
    }
    present();
    std::optional<uint16_t> k = poll_key(kPollMs);
    // While the notice hides the screen, keys would be given blindly: they are dropped.
    if (k && !too_small_) {
      key = *k;
      break;
    }
  }
  focus_.reset();
  if (key != 0) record_item(script_item_for(key));
  return key;
}

std::optional<uint16_t> TerminalPlatform::read_key_until(uint32_t deadline91, WaitKind kind) {
  (void)kind;
  std::optional<uint16_t> key;
  bool ran_out = false;
  while (!closed()) {
    if (!typed_ahead_.empty()) {
      key = typed_ahead_.front();
      typed_ahead_.pop_front();
      break;
    }
    uint32_t now = clock91();
    if (now >= deadline91) {
      ran_out = true;
      break;
    }
    present();
    int64_t left_ms = (int64_t{deadline91 - now} * 1000 + 90) / 91;
    std::optional<uint16_t> k = poll_key(static_cast<int>(std::clamp<int64_t>(left_ms, 1, kPollMs)));
    if (k && !too_small_) {
      key = k;
      break;
    }
  }
  focus_.reset();
  if (key) {
    record_item(script_item_for(*key));
  } else if (ran_out) {
    record_item("wait");
  }
  return key;
}

// --- Time ----------------------------------------------------------------------

int64_t TerminalPlatform::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t TerminalPlatform::clock91() {
  int64_t now = now_ms();
  if (clock_origin_ms_ < 0) clock_origin_ms_ = now;
  return static_cast<uint32_t>((now - clock_origin_ms_) * 91 / 1000);
}

uint32_t TerminalPlatform::ticks_since_midnight() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t seconds = ts.tv_sec;
  struct tm local {};
  localtime_r(&seconds, &local);
  int64_t ms = ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
               ts.tv_nsec / 1000000;
  // The PC timer ticks 1193180 / 65536 times a second (about 18.2065).
  return static_cast<uint32_t>(ms * 1193180 / 65536000);
}

int64_t TerminalPlatform::calendar_now() { return static_cast<int64_t>(std::time(nullptr)); }

void TerminalPlatform::wait_ms_until(int64_t end_ms) {
  present();
  while (!closed()) {
    int64_t left = end_ms - now_ms();
    if (left <= 0) break;
    // Keys typed meanwhile are kept for the next key read; resizes redraw at once.
    std::optional<uint16_t> k = poll_key(static_cast<int>(std::min<int64_t>(left, kPollMs)));
    if (k && !too_small_) keep_typed_ahead(*k);
    present();
  }
}

void TerminalPlatform::delay_ms(uint32_t ms) { wait_ms_until(now_ms() + ms); }

void TerminalPlatform::wait_until(uint32_t deadline91) {
  uint32_t now = clock91();
  int64_t left_ms = now >= deadline91 ? 0 : (int64_t{deadline91 - now} * 1000 + 90) / 91;
  wait_ms_until(now_ms() + left_ms);
}

// --- Record --------------------------------------------------------------------

void TerminalPlatform::record_item(const std::string& item) {
  if (record_fd_ < 0) return;
  std::string line = item + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(record_fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      report(record_path_ + ": " + std::strerror(errno));
      ::close(record_fd_);
      record_fd_ = -1;
      return;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace zok
