#pragma once
// A text assembled from pieces of several buffers without copying them: the loader
// splices included files into a quest as a list of pieces and copies them into the
// one prepared text only once, after the include expansion.

#include <cstddef>
#include <vector>

namespace zok {

struct TextPiece {
  const char* data;
  size_t size;  // never 0
};

using PieceList = std::vector<TextPiece>;

}  // namespace zok
