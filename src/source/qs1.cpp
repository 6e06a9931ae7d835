/*
 * Applies the self-inverse qs1 mapping in place, leaving bytes at or below the threshold
 * unchanged.
 */
#include "source/qs1.hpp"

namespace zok {

void qs1_scramble(char* bytes, size_t length) {
  auto* p = reinterpret_cast<unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) {
    if (p[i] > kQs1Threshold) p[i] = static_cast<unsigned char>(kQs1Key - p[i]);
  }
}

}  // namespace zok
