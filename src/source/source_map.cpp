#include "source/source_map.hpp"

#include <algorithm>

namespace zok {

uint32_t SourceMap::add_file(std::string name, std::string_view text) {
  File f;
  f.name = std::move(name);
  f.line_starts.push_back(0);
  // A line ends at its LF (a CR LF pair counts once).
  for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    f.line_starts.push_back(i + 1);
  }
  files_.push_back(std::move(f));
  return static_cast<uint32_t>(files_.size() - 1);
}

void SourceMap::add_run(uint32_t pos, uint32_t file, size_t offset) {
  runs_.push_back({pos, file, offset});
}

uint32_t SourceMap::line_of(uint32_t file, size_t offset) const {
  if (file >= files_.size()) return 0;
  const std::vector<size_t>& starts = files_[file].line_starts;
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<uint32_t>(it - starts.begin());
}

size_t SourceMap::line_start(uint32_t file, uint32_t line) const {
  if (file >= files_.size() || line == 0) return 0;
  const std::vector<size_t>& starts = files_[file].line_starts;
  return starts[std::min<size_t>(line, starts.size()) - 1];
}

SourcePlace SourceMap::locate(uint32_t pos) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), pos,
                             [](uint32_t p, const Run& r) { return p < r.pos; });
  if (it == runs_.begin()) return {0, 1, 0};
  --it;
  return place(it->file, it->offset + (pos - it->pos));
}

}  // namespace zok
