#pragma once
// A set of 64-bit keys (any but the all-ones key) in one block, for the many keys a
// long quest may give (places of findings, statements read): open addressing, with
// twice the room of the keys at least.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zok {

class KeySet {
 public:
  // Adds key; false when it was there.
  bool insert(uint64_t key) {
    if (2 * (count_ + 1) > slots_.size()) grow(slots_.empty() ? 64 : 2 * slots_.size());
    uint64_t& slot = slots_[find(key)];
    if (slot == key) return false;
    slot = key;
    ++count_;
    return true;
  }
  bool contains(uint64_t key) const { return !slots_.empty() && slots_[find(key)] == key; }
  // Makes room for n keys in all, so that adding them moves nothing.
  void reserve(size_t n) {
    size_t room = 64;
    while (room < 2 * n) room *= 2;
    if (room > slots_.size()) grow(room);
  }

 private:
  static constexpr uint64_t kEmpty = UINT64_MAX;
  // The slot that holds key, or the empty one where it would go.
  size_t find(uint64_t key) const {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[i] != key && slots_[i] != kEmpty) i = (i + 1) & mask;
    return i;
  }
  void grow(size_t room) {
    std::vector<uint64_t> old(room, kEmpty);
    old.swap(slots_);
    for (uint64_t key : old) {
      if (key != kEmpty) slots_[find(key)] = key;
    }
  }
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

}  // namespace zok
