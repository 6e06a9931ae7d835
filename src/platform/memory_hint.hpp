#pragma once
// Hints to the system about memory. Only hints: nothing depends on them.

#include <cstddef>

namespace zok {

// A large block about to be written once from end to end: asking for huge pages
// before the first write saves most of the page faults.
void advise_huge_pages(void* data, size_t size);

// The pages between `from` and `to` will not be read before they are written again:
// the system may take them back (a huge page only partly used gives back the rest).
void release_unused_pages(void* from, void* to);

// A run that allocates much and frees little before it ends (--check of a long quest):
// `room` bytes are taken for the allocations to come at once and asked for in huge
// pages, every thread allocates from them, and what is freed is kept for the next
// allocations instead of going back to the system. A page costs a fault whatever its
// size, and on some systems (virtual machines) a fault is dear. Call it before other
// threads start.
void prepare_for_many_allocations(size_t room);

}  // namespace zok
