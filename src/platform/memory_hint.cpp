#include "platform/memory_hint.hpp"

#include <cstdint>

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zok {

void advise_huge_pages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (size < 2 * kHuge) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (at + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (at + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void release_unused_pages(void* from, void* to) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
  (void)from;
  (void)to;
#endif
}

void prepare_for_many_allocations(size_t room) {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  // One heap for every thread; blocks of any size taken from it (the text of a long
  // quest too: its own pages cost more faults than the heap's), never given back while
  // the run lasts.
  constexpr int kNever = 1 << 30;
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kNever);
  mallopt(M_TRIM_THRESHOLD, kNever);
  // The heap grown by `room` at once: freed, the block stays the heap's top, from which
  // the allocations to come are cut.
  void* block = std::malloc(room);
  if (block == nullptr) return;
  advise_huge_pages(block, room);
  std::free(block);
#else
  (void)room;
#endif
}

}  // namespace zok
