#include "platform/terminal_render.hpp"

#include <array>

#include "platform/cp866.hpp"

namespace zok {

namespace {

// The PC's colours in the order of the ANSI colour numbers that curses uses: PC blue
// (1) is ANSI colour 4, PC red (4) is ANSI 1, and so on; the bright PC colours 8-15
// are the ANSI ones plus 8.
constexpr std::array<short, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's 16 colours (black, blue, green, cyan, red, magenta, brown, light grey, dark
// grey, then the bright ones) as the nearest entries of the 256-colour palette: the
// 6x6x6 cube (16 + 36r + 6g + b) and the grey ramp (232-255).
constexpr std::array<short, 16> kPalette256OfPc = {16,  19, 34, 37, 124, 127, 130, 248,
                                                   240, 63, 83, 87, 203, 207, 227, 231};

// Colours per pair row (foregrounds) and pairs in all, for the depths that use pairs.
int foregrounds(ColorDepth depth) { return depth == ColorDepth::Eight ? 8 : 16; }

}  // namespace

ColorDepth choose_color_depth(bool no_color, bool has_colors, int colors, int pairs) {
  if (no_color || !has_colors) return ColorDepth::Mono;
  if (colors >= 256 && pairs >= 128) return ColorDepth::Palette256;
  if (colors >= 16 && pairs >= 128) return ColorDepth::Sixteen;
  if (colors >= 8 && pairs >= 64) return ColorDepth::Eight;
  return ColorDepth::Mono;
}

int color_pair_count(ColorDepth depth) {
  if (depth == ColorDepth::Mono) return 0;
  return foregrounds(depth) * 8;
}

short curses_color(int pc, ColorDepth depth) {
  pc &= 15;
  switch (depth) {
    case ColorDepth::Palette256: return kPalette256OfPc[pc];
    case ColorDepth::Sixteen: return static_cast<short>(kAnsiOfPc[pc & 7] + (pc & 8));
    default: return kAnsiOfPc[pc & 7];
  }
}

// Pairs are numbered by background row and foreground, turned so that light grey on
// black (attribute 7) is pair 0.
CellLook look_for(uint8_t attr, ColorDepth depth, uint8_t base_background, bool can_blink) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  CellLook look;
  if (attr & 0x80) {
    look.blink = can_blink;
    look.underline = !can_blink;
  }
  if (depth == ColorDepth::Mono) {
    look.bold = (fg & 8) != 0;
    look.reverse = bg != (base_background & 7);
    return look;
  }
  int k = foregrounds(depth);
  int n = color_pair_count(depth);
  int raw = bg * k + (fg & (k - 1));
  look.pair = static_cast<short>((raw + n - 7) % n);
  look.bold = depth == ColorDepth::Eight && (fg & 8) != 0;
  return look;
}

PairColors pair_colors(int pair, ColorDepth depth) {
  int n = color_pair_count(depth);
  if (n == 0) return {};
  int k = foregrounds(depth);
  int raw = (pair % n + 7) % n;
  return {curses_color(raw % k, depth), curses_color(raw / k, depth)};
}

uint8_t dominant_background(const ScreenModel& screen) {
  std::array<int, 8> count{};
  for (int row = 1; row <= kScreenRows; ++row) {
    for (const Cell& c : screen.row_cells(row)) ++count[(c.attr >> 4) & 7];
  }
  uint8_t best = 0;
  for (uint8_t bg = 1; bg < 8; ++bg) {
    if (count[bg] > count[best]) best = bg;
  }
  return best;
}

int first_shown_row(int term_rows, int row) {
  if (term_rows >= kScreenRows) return 1;
  int last_first = kScreenRows - term_rows + 1;
  int first = row - term_rows + 1;
  if (first < 1) return 1;
  return first > last_first ? last_first : first;
}

std::string size_notice(int cols, int rows) {
  std::string need = std::to_string(kMinTermCols) + "x" + std::to_string(kMinTermRows);
  std::string have = std::to_string(cols) + "x" + std::to_string(rows);
  return "Окно терминала мало: нужно " + need + ", сейчас " + have + ".\n" +
         "Terminal too small: need " + need + ", have " + have + ".\n";
}

std::string screen_text(const ScreenModel& screen) {
  std::string out;
  std::string blank_rows;  // blank rows kept back until a row with text follows
  for (int row = 1; row <= kScreenRows; ++row) {
    const ScreenRow& cells = screen.row_cells(row);
    int end = kScreenCols;
    while (end > 0 && cp866_to_unicode(cells[end - 1].ch) == U' ') --end;
    if (end == 0) {
      blank_rows.push_back('\n');
      continue;
    }
    out += blank_rows;
    blank_rows.clear();
    for (int col = 0; col < end; ++col) append_utf8(out, cp866_to_unicode(cells[col].ch));
    out.push_back('\n');
  }
  return out;
}

std::vector<std::string> reports_not_shown(const ScreenModel& screen,
                                           const std::vector<std::string>& reports) {
  std::string rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (const Cell& c : screen.row_cells(row)) append_utf8(rows, cp866_to_unicode(c.ch));
  }
  std::vector<std::string> out;
  for (const std::string& report : reports) {
    if (report.empty() || rows.find(report) == std::string::npos) out.push_back(report);
  }
  return out;
}

}  // namespace zok
