#include <cmath>

#include "console/console.hpp"

namespace zok {

void Console::reset_styles() { styles_ = Styles{}; }

void Console::set_text_color(uint8_t attr) {
  if (attr == current_attr_) return;
  current_attr_ = attr;
  screen().set_attr(attr);
}

void Console::paint_cells(int first, int last, int row, uint8_t attr) {
  screen().paint(first, last, row, attr);
}

void Console::set_cursor_shape(CursorShape shape) { screen().set_cursor_shape(shape); }

void Console::apply_style_number(const Variable& variable, double number) {
  const SpecialVariables& sp = store_.specials();
  uint8_t* setting = nullptr;
  if (&variable == sp.text_color) {
    setting = &styles_.text;
  } else if (&variable == sp.button_color) {
    setting = &styles_.button;
  } else if (&variable == sp.cursor_color) {
    setting = &styles_.cursor;
  } else if (&variable == sp.fill_eol) {
    setting = &styles_.fill_eol;
  }
  if (setting == nullptr || !std::isfinite(number)) return;
  // The whole part as a 16-bit integer, wrapping outside -32768..32767 the way a
  // two's-complement register would; its low byte is the setting.
  double whole = std::fmod(std::trunc(number), 65536.0);
  if (whole < 0) whole += 65536.0;
  *setting = static_cast<uint8_t>(static_cast<uint32_t>(whole) & 0xFF);
}

}  // namespace zok
