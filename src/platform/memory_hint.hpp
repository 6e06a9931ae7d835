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

}  // namespace zok
