// StreamBitRows in AVX2 (this file is built for processors that have it): eight columns a vector.
// The file defines no function but its own, and calls none from a header (not even std::min): an
// inline function compiled here could otherwise stand in for the baseline's copy.
#include <immintrin.h>

#include "graphics/rows_bits.h"

namespace graphics {

std::ptrdiff_t StreamBitRowsAvx2(const std::uint32_t* words, std::ptrdiff_t h, std::ptrdiff_t x1,
                                 std::ptrdiff_t x2, std::ptrdiff_t y1, std::ptrdiff_t y2,
                                 std::uint32_t* out, std::ptrdiff_t stride) {
  constexpr std::ptrdiff_t kBits = 32;
  const __m256i white = _mm256_set1_epi32(0x00ffffff);
  // The eight columns' distances from the first, in words.
  const __m256i across = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                            _mm256_set1_epi32(static_cast<int>(h)));
  std::ptrdiff_t x = x1;
  for (; x + 16 <= x2; x += 16) {
    for (std::ptrdiff_t i = y1 / kBits; i * kBits < y2; ++i) {
      const int* at = reinterpret_cast<const int*>(words + x * h + i);
      // Masked, from zeros: GCC 12 warns that the plain gather's undefined start may be read.
      const __m256i all = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
      const __m256i left = _mm256_mask_i32gather_epi32(zero, at, across, all, 4),
                    right = _mm256_mask_i32gather_epi32(zero, at + 8 * h, across, all, 4);
      const std::ptrdiff_t top = i * kBits, first = top > y1 ? top : y1,
                           end = top + kBits < y2 ? top + kBits : y2;
      std::uint32_t* row = out + (first - y1) * stride + (x - x1);
      for (std::ptrdiff_t y = first; y < end; ++y, row += stride) {
        // The row's bit moved to the top, then spread over the lane.
        const __m128i up = _mm_cvtsi32_si128(static_cast<int>(kBits - 1 - (y - top)));
        _mm256_stream_si256(
            reinterpret_cast<__m256i*>(row),
            _mm256_and_si256(_mm256_srai_epi32(_mm256_sll_epi32(left, up), 31), white));
        _mm256_stream_si256(
            reinterpret_cast<__m256i*>(row + 8),
            _mm256_and_si256(_mm256_srai_epi32(_mm256_sll_epi32(right, up), 31), white));
      }
    }
  }
  _mm_sfence();
  return x;
}

}  // namespace graphics
