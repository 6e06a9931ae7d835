#pragma once
// The 80x25 screen as an SVG picture: each cell in the PC's 16 colours (foreground
// from the attribute's low four bits, background from bits 4-6), blinking text
// (bit 7) and the cursor, when it is shown, as an animation, the CP866 characters as
// Unicode in a monospace font. Pure code: the screen model in, the SVG text out.

#include <string>

#include "platform/screen_model.hpp"

namespace zok {

// Size of one character cell in the picture, in SVG user units (pixels).
inline constexpr int kSvgCellWidth = 10;
inline constexpr int kSvgCellHeight = 20;

// The whole screen as one SVG document (UTF-8, LF line ends), 800x500: a black
// ground, a rectangle for every run of cells on another background, one text element
// for every run of characters between blanks of one foreground colour and blink (each
// character placed on its own cell), blinking runs and the cursor (an underline in the
// colour of the cell it stands on, when its shape is not Hidden) switched on and off
// every half second. The same screen always gives the same text.
std::string screen_svg(const ScreenModel& screen);

}  // namespace zok
