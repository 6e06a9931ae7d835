#pragma once
// How the terminal shows the 80x25 screen model: PC attributes as curses colour pairs
// for the colour depth the terminal has (or as reverse video and bold without
// colours), which rows a 24-row terminal shows, the notice for a terminal that is too
// small, and the final screen as plain text. Pure functions; the terminal backend
// applies them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_model.hpp"

namespace zok {

// The colours a terminal offers, as the backend uses them.
enum class ColorDepth {
  Mono,       // no colours (NO_COLOR, or the terminal has none): reverse video and bold
  Eight,      // 8 colours, 64 pairs: bright foregrounds as bold
  Sixteen,    // the 16 colours of the terminal's palette, 128 pairs
  Palette256  // the PC's own 16 colours picked from the 256-colour palette, 128 pairs
};

// The depth to use for a terminal with `colors` colours and `pairs` colour pairs.
ColorDepth choose_color_depth(bool no_color, bool has_colors, int colors, int pairs);

// The number of colour pairs a depth uses (pair 0 included); 0 for Mono.
int color_pair_count(ColorDepth depth);

// The curses colour numbers of one pair.
struct PairColors {
  short fg = 0;
  short bg = 0;
};

// How one cell is drawn: a colour pair and video attributes.
struct CellLook {
  short pair = 0;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool underline = false;
  bool operator==(const CellLook&) const = default;
};

// The look of a PC attribute (foreground bits 0-3, background bits 4-6, blink bit 7).
// Pair 0 is light grey on black, the screen's starting attribute 7, so that the
// terminal's pair 0 (set with assume_default_colors) serves it. In Mono a bright
// foreground is bold and a background other than `base_background` (the screen's
// usual one, see dominant_background) is reverse video, which keeps a menu's highlight
// bar and the page prompt visible. The blink bit blinks on a terminal that can blink
// (`can_blink`) and is underlined on one that cannot, so that two attributes that
// differ only in it (a menu's highlight in 206 over buttons in 78) never look alike.
CellLook look_for(uint8_t attr, ColorDepth depth, uint8_t base_background, bool can_blink);

// The colours of pair `pair` (1 .. color_pair_count - 1, and 0) at a colour depth.
PairColors pair_colors(int pair, ColorDepth depth);

// The curses colour number that shows PC colour `pc` (0-15) at a colour depth; for
// Eight the dark colour of the pair (bold brightens it).
short curses_color(int pc, ColorDepth depth);

// The background (0-7) that most cells of the screen have; black on a tie.
uint8_t dominant_background(const ScreenModel& screen);

// The first screen row that a terminal of `term_rows` rows (24 or more) shows so that
// `row` is visible: 1 when all 25 fit, else the fewest rows scrolled.
int first_shown_row(int term_rows, int row);

// The smallest terminal that shows the screen: 80 columns, 24 rows.
inline constexpr int kMinTermCols = 80;
inline constexpr int kMinTermRows = 24;

// The notice shown in place of the screen while the terminal is smaller than
// kMinTermCols x kMinTermRows (UTF-8, lines separated by LF).
std::string size_notice(int cols, int rows);

// The screen as text, for the terminal once the program has ended: rows 1 to the last
// row that is not blank, CP866 shown as Unicode (UTF-8), blanks at the end of each
// row removed, each row ending in LF. Empty for a blank screen.
std::string screen_text(const ScreenModel& screen);

// The reports (UTF-8 lines) that the screen does not show, in their order: a report
// is shown when its text stands on the screen in one piece, rows read one after the
// other as the text wraps from column 80 to the next row.
std::vector<std::string> reports_not_shown(const ScreenModel& screen,
                                           const std::vector<std::string>& reports);

}  // namespace zok
