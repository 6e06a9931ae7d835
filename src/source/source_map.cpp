#include "source/source_map.hpp"

#include <algorithm>

namespace zok {

namespace {

// Calls at(offset) for the start of each line of text after the first: a line ends at
// its LF (a CR LF pair counts once) and at a CR that no LF follows, as the player reads
// its lines.
template <typename At>
void for_each_line_start(std::string_view text, At at) {
  const char* p = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\n' || (c == '\r' && (i + 1 == n || p[i + 1] != '\n'))) at(i + 1);
  }
}

// The entry that holds `key` in a list sorted by key_of: the one the last lookup found,
// or one of the few after it (lookups come mostly in order), else a search. Returns
// list.size() when key lies before the first entry.
template <typename List, typename KeyOf>
size_t entry_of(const List& list, size_t& last, size_t key, KeyOf key_of) {
  size_t k = last;
  if (k < list.size() && key_of(list[k]) <= key) {
    for (size_t steps = 0; steps < 8; ++steps, ++k) {
      if (k + 1 == list.size() || key < key_of(list[k + 1])) return last = k;
    }
  }
  size_t lo = 0, hi = list.size();  // finds the first entry above key
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (key < key_of(list[mid])) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo == 0) return list.size();
  return last = lo - 1;
}

}  // namespace

uint32_t SourceMap::add_file(std::string name, std::string_view text) {
  File f;
  f.name = std::move(name);
  // Counted first, so that the offsets take exactly their room (a file of 50 MB of
  // line feeds has 50 million lines).
  size_t lines = 1;
  for_each_line_start(text, [&](size_t) { ++lines; });
  f.line_starts.reserve(lines);
  f.line_starts.push_back(0);
  for_each_line_start(text, [&](size_t at) { f.line_starts.push_back(static_cast<uint32_t>(at)); });
  files_.push_back(std::move(f));
  return static_cast<uint32_t>(files_.size() - 1);
}

uint32_t SourceMap::line_of(uint32_t file, size_t offset, Hint& hint) const {
  if (file >= files_.size()) return 0;
  const File& f = files_[file];
  const size_t k =
      entry_of(f.line_starts, hint.line, offset, [](uint32_t start) { return size_t{start}; });
  return static_cast<uint32_t>(k + 1);  // the first line starts at 0: there is always one
}

bool SourceMap::find(uint32_t pos, uint32_t& file, size_t& offset, Hint& hint) const {
  const size_t k = entry_of(runs_, hint.run, pos, [](const TextRun& r) { return size_t{r.pos}; });
  if (k == runs_.size()) return false;
  const size_t stream = runs_[k].stream + (pos - runs_[k].pos);
  const size_t p = entry_of(pieces_, hint.piece, stream, [](const Piece& q) { return q.stream; });
  if (p == pieces_.size()) return false;
  file = pieces_[p].file;
  offset = pieces_[p].offset + (stream - pieces_[p].stream);
  return true;
}

SourcePlace SourceMap::origin(uint32_t pos, Hint& hint) const {
  SourcePlace at{0, 0, 0};
  if (!find(pos, at.file, at.offset, hint)) return {0, 1, 0};
  return at;
}

size_t SourceMap::line_start(uint32_t file, uint32_t line) const {
  if (file >= files_.size() || line == 0) return 0;
  const std::vector<uint32_t>& starts = files_[file].line_starts;
  return starts[std::min<size_t>(line, starts.size()) - 1];
}

SourcePlace SourceMap::locate(uint32_t pos, Hint& hint) const {
  uint32_t file = 0;
  size_t offset = 0;
  if (!find(pos, file, offset, hint)) return {0, 1, 0};
  return {file, line_of(file, offset, hint), offset};
}

}  // namespace zok
