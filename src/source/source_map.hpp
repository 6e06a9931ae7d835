#pragma once
// Where the bytes of a prepared quest text came from: the file (the quest or an
// included file) and its line, through includes, comment removal and continued lines;
// and what loading passed over on the way (includes left in the text, ";" comments,
// characters the code page lacks). Filled only when asked for (the quest checker):
// loading for play never makes one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zok {

// A place in a file: which file (0 is the quest), its line (from 1), and the byte
// offset in the file's text as the loader read it (unwrapped, unscrambled, converted
// to CP866, a CR given to every LF that had none; none of that adds or removes an LF,
// so the lines are the file's own, and a qs2 quest's are those of its decrypted text).
struct SourcePlace {
  uint32_t file = 0;
  uint32_t line = 0;
  size_t offset = 0;
};

// Bytes from prepared position `pos` up to the next run's pos are the bytes from
// `stream` on of the text the loader assembled before removing comments (the quest
// with its included files spliced in; 0 is its first byte).
struct TextRun {
  uint32_t pos;
  size_t stream;
};

// Why an include directive stayed in the text as written. The loader's texts for them
// (include_problem_text) follow this order.
enum class IncludeProblem : uint8_t {
  Missing,             // no such file (or it is empty)
  Unreadable,          // something of that name that cannot be read
  TooDeep,             // nested deeper than the loader allows
  UnsupportedVersion,  // a qs2 container of another format version
  Damaged,             // a damaged qs2 container
  TooLarge,            // the quest text would grow too long
};

struct IncludeNote {
  SourcePlace place;  // the first letter of `include`
  std::string name;   // the file name as written (CP866)
  IncludeProblem problem = IncludeProblem::Missing;
  bool in_comment = false;  // the directive stood in a comment that loading removed
};

// A ";" comment that loading removed right after text (one after a blank, or at a
// line's start, is not noted: it was written as a comment).
struct SemicolonNote {
  uint32_t pos = 0;       // the prepared text's position where it stood
  SourcePlace place;      // its ";"
  std::string_view text;  // its first bytes, from the ";" (CP866), kept by the map
};

// Characters of a line that the code page has no place for; the loader put a
// substitute in their place.
struct LossyNote {
  SourcePlace place;         // the first of them on the line
  char32_t character = 0;    // that character as the file had it (0: bytes that are none)
  uint8_t byte = 0;          // its first byte in the file
  bool malformed = false;    // bytes of a UTF-8 file that are no UTF-8
  uint8_t replacement = 0;   // the CP866 byte it became
  uint32_t count = 0;        // how many the line holds
};

class SourceMap {
 public:
  SourceMap() = default;
  // The notes' texts point into the map.
  SourceMap(const SourceMap&) = delete;
  SourceMap& operator=(const SourceMap&) = delete;

  // Where a lookup found its answer, for the next to start from: the lookups are
  // quickest for positions (offsets) met in the order of the text. Lookups with hints
  // of their own may run at once on several threads; those without one share the
  // map's.
  struct Hint {
    size_t run = 0;
    size_t piece = 0;
    size_t line = 0;
  };
  // The place of a position of the prepared text (positions before the first mapped
  // one read as the quest's line 1).
  SourcePlace locate(uint32_t pos) const { return locate(pos, hint_); }
  SourcePlace locate(uint32_t pos, Hint& hint) const;
  // The file and offset of a position, as locate gives them, without the line.
  SourcePlace origin(uint32_t pos) const { return origin(pos, hint_); }
  SourcePlace origin(uint32_t pos, Hint& hint) const;
  // The file's line that holds byte `offset` of its text. A line ends at its LF (a CR
  // LF pair ends one) and at a CR that no LF follows, as the player reads lines.
  uint32_t line_of(uint32_t file, size_t offset) const { return line_of(file, offset, hint_); }
  uint32_t line_of(uint32_t file, size_t offset, Hint& hint) const;
  // The offset in its text where line `line` (from 1) of a file begins.
  size_t line_start(uint32_t file, uint32_t line) const;
  uint32_t file_count() const { return static_cast<uint32_t>(files_.size()); }
  // The name a file goes by in reports: the quest's path as given, an included file's
  // path as it was found (UTF-8).
  const std::string& file_name(uint32_t file) const { return files_[file].name; }

  std::vector<IncludeNote> includes;
  std::vector<SemicolonNote> semicolons;  // in the order of their positions
  std::vector<LossyNote> lossy;
  // The texts of the semicolon notes, one after another; filled once, before the notes
  // that point into it.
  std::string semicolon_texts;

  // ---- Filled by the loader ----
  // A file, with its text as the loader read it; returns its index.
  uint32_t add_file(std::string name, std::string_view text);
  // The runs of kept bytes, in the order of their positions.
  void set_runs(std::vector<TextRun> runs) { runs_ = std::move(runs); }
  // From stream position `stream` on (each call's above the last), the assembled
  // text's bytes are those of `file` from `offset` on.
  void add_piece(size_t stream, uint32_t file, size_t offset) {
    pieces_.push_back({stream, file, offset});
  }
  // The place of byte `offset` of a file.
  SourcePlace place(uint32_t file, size_t offset) const { return {file, line_of(file, offset), offset}; }

 private:
  struct File {
    std::string name;
    // Offsets where its lines begin, the first 0 (a file's text is shorter than 4 GiB).
    std::vector<uint32_t> line_starts;
  };
  struct Piece {
    size_t stream;
    uint32_t file;
    size_t offset;
  };
  // The file and offset of a position; false before the first run.
  bool find(uint32_t pos, uint32_t& file, size_t& offset, Hint& hint) const;
  std::vector<File> files_;
  std::vector<TextRun> runs_;
  std::vector<Piece> pieces_;
  mutable Hint hint_;  // for the lookups without a hint of their own
};

}  // namespace zok
