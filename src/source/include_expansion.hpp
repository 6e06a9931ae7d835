#pragma once
// Splicing included files into a quest text. The directive is the word `include`
// anywhere in the text (case as written), optional blanks and tabs, and a file name in
// double quotes; it is replaced, through its closing quote, by the file's prepared
// bytes, and the search goes on at the first inserted byte, so included files are
// searched again. The search ends at the first NUL byte of the text. The file name is
// mapped to Windows-1251 in the text whether or not the file is found.
//
// Done as a walk over a stack of segments (the rest of each file still to be read)
// that yields the expanded text as a list of pieces: time linear in the size of the
// result, and no buffer is moved or grown.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "source/text_pieces.hpp"

namespace zok {

// What the expansion asks of the loader.
class IncludeProvider {
 public:
  virtual ~IncludeProvider() = default;
  // The prepared bytes to splice in for a directive (empty when a file's text came to
  // nothing, such as a UTF-8 file holding only the byte order mark: the directive
  // goes), or nullptr to leave the directive in the text. name_as_written is the name as the quest text held it
  // (CP866), file_name the same mapped to Windows-1251; depth is the nesting level the
  // file's text would get (the quest itself is level 0). The bytes must stay valid and
  // unchanged until the pieces have been used.
  virtual const std::string* fetch(std::string_view name_as_written, std::string_view file_name,
                                   int depth) = 0;
  // Splicing the file fetched for this name would make the text longer than the limit;
  // the directive stays.
  virtual void refuse_too_large(std::string_view name_as_written) = 0;
};

// Where a byte of the expanded text came from: a file, named by the address of its
// bytes as given to the expansion (the quest text's std::string, the tail's data, or
// the std::string a fetch returned), and the offset in them.
struct TextOrigin {
  const void* file = nullptr;
  size_t offset = 0;
};

// An include directive that the expansion left in the text.
struct DirectiveRecord {
  TextOrigin at;       // its first letter
  size_t stream = 0;   // where it stands in the pieces
  std::string name;    // as written (CP866)
  int depth = 0;       // the level its file's text would have got
  enum class Outcome : uint8_t { Left, TooLarge } outcome = Outcome::Left;
};

struct ExpandedText {
  PieceList pieces;  // the text from position 1 on
  size_t size = 0;   // the sum of the pieces' sizes
  // Bytes owned here that pieces point into (copies made to change a file name).
  std::deque<std::string> copies;
  // Set before the expansion to have origins[i] give where pieces[i] came from and
  // directives list the include directives left in the text (the quest checker); off
  // for play.
  bool track_origins = false;
  std::vector<TextOrigin> origins;
  std::vector<DirectiveRecord> directives;
};

// Expands the includes in text followed by tail (the appended end, which the search
// sees as part of the text). text may be changed in place (file names) and must
// outlive the result's pieces, as must tail. The result never exceeds size_limit bytes.
void expand_includes(std::string& text, std::string_view tail, IncludeProvider& provider,
                     size_t size_limit, ExpandedText& result);

}  // namespace zok
