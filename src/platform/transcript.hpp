#pragma once
// Screen rows as text, for the transcripts of scripted play: each row's 80 CP866
// characters in UTF-8 (PC glyphs for control bytes, a blank for byte 0) with the
// blanks at its end removed; a screen from row 1 down to its last row that is not
// empty, every row ending in LF. Colours are not shown.

#include <string>

#include "platform/screen_model.hpp"

namespace zok {

// One row as UTF-8 without its trailing blanks (no line end).
std::string row_text_utf8(const ScreenRow& row);

// Rows 1 to the last row that is not empty, each followed by LF; "" for an empty
// screen.
std::string screen_text_utf8(const ScreenModel& screen);

}  // namespace zok
