#pragma once
// Fast search for the first of a few byte values, sixteen bytes at a time where the
// processor allows (SSE2, always there on x86-64); the loading passes spend most of
// their time looking for the next byte they must act on.

#include <cstddef>
#include <cstring>
#include <string_view>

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

// The first position of word (two bytes long at least) in the n bytes at d, or
// std::string_view::npos. Sixteen places are tried at once by their first and last
// bytes, so that a text full of the word's first letter is still passed quickly.
inline size_t find_word(const char* d, size_t n, std::string_view word) {
  const size_t m = word.size();
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(word[0]);
  const __m128i last = _mm_set1_epi8(word[m - 1]);
  while (k + m - 1 + 16 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k + m - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const size_t at = k + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(d + at + 1, word.data() + 1, m - 2) == 0) return at;
      mask &= mask - 1;
    }
    k += 16;
  }
#endif
  for (; k + m <= n; ++k) {
    if (d[k] == word[0] && std::memcmp(d + k, word.data(), m) == 0) return k;
  }
  return std::string_view::npos;
}

}  // namespace zok
