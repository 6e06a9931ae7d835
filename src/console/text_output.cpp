#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.hpp"
#include "console/key_table.hpp"
#include "platform/cp866.hpp"

namespace zok {

namespace {

constexpr int kWrapWidth = 79;  // a wrapped line never reaches column 80
constexpr uint8_t kLineEndAttr = 7;
constexpr uint8_t kPromptAttr = 15;
constexpr int kPromptColumn = 72;
constexpr double kClearUpward = 0;
constexpr double kMoveUp = 4096;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// `##N$`: N read as a decimal integer (leading blanks, an optional sign, digits up to
// the first other character; none gives 0), taken modulo 256. `pos` stands on the
// first character after `##` and is left just past the closing `$`, or at the end of
// the text when there is none.
uint8_t read_char_code(std::string_view text, size_t& pos) {
  size_t p = pos;
  while (p < text.size() && is_blank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  uint32_t value = 0;  // only the residue modulo 256 matters, so overflow cannot hurt
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    value = (value * 10 + static_cast<uint32_t>(text[p] - '0')) & 0xFF;
  }
  if (negative) value = (256 - value) & 0xFF;
  size_t dollar = text.find('$', p);
  pos = dollar == std::string_view::npos ? text.size() : dollar + 1;
  return static_cast<uint8_t>(value);
}

}  // namespace

uint32_t Console::delay_now() const {
  const Variable* v = store_.specials().zok_delay;
  if (v == nullptr) return 0;
  const double ms = std::trunc(v->value);
  if (!(ms >= 1)) return 0;  // zero, negative and NaN make no pause
  if (ms >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(ms);
}

// Markup: a tab ends the piece and stands for five blanks; `##N$` adds the
// character N to the piece (a code of 0 hides the rest of the piece); `#/$` ends the
// piece and the line. Each piece is shown with wrapping. Once the keyboard has gone
// (the key script ran out at a page prompt, Ctrl-C) nothing more is shown: the
// program is ending.
void Console::print_text(std::string_view text) {
  if (platform_.closed()) return;
  std::string piece;
  piece.reserve(text.size());
  bool piece_hidden = false;  // a character code 0 ended the piece's visible part
  auto flush = [&] {
    show_piece(piece);
    piece.clear();
    piece_hidden = false;
  };
  size_t pos = 0;
  while (pos < text.size() && text[pos] != '\0') {
    const char c = text[pos];
    if (c == '\t') {
      if (platform_.closed()) return;
      flush();
      show_piece("     ");
      ++pos;
    } else if (c == '#' && pos + 1 < text.size() && text[pos + 1] == '#') {
      pos += 2;
      const uint8_t code = read_char_code(text, pos);
      if (code == 0) piece_hidden = true;
      if (!piece_hidden) piece.push_back(static_cast<char>(code));
    } else if (c == '#' && text.substr(pos, 3) == "#/$") {
      flush();
      end_line();
      if (platform_.closed()) return;
      pos += 3;
    } else {
      if (!piece_hidden) piece.push_back(c);
      ++pos;
    }
  }
  flush();
}

void Console::print_line(std::string_view text) {
  print_text(text);
  end_line();
}

// Formats into the 241-byte buffer of formatted output (at most 240 characters,
// longer output cut) and shows it; returns the formatter's count.
int Console::print_formatted_args(const char* format, va_list args) {
  char buffer[241];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n > 0) print_text(std::string_view(buffer, std::strlen(buffer)));
  return n;
}

int Console::print_formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = print_formatted_args(format, args);
  va_end(args);
  return n;
}

int Console::print_formatted_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = print_formatted_args(format, args);
  va_end(args);
  end_line();
  return n;
}

// Wrapping: the first line of a piece ends at column 79 at the latest, every further
// line holds at most 79 characters. A line is broken at the last blank that fits, and
// that blank is dropped; a word that does not fit is moved whole to the next line
// (after a bare line end when the piece began in mid-row). A run of more than 79
// non-blank characters, which no blank can break, is cut after 79 characters.
void Console::show_piece(std::string_view piece) {
  if (piece.empty()) return;
  const uint32_t delay = delay_now();
  ScreenModel& s = screen();
  const size_t len = piece.size();
  size_t start = 0;
  size_t cut = static_cast<size_t>(kScreenCols - s.col());
  while (cut < len) {
    if (!is_blank(piece[cut])) {
      while (cut > start && !is_blank(piece[cut])) --cut;
    }
    bool no_blank = cut == start;
    if (no_blank && s.col() == 1) {
      // Nothing was shown on this row yet, so a new row would not help.
      cut = start + kWrapWidth;
    }
    const std::string_view shown = piece.substr(start, cut - start);
    s.write(shown);
    wrapped_line_end(shown, delay);
    if (platform_.closed()) return;
    start = no_blank ? cut : cut + 1;
    cut = start + kWrapWidth;
  }
  const std::string_view rest = piece.substr(start);
  s.write(rest);
  if (logging_text() && !rest.empty()) log_->log_text(rest);
}

void Console::wrapped_line_end(std::string_view shown, uint32_t delay) {
  line_end_steps(delay);
  if (logging_text()) {
    if (!shown.empty()) log_->log_text(shown);
    log_->log_line_end();
  }
  ++line_count_;
  ++line_ends_;
  // A wrapped line counts toward the page like any other, so a long paragraph
  // stops at the page prompt instead of scrolling past unread.
  page_check();
}

void Console::end_line() {
  line_end_steps(delay_now());
  if (logging_text()) log_->log_line_end();
  ++line_count_;
  ++line_ends_;
  page_check();
}

void Console::line_end_steps(uint32_t delay) {
  ScreenModel& s = screen();
  if (styles_.fill_eol != 0) s.clear_to_eol();
  // The line end itself is always light grey on black, so a row that scrolls in is
  // black whatever the text colour.
  s.set_attr(kLineEndAttr);
  s.write("\r\n");
  s.set_attr(current_attr_);
  if (delay != 0) platform_.delay_ms(delay);
}

uint32_t Console::page_lines() const {
  return platform_.shown_rows() >= kScreenRows ? kPageLines : kPageLines - 1;
}

// After a page of unread lines the player is asked to go on. Lines up to seen_mark_
// count as read; after the prompt line_count_ starts again from 0, so with a mark of
// 10 every page holds 34 line ends. A page holds page_lines(), so that on a terminal
// of 24 rows its first line is still shown at the prompt; the prompt then stands on
// the cursor's row when that is row 24 (a screen cleared just before the page), where
// the 24 rows shown begin with row 1.
void Console::page_check() {
  // Beyond the page only when the terminal has just become shorter.
  if (line_count_ < seen_mark_ || line_count_ - seen_mark_ < page_lines()) return;
  static const std::string prompt = utf8_to_cp866("[дальше]");
  ScreenModel& s = screen();
  const int row = page_lines() == kPageLines ? kScreenRows : std::max(s.row(), kScreenRows - 1);
  s.move_to(kPromptColumn, row);
  s.set_attr(kPromptAttr);
  s.write(prompt);
  wait_page_prompt();
  s.write("\r");
  s.clear_to_eol();
  s.set_attr(current_attr_);
  paged_ = true;
  line_count_ = 0;
}

void Console::wait_page_prompt() {
  for (;;) {
    uint16_t k = 0;
    // Any key goes on, also none when the keyboard is gone.
    if (read_key_in(WaitKind::PagePrompt, false, 0, k) == MenuRead::Closed) return;
    const KeyAction action = key_action(k, KeyPlace::PagePrompt);
    if (action != KeyAction::KeyHelp && action != KeyAction::ScrollBack) return;
    if (show_view(action, false, 0) == MenuRead::Closed) return;
  }
}

// `cls`: clrscr 0 erases the rows written since the last menu (or the whole page
// after a page prompt) from the bottom up, 4096 only moves the cursor up to them, any
// other value clears the screen. Neither mode goes above row 1. What the rows erased
// showed stays in the history of earlier rows.
void Console::clear_text() {
  if (paged_) {
    line_count_ = kPageLines;
    paged_ = false;
  }
  const Variable* mode_var = store_.specials().clrscr;
  const double mode = mode_var == nullptr ? kClearUpward : mode_var->value;
  ScreenModel& s = screen();
  const int y = s.row();
  const int up = static_cast<int>(std::min<uint32_t>(line_count_, static_cast<uint32_t>(y - 1)));
  if (mode == kClearUpward) {
    s.clear_rows(y - up, y);
    s.move_to(1, y - up);
  } else if (mode == kMoveUp) {
    s.move_to(1, y - up);
  } else {
    s.clear_screen();
  }
  line_count_ = 0;
  clear_buttons();
}

}  // namespace zok
