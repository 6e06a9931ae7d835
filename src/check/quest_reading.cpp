#include "check/quest_reading.hpp"

#include <algorithm>

#include "lang/statement_cache.hpp"
#include "lexicon/fold.hpp"
#include "platform/at_once.hpp"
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

uint32_t QuestReading::Lookups::node_of(uint32_t pos) {
  const std::vector<uint32_t>& starts = reading_.starts_;
  const uint32_t count = reading_.count_;
  // The node of the statement before, or one of the next few, is tried first.
  uint32_t k = last_node_;
  if (k < count && starts[k] <= pos) {
    for (int steps = 0; steps < 8; ++steps, ++k) {
      if (k + 1 == count || pos < starts[k + 1]) return last_node_ = k;
    }
  }
  auto it = std::upper_bound(starts.begin(), starts.end(), pos);
  if (it == starts.begin()) return count;
  return last_node_ = static_cast<uint32_t>(it - starts.begin()) - 1;
}

uint32_t QuestReading::LineEnds::find(const char* t, uint32_t n, uint32_t p) {
  if (p >= from && p <= to) return to;
  from = p;
  while (p < n && !is_line_end(t[p])) ++p;
  to = p;
  return p;
}

uint32_t QuestReading::Lookups::line_end(uint32_t p) {
  return line_ends_.find(reading_.t_, reading_.n_, p);
}

std::string_view QuestReading::rest_from(const Statement& st, int i) const {
  const uint32_t start = st.records[i].start;
  const uint32_t end = std::max(start, std::min(st.span.end, n_));
  return std::string_view(t_ + start, end - start);
}

// The walk over one part of the text, with all it keeps: its analyser and searches,
// and a mark for each statement it has read.
class QuestReading::Walk {
 public:
  // The part whose main line runs from `from` (a line start, or the text's start) up
  // to `to`.
  Walk(const QuestReading& reading, uint32_t from, uint32_t to)
      : t_(reading.t_), n_(reading.n_), from_(from), to_(to) {}

  // Hands each statement of the part to the reader: the main line, then the else
  // branches met on it.
  void run(Reader& reader) {
    // Made here, on the thread that reads the part.
    seen_.assign(2 * size_t{std::min(to_, n_) - std::min(from_, to_)} + 2, false);
    read(reader, from_, ElseState::None, kNoStop, true);
    while (!branches_.empty()) {
      const Branch b = branches_.back();
      branches_.pop_back();
      read(reader, b.pos, b.state, b.stop, false);
    }
  }

  // Where the main line came to past the part's end, and in which else state
  // (UINT32_MAX: it ended in the part).
  uint32_t arrival() const { return arrival_; }
  ElseState arrival_state() const { return arrival_state_; }

 private:
  static constexpr uint32_t kNoStop = UINT32_MAX;

  // Reads on from pos until the flow leaves the part, passes `stop` (a branch ends
  // with its line) or comes to a statement read before in the same else state.
  void read(Reader& reader, uint32_t pos, ElseState state, uint32_t stop, bool main);
  std::vector<bool>::reference seen(uint32_t pos, ElseState state) {
    return seen_[2 * size_t{pos - from_} + (state == ElseState::Holding ? 1 : 0)];
  }

  const char* t_;
  uint32_t n_;
  uint32_t from_, to_;
  uint32_t arrival_ = UINT32_MAX;
  ElseState arrival_state_ = ElseState::None;
  StatementCache cache_;  // never designated: each statement is read once
  Analyser analyser_{cache_};
  Statement st_;
  ElseSearch elses_;
  LineEnds line_ends_;
  // Statements read: bit 2 * (pos - from) + (else state held) for each start.
  std::vector<bool> seen_;
  struct Branch {
    uint32_t pos;
    ElseState state;
    uint32_t stop;
  };
  std::vector<Branch> branches_;  // else branches still to read
};

// Each statement is read once for each else state it is met in.
void QuestReading::Walk::read(Reader& reader, uint32_t pos, ElseState state, uint32_t stop,
                              bool main) {
  while (pos < n_) {
    // Empty lines hold no statement: they are passed over at once, so that a file of
    // millions of them costs what reading it costs.
    const uint32_t start = pos;
    if (state == ElseState::None) {
      while (pos + 1 < n_ && pos + 1 < stop && t_[pos] == '\r' && t_[pos + 1] == '\n') pos += 2;
      if (pos >= n_) return;
    }
    if (pos >= to_) {
      // The next part's.
      if (main) {
        arrival_ = pos;
        arrival_state_ = state;
      }
      return;
    }
    if (pos != start && seen(pos, ElseState::None)) return;
    std::vector<bool>::reference mark = seen(pos, state);
    if (mark) return;
    mark = true;
    AnalyseMode mode;
    mode.kind = TextKind::Text;
    mode.else_state = state;
    // The line's end once an if on it has asked for it (the analyser needs it only to
    // pass over an else branch).
    mode.line_end = pos >= line_ends_.from && pos <= line_ends_.to ? line_ends_.to : 0;
    analyser_.analyse(t_, n_, pos, mode, st_);
    reader.statement(st_, pos, state, main);
    const uint32_t next = st_.next_pos;
    ElseState next_state = st_.else_state;
    const LineRecord& r0 = st_.records[0];
    if (st_.record_count > 0 && r0.kind == RecordKind::Keyword && r0.keyword == KwIf) {
      // A condition that holds goes on with the then branch; one that fails with the
      // else branch, if the line has one.
      next_state = ElseState::Holding;
      const uint32_t end = line_ends_.find(t_, n_, st_.span.start);
      const uint32_t e = elses_.find(t_, n_, next, false);
      if (e < n_ && !is_line_end(t_[e])) branches_.push_back({e, state, end});
    }
    if (next <= pos || next > stop) return;
    pos = next;
    state = next_state;
  }
}

void QuestReading::walk(Reader& reader) {
  Walk walk(*this, 1, n_);
  walk.run(reader);
}

std::vector<std::unique_ptr<QuestReading::Reader>> QuestReading::walk_in_parts(
    const ReaderMaker& make, unsigned parts, const std::function<void()>& beside) {
  // A part of less than this is not worth a thread of its own, unless asked for.
  constexpr uint32_t kLeastPart = 1u << 20;
  const bool chosen = parts != 0;
  // Many more parts than threads: a thread done early takes another, so that the
  // threads end together even where one runs slower than another.
  if (!chosen) parts = 8 * threads_at_once();
  // Where the parts begin: near even shares of the text, at a location's start that
  // is a line start (after CR LF) on a line that holds a statement, so that the
  // whole walk's main line comes there with no else state. The last entry is the end.
  std::vector<uint32_t> cuts{1};
  for (unsigned k = 1; k < parts; ++k) {
    const uint32_t share = static_cast<uint32_t>(uint64_t{n_} * k / parts);
    auto it = std::lower_bound(starts_.begin(), starts_.end(), std::max(share, cuts.back() + 1));
    for (; it != starts_.end(); ++it) {
      const uint32_t p = *it;
      if (p >= 3 && p < n_ && t_[p - 2] == '\r' && t_[p - 1] == '\n' && !is_line_end(t_[p]) &&
          t_[p] != ';') {
        break;
      }
    }
    if (it == starts_.end()) break;
    if (!chosen && (*it - cuts.back() < kLeastPart || n_ - *it < kLeastPart)) continue;
    cuts.push_back(*it);
  }
  cuts.push_back(n_);
  const size_t count = cuts.size() - 1;

  std::vector<std::unique_ptr<Reader>> readers;
  std::vector<std::unique_ptr<Walk>> walks;
  std::vector<std::function<void()>> tasks;
  for (size_t k = 0; k < count; ++k) {
    readers.push_back(make());
    walks.push_back(std::make_unique<Walk>(*this, cuts[k], cuts[k + 1]));
    tasks.push_back([walk = walks[k].get(), reader = readers[k].get()] { walk->run(*reader); });
  }
  if (beside) tasks.push_back(beside);
  run_at_once(tasks);
  // Each cut must be where the whole walk's main line came, or the parts are not the
  // walk's: then it is read again whole.
  for (size_t k = 0; k + 1 < count; ++k) {
    if (walks[k]->arrival() != cuts[k + 1] || walks[k]->arrival_state() != ElseState::None) {
      readers.clear();
      readers.push_back(make());
      walk(*readers[0]);
      break;
    }
  }
  return readers;
}

void QuestReading::reach_without_ways(bool common_assigned, const std::vector<std::string>& dynamic_masks,
                                      const std::vector<std::string_view>& items,
                                      const std::vector<std::string>& item_masks,
                                      const std::function<void(uint32_t)>& reach,
                                      const std::function<void(uint32_t, bool)>& action) const {
  // Each mask once: a quest may build a thousand targets the same way.
  auto distinct = [](const std::vector<std::string>& masks, std::string_view tail) {
    std::vector<std::string> out;
    out.reserve(masks.size());
    for (const std::string& mask : masks) out.push_back(mask + std::string(tail));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  const std::vector<std::string> targets = distinct(dynamic_masks, "");
  for (uint32_t i = 0; i < count_; ++i) {
    // The lengths first: most names need not be read.
    const std::string_view name = locations_.name(i);
    if (name.size() == 6 && compare_nocase(name, "common") == 0) reach(i);
    if (common_assigned && name.size() > 7 && compare_nocase_n(name, "common_", 7) == 0) reach(i);
    for (const std::string& mask : targets) {
      if (mask_match(mask, name, 1) == 0) {
        reach(i);
        break;
      }
    }
  }
  const std::vector<std::string> names = distinct(item_masks, "*");
  for (uint32_t i : locations_.use_locations()) {
    const std::string_view name = locations_.name(i).substr(4);
    bool added = compare_nocase_n(name, "inv", 3) == 0 && name.size() >= 3;
    for (auto item = items.begin(); !added && item != items.end(); ++item) {
      added = name.size() >= item->size() && compare_nocase_n(name, *item, item->size()) == 0;
    }
    for (auto mask = names.begin(); !added && mask != names.end(); ++mask) {
      added = mask_match(*mask, name, 1) == 0;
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
