#pragma once
// Comment removal and line joining over a quest text, in one left-to-right pass that
// stops at the first NUL byte:
//   ";"   deletes up to (not including) the next CR or LF; without one after it, it
//         stays;
//   "/*"  deletes through the next "*/", across line ends; without one, it stays;
//   CR    when the byte two places on, after any blanks and tabs, is "_", everything
//         from the CR through the "_" goes, so the next line continues this one;
//   LF    not right after a kept CR (a line end of its own): when the next byte, after
//         any blanks and tabs, is "_", everything from the LF through the "_" goes.
// After a deletion the byte that moved into place is examined too. A text whose every
// LF follows a CR gives what it gave before LF line ends were known.

#include <string>

#include "source/text_pieces.hpp"

namespace zok {

// The pieces, in order, are the text from position 1 on (its end acts as a NUL).
// Returns the prepared buffer: a NUL at byte 0, then the text with comments removed
// and continued lines joined. Time linear in the text; memory just the result.
std::string strip_comments(const PieceList& pieces);

}  // namespace zok
