// DeadBits in SSE2, which every x86-64 has: four cells a compare.
#include <emmintrin.h>

#include "life/dead_bits.h"

namespace life {

void DeadBitsSse2(const std::int32_t* cells, std::ptrdiff_t words, const std::uint8_t* which,
                  std::uint32_t* out) {
  const __m128i one = _mm_set1_epi32(1);
  for (std::ptrdiff_t i = 0; i < words; ++i, cells += 32) {
    // A skipped word leaves out[i] as it was.
    if (which != nullptr && which[i] == 0) continue;
    std::uint32_t alive = 0;
    for (int k = 0; k < 8; ++k) {
      const __m128i same =
          _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 4 * k)), one);
      // Four lanes give four bits, so group k fills bits 4k to 4k + 3: live cell 9 is lane 1 of
      // group 2, bit 9.
      alive |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) << (4 * k);
    }
    out[i] = ~alive;
  }
}

}  // namespace life
