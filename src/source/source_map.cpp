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

void SourceMap::add_run(uint32_t pos, uint32_t file, size_t offset) {
  runs_.push_back({pos, file, static_cast<uint32_t>(offset)});
}

uint32_t SourceMap::line_of(uint32_t file, size_t offset) const {
  if (file >= files_.size()) return 0;
  const File& f = files_[file];
  const std::vector<uint32_t>& starts = f.line_starts;
  // The line of the last lookup or one of the few after it; else a search.
  size_t k = f.last_line;
  if (k < starts.size() && starts[k] <= offset) {
    for (size_t steps = 0; steps < 8; ++steps, ++k) {
      if (k + 1 == starts.size() || offset < starts[k + 1]) {
        f.last_line = k;
        return static_cast<uint32_t>(k + 1);
      }
    }
  }
  auto it = std::upper_bound(starts.begin(), starts.end(), offset,
                             [](size_t o, uint32_t start) { return o < start; });
  f.last_line = static_cast<size_t>(it - starts.begin()) - 1;
  return static_cast<uint32_t>(it - starts.begin());
}

size_t SourceMap::run_of(uint32_t pos) const {
  size_t k = last_run_;
  if (k < runs_.size() && runs_[k].pos <= pos) {
    for (size_t steps = 0; steps < 8; ++steps, ++k) {
      if (k + 1 == runs_.size() || pos < runs_[k + 1].pos) return last_run_ = k;
    }
  }
  auto it = std::upper_bound(runs_.begin(), runs_.end(), pos,
                             [](uint32_t p, const Run& r) { return p < r.pos; });
  if (it == runs_.begin()) return runs_.size();
  return last_run_ = static_cast<size_t>(it - runs_.begin()) - 1;
}

SourcePlace SourceMap::origin(uint32_t pos) const {
  const size_t k = run_of(pos);
  if (k == runs_.size()) return {0, 1, 0};
  return {runs_[k].file, 0, size_t{runs_[k].offset} + (pos - runs_[k].pos)};
}

size_t SourceMap::line_start(uint32_t file, uint32_t line) const {
  if (file >= files_.size() || line == 0) return 0;
  const std::vector<uint32_t>& starts = files_[file].line_starts;
  return starts[std::min<size_t>(line, starts.size()) - 1];
}

SourcePlace SourceMap::locate(uint32_t pos) const {
  const size_t k = run_of(pos);
  if (k == runs_.size()) return {0, 1, 0};
  return place(runs_[k].file, size_t{runs_[k].offset} + (pos - runs_[k].pos));
}

}  // namespace zok
