#pragma once
// Comment removal and line joining over a quest text, in one left-to-right pass that
// stops at the first NUL byte. The text's line ends are CR LF (the loader settles
// them when it reads a file), so a CR is where a line ends:
//   ";"   deletes up to (not including) the next CR; without a CR after it, it stays;
//   "/*"  deletes through the next "*/", across line ends; without one, it stays;
//   CR    when the byte two places on (past the CR and the byte after it, its LF),
//         after any blanks and tabs, is "_", everything from the CR through the "_"
//         goes, so the next line continues this one.
// After a deletion the byte that moved into place is examined too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/source_map.hpp"
#include "source/text_pieces.hpp"

namespace zok {

// What the pass did, kept only when asked for (the quest checker): where each run of
// kept bytes came from, and each ";" comment it removed right after kept text (one
// after a blank or a tab, or at a line's start, was written as a comment; the checker
// asks only about the others, which may have been meant as text).
struct CommentTrace {
  // Bytes from prepared position `pos` (the buffer's position: 1 is the first byte
  // after its NUL) up to the next run's pos are the bytes from `stream` on in the
  // pieces (0 is the first byte of the first piece).
  using Kept = TextRun;
  // A ";" comment: it stood at prepared position pos (the line end that follows it
  // is there now); stream is its ";" in the pieces; its first bytes are
  // excerpts[excerpt, excerpt + length).
  struct Semicolon {
    uint32_t pos;
    uint32_t excerpt;
    size_t stream;
    uint32_t length;
  };
  static constexpr size_t kCommentExcerpt = 60;
  std::vector<Kept> kept;
  std::vector<Semicolon> semicolons;
  // The excerpts of all the comments, one after another (no allocation per comment).
  std::string excerpts;
};

// The pieces, in order, are the text from position 1 on (its end acts as a NUL).
// Returns the prepared buffer: a NUL at byte 0, then the text with comments removed
// and continued lines joined. Time linear in the text; memory just the result.
// With a trace, also records in it what was kept and which ";" comments went; loading
// for play passes none and pays nothing for it.
std::string strip_comments(const PieceList& pieces, CommentTrace* trace = nullptr);

}  // namespace zok
