// DeadBits in AVX-512 (this file is built for processors that have it): sixteen cells a compare,
// whose mask is the bits.
#include <immintrin.h>

#include "life/dead_bits.h"

namespace life {

void DeadBitsAvx512(const std::int32_t* cells, std::ptrdiff_t words, const std::uint8_t* which,
                    std::uint32_t* out) {
  const __m512i one = _mm512_set1_epi32(1);
  for (std::ptrdiff_t i = 0; i < words; ++i, cells += 32) {
    if (which != nullptr && which[i] == 0) continue;
    const __mmask16 low = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(cells), one),
                    high = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(cells + 16), one);
    out[i] = static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
  }
}

}  // namespace life
