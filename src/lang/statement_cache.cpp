/*
 * Keeps the statement cache's entries in a vector and finds them by key through an open-addressing
 * table, with a small array of recent keys in front of it. Records and expression steps sit in
 * flat tables that the entries point into by index. Clearing empties all of these together, so no
 * index ever outlives what it points into.
 */
#include "lang/statement_cache.hpp"

#include <cstddef>

namespace zok {
namespace {

// Fibonacci hashing: the slot of a key in a table of mask + 1 slots (a power of two).
size_t slot_of(uint64_t key, size_t mask) {
  // The high bits of the product are shifted down and then masked; with 1024 slots the mask is
  // 1023.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

}  // namespace

// Entries hold offsets into the old text, so they are dropped along with it.
void StatementCache::designate_another(const char* text, uint32_t length) {
  clear();
  text_ = text;
  length_ = length;
}

void StatementCache::forget() {
  clear();
  text_ = nullptr;
  length_ = 0;
}

void StatementCache::clear() {
  slots_.clear();
  entries_.clear();
  records_.clear();
  steps_.clear();
  // The recent array holds indices into entries_, so it must be emptied with the entries.
  recent_.fill(Recent{});
}

void StatementCache::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  // Slot positions depend on the mask, so each key is placed again by probing in the doubled
  // table.
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    // A key of 0 marks an empty slot and is never a real key, since entry() adds 1 to every key.
    if (s.key == 0) continue;
    size_t i = slot_of(s.key, mask);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

CachedStatement& StatementCache::find_or_add(uint64_t key) {
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    // Probing stops at the first empty slot. The table is never full, so the loop always ends.
    for (size_t i = slot_of(key, mask); slots_[i].key != 0; i = (i + 1) & mask) {
      if (slots_[i].key == key) {
        recent_[recent_slot(key)] = Recent{key, slots_[i].index};
        return entries_[slots_[i].index];
      }
    }
  }
  // At 131072 entries the whole cache starts again, records and steps included, and references
  // from earlier calls become invalid.
  if (entries_.size() >= kMaxEntries) clear();
  // This keeps the table at most half full: with 512 entries in 1024 slots, (512 + 1) * 2 = 1026 >
  // 1024, so the table grows to 2048.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  size_t i = slot_of(key, mask);
  while (slots_[i].key != 0) i = (i + 1) & mask;
  // The index is the size before emplace_back, which is where the new entry lands.
  slots_[i] = Slot{key, static_cast<uint32_t>(entries_.size())};
  entries_.emplace_back();
  recent_[recent_slot(key)] = Recent{key, slots_[i].index};
  return entries_.back();
}

CachedStatement& StatementCache::keep_analysis(uint32_t start, uint8_t else_state,
                                               const KeptAnalysis& analysis,
                                               const LineRecord* records) {
  // This bound is the cache's own limit of 1 << 18 records. Clearing before the insert makes
  // `first` an index into the emptied table.
  if (records_.size() + analysis.record_count > kMaxRecords) clear();
  const uint32_t first = static_cast<uint32_t>(records_.size());
  records_.insert(records_.end(), records, records + analysis.record_count);
  CachedStatement& e = entry(start, else_state);
  // What the substitution found out about the statement stays; what was found from an
  // earlier analysis of it goes with that analysis.
  const SubstVerdict verdict = e.subst_verdict_;
  const uint32_t subst_end = e.subst_end_;
  e = CachedStatement{};
  e.subst_verdict_ = verdict;
  e.subst_end_ = subst_end;
  e.analysis_ = analysis;
  e.first_record_ = first;
  e.analysed_ = true;
  return e;
}

bool StatementCache::keep_steps(const std::vector<EvalStep>& steps, uint32_t& first) {
  // When full, nothing is kept and nothing is cleared, so plans recorded earlier stay valid.
  if (steps_.size() + steps.size() > kMaxSteps) return false;
  first = static_cast<uint32_t>(steps_.size());
  steps_.insert(steps_.end(), steps.begin(), steps.end());
  return true;
}

}  // namespace zok
