#include "platform/svg_picture.hpp"

#include <array>
#include <string_view>

#include "platform/cp866.hpp"

namespace zok {

namespace {

// The colours of the PC's colour text screen, in the order of the colour numbers:
// black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
constexpr std::array<const char*, 16> kPcColors = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

constexpr int kWidth = kScreenCols * kSvgCellWidth;
constexpr int kHeight = kScreenRows * kSvgCellHeight;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;       // from the top of a cell
constexpr int kCursorTop = 16;      // the underline cursor: the cell's lowest rows
constexpr int kCursorHeight = 3;

// On for the first half of every second, off for the second: the PC's blink.
constexpr std::string_view kBlink =
    "<animate attributeName=\"visibility\" values=\"visible;hidden\" dur=\"1s\" "
    "calcMode=\"discrete\" repeatCount=\"indefinite\"/>";

int foreground(uint8_t attr) { return attr & 0x0F; }
int background(uint8_t attr) { return (attr >> 4) & 0x07; }
bool blinks(uint8_t attr) { return (attr & 0x80) != 0; }

// A cell that shows no glyph: only its background is drawn.
bool is_blank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

// The character of a cell as XML text. Control bytes are PC glyphs already; anything
// below a blank that might remain is no character XML allows, so it is drawn as a
// no-break space (which no renderer removes).
void append_xml_char(std::string& out, uint8_t byte) {
  char32_t ch = cp866_to_unicode(byte);
  switch (ch) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: break;
  }
  append_utf8(out, ch < 0x20 ? U'\u00A0' : ch);
}

// A rectangle, followed by a line end; `inner` (an animation) goes inside it.
void append_rect(std::string& out, int x, int y, int w, int h, const char* fill,
                 std::string_view inner = {}) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"";
  if (inner.empty()) {
    out += "/>\n";
  } else {
    out += ">";
    out += inner;
    out += "</rect>\n";
  }
}

// Rectangles for the runs of cells of one row whose background is not black.
void append_backgrounds(std::string& out, const ScreenRow& cells, int row) {
  const int y = (row - 1) * kSvgCellHeight;
  for (int col = 0; col < kScreenCols;) {
    const int bg = background(cells[col].attr);
    int end = col + 1;
    while (end < kScreenCols && background(cells[end].attr) == bg) ++end;
    if (bg != 0) {
      append_rect(out, col * kSvgCellWidth, y, (end - col) * kSvgCellWidth, kSvgCellHeight,
                  kPcColors[bg]);
    }
    col = end;
  }
}

// One text element for the cells first..last (0-based, both shown) of a row, every
// character at the x of its own cell, so that the columns stay true in any font.
void append_text_run(std::string& out, const ScreenRow& cells, int row, int first, int last) {
  const uint8_t attr = cells[first].attr;
  out += "<text x=\"";
  for (int col = first; col <= last; ++col) {
    if (col != first) out += ' ';
    out += std::to_string(col * kSvgCellWidth);
  }
  out += "\" y=\"" + std::to_string((row - 1) * kSvgCellHeight + kBaseline) + "\" fill=\"" +
         kPcColors[foreground(attr)] + "\">";
  if (blinks(attr)) out += kBlink;
  for (int col = first; col <= last; ++col) append_xml_char(out, cells[col].ch);
  out += "</text>\n";
}

// The characters of one row: a run is a stretch of cells that show a glyph, all of
// one colour and blink. Blanks are left to the background, so that no renderer's
// handling of white space can move a character.
void append_texts(std::string& out, const ScreenRow& cells, int row) {
  for (int col = 0; col < kScreenCols;) {
    if (is_blank(cells[col])) {
      ++col;
      continue;
    }
    const uint8_t attr = cells[col].attr;
    int last = col;
    while (last + 1 < kScreenCols && !is_blank(cells[last + 1]) &&
           foreground(cells[last + 1].attr) == foreground(attr) &&
           blinks(cells[last + 1].attr) == blinks(attr)) {
      ++last;
    }
    append_text_run(out, cells, row, col, last);
    col = last + 1;
  }
}

}  // namespace

std::string screen_svg(const ScreenModel& screen) {
  std::string out;
  out.reserve(16384);
  const std::string w = std::to_string(kWidth);
  const std::string h = std::to_string(kHeight);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  append_rect(out, 0, 0, kWidth, kHeight, kPcColors[0]);
  for (int row = 1; row <= kScreenRows; ++row) append_backgrounds(out, screen.row_cells(row), row);
  out += "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, 'Courier New', "
         "monospace\" font-size=\"" +
         std::to_string(kFontSize) + "\">\n";
  for (int row = 1; row <= kScreenRows; ++row) append_texts(out, screen.row_cells(row), row);
  out += "</g>\n";
  if (screen.cursor_shape() != CursorShape::Hidden) {
    const Cell& under = screen.at(screen.col(), screen.row());
    append_rect(out, (screen.col() - 1) * kSvgCellWidth,
                (screen.row() - 1) * kSvgCellHeight + kCursorTop, kSvgCellWidth, kCursorHeight,
                kPcColors[foreground(under.attr)], kBlink);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace zok
