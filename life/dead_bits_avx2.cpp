// DeadBits in AVX2 (this file is built for processors that have it): eight cells a compare.
#include <immintrin.h>

#include "life/dead_bits.h"

namespace life {

void DeadBitsAvx2(const std::int32_t* cells, std::ptrdiff_t words, const std::uint8_t* which,
                  std::uint32_t* out) {
  const __m256i one = _mm256_set1_epi32(1);
  for (std::ptrdiff_t i = 0; i < words; ++i, cells += 32) {
    if (which != nullptr && which[i] == 0) continue;
    std::uint32_t alive = 0;
    for (int k = 0; k < 4; ++k) {
      const __m256i same = _mm256_cmpeq_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + 8 * k)), one);
      alive |= static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) << (8 * k);
    }
    out[i] = ~alive;
  }
}

}  // namespace life
