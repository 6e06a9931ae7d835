#include "lexicon/name_index.hpp"

namespace zok {

void NameIndex::clear() {
  for (Entry& e : entries_) e.id = kEmpty;
  count_ = 0;
}

void NameIndex::reserve(size_t n) {
  size_t capacity = 16;
  while (capacity / 4 * 3 < n) capacity *= 2;
  if (capacity > entries_.size()) rehash(capacity);
}

void NameIndex::rehash(size_t capacity) {
  std::vector<Entry> old;
  old.swap(entries_);
  entries_.assign(capacity, Entry{});
  mask_ = capacity - 1;
  for (const Entry& e : old) {
    if (e.id == kEmpty) continue;
    size_t i = e.hash & mask_;
    while (entries_[i].id != kEmpty) i = (i + 1) & mask_;
    entries_[i] = e;
  }
}

void NameIndex::insert(uint32_t h, uint32_t id) {
  // At most three quarters full, so that a search ends soon at an empty entry.
  if (entries_.empty() || count_ + 1 > entries_.size() / 4 * 3) {
    rehash(entries_.empty() ? 16 : entries_.size() * 2);
  }
  size_t i = h & mask_;
  while (entries_[i].id != kEmpty) i = (i + 1) & mask_;
  entries_[i] = Entry{h, id};
  ++count_;
}

void NameIndex::erase(uint32_t* slot) {
  // Entries after the hole that would no longer be found past it move back into it.
  size_t hole = static_cast<size_t>(reinterpret_cast<Entry*>(reinterpret_cast<char*>(slot) -
                                                             offsetof(Entry, id)) -
                                    entries_.data());
  for (size_t j = (hole + 1) & mask_; entries_[j].id != kEmpty; j = (j + 1) & mask_) {
    const size_t home = entries_[j].hash & mask_;
    // The entry stays when its home lies cyclically in (hole, j].
    const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (stays) continue;
    entries_[hole] = entries_[j];
    hole = j;
  }
  entries_[hole].id = kEmpty;
  --count_;
}

}  // namespace zok
