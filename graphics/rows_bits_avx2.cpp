// StreamBitRows in AVX2 (this file is built for processors that have it): eight columns a vector.
// The file defines no function but its own, and calls none from a header (not even std::min): an
// inline function compiled here could otherwise stand in for the baseline's copy.
#include <immintrin.h>

#include "graphics/rows_bits.h"

namespace graphics {

std::ptrdiff_t StreamBitRowsAvx2(const std::uint32_t* words, std::uint32_t* shown, std::ptrdiff_t h,
                                 std::ptrdiff_t x1, std::ptrdiff_t x2, std::ptrdiff_t y1,
                                 std::ptrdiff_t y2, std::uint32_t* out, std::ptrdiff_t stride) {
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
      const std::uint32_t below = end - top == kBits ? ~0u : (1u << (end - top)) - 1;
      std::uint32_t rows = below & ~((1u << (first - top)) - 1);
      if (shown != nullptr) {
        std::uint32_t* const seen = shown + x * h + i;
        const int* seenAt = reinterpret_cast<const int*>(seen);
        const __m256i range = _mm256_set1_epi32(static_cast<int>(rows));
        // What differs, in the rows asked for, of each column.
        alignas(32) std::uint32_t difference[16];
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(difference),
            _mm256_and_si256(
                _mm256_xor_si256(left, _mm256_mask_i32gather_epi32(zero, seenAt, across, all, 4)),
                range));
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(difference + 8),
            _mm256_and_si256(_mm256_xor_si256(right, _mm256_mask_i32gather_epi32(
                                                         zero, seenAt + 8 * h, across, all, 4)),
                             range));
        rows = 0;
        for (int k = 0; k < 16; ++k) rows |= difference[k];
        if (rows != 0)
          for (int k = 0; k < 16; ++k) seen[k * h] ^= difference[k];
      }
      for (; rows != 0; rows &= rows - 1) {
        const int k = __builtin_ctz(rows);
        std::uint32_t* row = out + (top + k - y1) * stride + (x - x1);
        // The row's bit moved to the top, then spread over the lane.
        const __m128i up = _mm_cvtsi32_si128(static_cast<int>(kBits - 1 - k));
        const __m256i leftPixels = _mm256_and_si256(
                          _mm256_srai_epi32(_mm256_sll_epi32(left, up), 31), white),
                      rightPixels = _mm256_and_si256(
                          _mm256_srai_epi32(_mm256_sll_epi32(right, up), 31), white);
        if (shown != nullptr) {
          _mm256_store_si256(reinterpret_cast<__m256i*>(row), leftPixels);
          _mm256_store_si256(reinterpret_cast<__m256i*>(row + 8), rightPixels);
        } else {
          _mm256_stream_si256(reinterpret_cast<__m256i*>(row), leftPixels);
          _mm256_stream_si256(reinterpret_cast<__m256i*>(row + 8), rightPixels);
        }
      }
    }
  }
  _mm_sfence();
  return x;
}

}  // namespace graphics
