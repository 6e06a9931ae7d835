#pragma once
// An index of names under case folding: an open-addressing table of 32-bit ids, each
// beside the folded hash of its name. The owner keeps the names (in the quest text, in
// its variables) and tells the index, when it compares, which name an id has; the
// index holds eight bytes an entry and allocates only when it grows.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lexicon/fold.hpp"

namespace zok {

class NameIndex {
 public:
  // The hash a name is kept under: equal for names equal under folding. The hash of
  // a name that begins with a known prefix can start from the prefix's hash.
  static constexpr uint32_t kEmptyHash = 2166136261u;
  static uint32_t hash(std::string_view name, uint32_t h = kEmptyHash) {
    const auto& ft = fold_table();
    for (char c : name) {
      h ^= ft[static_cast<uint8_t>(c)];
      h *= 16777619u;
    }
    return h;
  }

  size_t size() const { return count_; }
  void clear();
  // Makes room for n entries in all, so that adding them allocates nothing more.
  void reserve(size_t n);

  // The id kept for a name equal to `name` under folding (h its hash), or nullptr;
  // name_of(id) gives the name of a kept id. The id may be changed in place.
  template <class NameOf>
  uint32_t* find(std::string_view name, uint32_t h, const NameOf& name_of) {
    const size_t at = position(name, h, name_of);
    return at == kNowhere ? nullptr : &entries_[at].id;
  }
  template <class NameOf>
  const uint32_t* find(std::string_view name, uint32_t h, const NameOf& name_of) const {
    const size_t at = position(name, h, name_of);
    return at == kNowhere ? nullptr : &entries_[at].id;
  }

  // Asks the processor to fetch the place where a search for hash h begins: a table
  // filled from a list of names can look one name up while the next ones arrive.
  void prefetch(uint32_t h) const {
    if (!entries_.empty()) __builtin_prefetch(&entries_[home(h)]);
  }

  // Adds an id for a name that is not there yet (h its hash).
  void insert(uint32_t h, uint32_t id);
  // Removes the entry whose id `slot` points at (a result of find).
  void erase(uint32_t* slot);

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Entry {
    uint32_t hash = 0;
    uint32_t id = kEmpty;
  };
  static constexpr size_t kNowhere = SIZE_MAX;
  template <class NameOf>
  size_t position(std::string_view name, uint32_t h, const NameOf& name_of) const {
    if (count_ == 0) return kNowhere;
    for (size_t i = home(h);; i = next(i)) {
      const Entry& e = entries_[i];
      if (e.id == kEmpty) return kNowhere;
      if (e.hash == h && compare_nocase(name_of(e.id), name) == 0) return i;
    }
  }
  // Where the search for hash h begins: the hash scaled to the table's size, which
  // need not be a power of two (a table just large enough takes less memory).
  size_t home(uint32_t h) const {
    return static_cast<size_t>((static_cast<uint64_t>(h) * entries_.size()) >> 32);
  }
  size_t next(size_t i) const { return i + 1 == entries_.size() ? 0 : i + 1; }
  // Rebuilds the table with `capacity` entries.
  void rehash(size_t capacity);

  std::vector<Entry> entries_;
  size_t count_ = 0;
};

// Calls each(i, h) for every i in [0, n), h being hash_of(i), in order; the index
// places of the hashes a few names ahead are fetched meanwhile, so that filling a
// large index waits for memory far less often.
template <class HashOf, class Each>
void for_each_hash_ahead(const NameIndex& index, uint32_t n, const HashOf& hash_of,
                         const Each& each) {
  constexpr uint32_t kAhead = 8;
  uint32_t ring[kAhead];
  for (uint32_t i = 0; i < n && i < kAhead; ++i) {
    ring[i] = hash_of(i);
    index.prefetch(ring[i]);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t h = ring[i % kAhead];
    if (i + kAhead < n) {
      ring[i % kAhead] = hash_of(i + kAhead);
      index.prefetch(ring[i % kAhead]);
    }
    each(i, h);
  }
}

}  // namespace zok
