#include "check/quest_reading.hpp"

#include <algorithm>

#include "lexicon/fold.hpp"
#include "source/loader.hpp"

namespace zok {

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\0'; }

}  // namespace

QuestReading::QuestReading(const std::string& path, const SourceOptions& options,
                           FileSystem& files, std::string_view key_material)
    : path_(path), options_(options), files_(files) {
  container_.prepare(key_material);
}

bool QuestReading::load(std::vector<std::string>& problems) {
  QuestLoader loader(options_, files_, platform_, container_, sources_);
  const int loaded = loader.load_quest(path_, nullptr, &map_);
  if (loaded == kUnsupportedVersion) {
    problems.push_back(path_ + ": эта версия формата qs2 не поддерживается");
  } else if (loaded == kDamagedContainer) {
    problems.push_back(path_ + ": qs2-файл поврежден");
  }
  for (const std::string& line : platform_.reports) problems.push_back(line);
  if (loaded != kLoaded) return false;

  const SourceBuffer& text = sources_.entries[0];
  t_ = text.data();
  n_ = text.length();
  locations_.build(sources_);
  count_ = locations_.count();
  starts_.reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) starts_.push_back(locations_.at(i).start);
  return true;
}

uint32_t QuestReading::node_of(uint32_t pos) {
  // The node of the statement before, or one of the next few, is tried first.
  uint32_t k = last_node_;
  if (k < count_ && starts_[k] <= pos) {
    for (int steps = 0; steps < 8; ++steps, ++k) {
      if (k + 1 == count_ || pos < starts_[k + 1]) return last_node_ = k;
    }
  }
  auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
  if (it == starts_.begin()) return count_;
  return last_node_ = static_cast<uint32_t>(it - starts_.begin()) - 1;
}

uint32_t QuestReading::line_end(uint32_t p) {
  // The statements of one long line find its end once.
  if (p >= line_from_ && p <= line_to_) return line_to_;
  line_from_ = p;
  while (p < n_ && !is_line_end(t_[p])) ++p;
  line_to_ = p;
  return p;
}

std::string_view QuestReading::rest_from(const Statement& st, int i) const {
  const uint32_t start = st.records[i].start;
  const uint32_t end = std::max(start, std::min(st.span.end, n_));
  return std::string_view(t_ + start, end - start);
}

void QuestReading::walk(Reader& reader) {
  seen_.assign(2 * size_t{n_} + 2, false);
  walk_from(reader, 1, ElseState::None, kNoStop, true);
  while (!branches_.empty()) {
    const Branch b = branches_.back();
    branches_.pop_back();
    walk_from(reader, b.pos, b.state, b.stop, false);
  }
}

// A branch ends with its line (stop). Each statement is read once for each else state
// it is met in.
void QuestReading::walk_from(Reader& reader, uint32_t pos, ElseState state, uint32_t stop,
                             bool main_line) {
  while (pos < n_) {
    // Empty lines hold no statement: they are passed over at once, so that a file of
    // millions of them costs what reading it costs.
    if (state == ElseState::None) {
      const uint32_t from = pos;
      while (pos + 1 < n_ && pos + 1 < stop && t_[pos] == '\r' && t_[pos + 1] == '\n') pos += 2;
      if (pos >= n_) return;
      if (pos != from && seen_[2 * size_t{pos}]) return;
    }
    const size_t bit = 2 * size_t{pos} + (state == ElseState::Holding ? 1 : 0);
    if (seen_[bit]) return;
    seen_[bit] = true;
    AnalyseMode mode;
    mode.kind = TextKind::Text;
    mode.else_state = state;
    mode.line_end = line_end(pos);
    analyser_.analyse(t_, n_, pos, mode, st_);
    reader.statement(st_, pos, state, main_line);
    const uint32_t next = st_.next_pos;
    ElseState next_state = st_.else_state;
    const LineRecord& r0 = st_.records[0];
    if (st_.record_count > 0 && r0.kind == RecordKind::Keyword && r0.keyword == KwIf) {
      // A condition that holds goes on with the then branch; one that fails with the
      // else branch, if the line has one.
      next_state = ElseState::Holding;
      const uint32_t e = elses_.find(t_, n_, next, false);
      if (e < n_ && !is_line_end(t_[e])) branches_.push_back({e, state, line_end(st_.span.start)});
    }
    if (next <= pos || next > stop) return;
    pos = next;
    state = next_state;
  }
}

void QuestReading::reach_without_ways(bool common_assigned, const std::vector<std::string>& dynamic_masks,
                                      const std::vector<std::string_view>& items,
                                      const std::vector<std::string>& item_masks,
                                      const std::function<void(uint32_t)>& reach,
                                      const std::function<void(uint32_t, bool)>& action) const {
  for (uint32_t i = 0; i < count_; ++i) {
    const std::string_view name = locations_.name(i);
    if (compare_nocase(name, "common") == 0) reach(i);
    if (common_assigned && compare_nocase_n(name, "common_", 7) == 0 && name.size() > 7) reach(i);
    for (const std::string& mask : dynamic_masks) {
      if (mask_match(mask, name, 1) == 0) reach(i);
    }
  }
  for (uint32_t i : locations_.use_locations()) {
    const std::string_view name = locations_.name(i).substr(4);
    bool added = compare_nocase_n(name, "inv", 3) == 0 && name.size() >= 3;
    for (std::string_view item : items) {
      added = added || (name.size() >= item.size() && compare_nocase_n(name, item, item.size()) == 0);
    }
    for (const std::string& mask : item_masks) {
      added = added || mask_match(mask + "*", name, 1) == 0;
    }
    action(i, added);
  }
}

std::string target_mask(std::string_view target) {
  std::string mask;
  int depth = 0;
  for (char c : target) {
    if (c == '#') {
      if (depth++ == 0) mask.push_back('*');
      continue;
    }
    if (c == '$' && depth > 0) {
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (c == '*' || c == '?' || c == '\\') mask.push_back('\\');
    mask.push_back(c);
  }
  return mask;
}

}  // namespace zok
