#include "lexicon/name_index.hpp"

#include <algorithm>

namespace zok {

void NameIndex::clear() {
  for (Entry& e : entries_) e.id = kEmpty;
  count_ = 0;
}

// The table is at most three quarters full, so that a search ends soon at an empty
// entry.
void NameIndex::reserve(size_t n) {
  const size_t capacity = std::max<size_t>(16, n + n / 3 + 1);
  if (capacity > entries_.size()) rehash(capacity);
}

void NameIndex::rehash(size_t capacity) {
  std::vector<Entry> old;
  old.swap(entries_);
  entries_.assign(capacity, Entry{});
  for (const Entry& e : old) {
    if (e.id == kEmpty) continue;
    size_t i = home(e.hash);
    while (entries_[i].id != kEmpty) i = next(i);
    entries_[i] = e;
  }
}

void NameIndex::insert(uint32_t h, uint32_t id) {
  if (count_ + 1 > entries_.size() / 4 * 3) rehash(std::max<size_t>(16, entries_.size() * 2));
  size_t i = home(h);
  while (entries_[i].id != kEmpty) i = next(i);
  entries_[i] = Entry{h, id};
  ++count_;
}

void NameIndex::erase(uint32_t* slot) {
  // Entries after the hole that would no longer be found past it move back into it.
  size_t hole = static_cast<size_t>(reinterpret_cast<Entry*>(reinterpret_cast<char*>(slot) -
                                                             offsetof(Entry, id)) -
                                    entries_.data());
  for (size_t j = next(hole); entries_[j].id != kEmpty; j = next(j)) {
    const size_t at = home(entries_[j].hash);
    // The entry stays when its home lies cyclically in (hole, j].
    const bool stays = hole < j ? (at > hole && at <= j) : (at > hole || at <= j);
    if (stays) continue;
    entries_[hole] = entries_[j];
    hole = j;
  }
  entries_[hole].id = kEmpty;
  --count_;
}

}  // namespace zok
