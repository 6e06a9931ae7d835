#pragma once
// Fast search for the first of a few byte values, sixteen bytes at a time where the
// processor allows (SSE2, always there on x86-64); the loading passes spend most of
// their time looking for the next byte they must act on.

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zok {

// The first position in [from, n) whose byte is one of Cs, or n.
template <char... Cs>
inline size_t find_first_of(const char* d, size_t from, size_t n) {
  size_t k = from;
#if defined(__SSE2__)
  while (k + 16 <= n) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_set1_epi8(Cs)))), ...);
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    k += 16;
  }
#endif
  for (; k < n; ++k) {
    if (((d[k] == Cs) || ...)) return k;
  }
  return n;
}

}  // namespace zok
