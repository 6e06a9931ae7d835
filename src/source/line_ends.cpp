#include "source/line_ends.hpp"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zok {

namespace {

// The first LF in d[from, n) that no CR precedes, or n. Sixteen bytes at a time where
// the processor allows: a DOS file is searched to its end for none.
size_t find_lone_lf(const char* d, size_t from, size_t n) {
  size_t k = from;
  if (k == 0) {
    if (n == 0 || d[0] == '\n') return 0;
    k = 1;
  }
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (k + 16 <= n) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k - 1));
    const int mask = _mm_movemask_epi8(
        _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(here, lf)));
    if (mask != 0) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    k += 16;
  }
#endif
  for (; k < n; ++k) {
    if (d[k] == '\n' && d[k - 1] != '\r') return k;
  }
  return n;
}

}  // namespace

void settle_line_ends(std::string& text) {
  const char* d = text.data();
  const size_t n = text.size();
  size_t lone = find_lone_lf(d, 0, n);
  if (lone == n) return;
  size_t count = 0;
  for (size_t k = lone; k < n; k = find_lone_lf(d, k + 1, n)) ++count;
  std::string settled;
  settled.reserve(n + count);
  size_t from = 0;
  for (; lone < n; lone = find_lone_lf(d, lone + 1, n)) {
    settled.append(d + from, lone - from);
    settled.push_back('\r');
    from = lone;  // the LF itself goes with the next run
  }
  settled.append(d + from, n - from);
  text.swap(settled);
}

}  // namespace zok
