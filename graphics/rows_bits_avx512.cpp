// StreamBitRows in AVX-512 (this file is built for processors that have it): sixteen columns a
// vector, a row of them one test of each word's bit and one store of a cache line, for the rows
// that changed. The file defines no function but its own, and calls none from a header (not even
// std::min): an inline function compiled here could otherwise stand in for the baseline's copy.
#include <immintrin.h>

#include "graphics/rows_bits.h"

namespace graphics {

std::ptrdiff_t StreamBitRowsAvx512(const std::uint32_t* words, std::uint32_t* shown,
                                   std::ptrdiff_t h, std::ptrdiff_t x1, std::ptrdiff_t x2,
                                   std::ptrdiff_t y1, std::ptrdiff_t y2, std::uint32_t* out,
                                   std::ptrdiff_t stride) {
  constexpr std::ptrdiff_t kBits = 32;
  const __m512i white = _mm512_set1_epi32(0x00ffffff);
  // The sixteen columns' distances from the first, in words.
  const __m512i across =
      _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm512_set1_epi32(static_cast<int>(h)));
  std::ptrdiff_t x = x1;
  for (; x + 16 <= x2; x += 16) {
    for (std::ptrdiff_t i = y1 / kBits; i * kBits < y2; ++i) {
      // Masked, from zeros: GCC 12 warns that the plain gather's undefined start may be read.
      const __m512i column =
          _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xffff, across, words + x * h + i, 4);
      const std::ptrdiff_t top = i * kBits, first = top > y1 ? top : y1,
                           end = top + kBits < y2 ? top + kBits : y2;
      const std::uint32_t below = end - top == kBits ? ~0u : (1u << (end - top)) - 1;
      std::uint32_t rows = below & ~((1u << (first - top)) - 1);
      if (shown != nullptr) {
        std::uint32_t* const seen = shown + x * h + i;
        const __m512i before =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xffff, across, seen, 4);
        const __m512i difference = _mm512_and_si512(_mm512_xor_si512(column, before),
                                                    _mm512_set1_epi32(static_cast<int>(rows)));
        // Folded in halves (the library's reduction reads an undefined vector GCC 12 warns of).
        const __m256i half = _mm256_or_si256(_mm512_maskz_extracti64x4_epi64(0xff, difference, 0),
                                             _mm512_maskz_extracti64x4_epi64(0xff, difference, 1));
        __m128i quarter =
            _mm_or_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
        quarter = _mm_or_si128(quarter, _mm_shuffle_epi32(quarter, 0x4e));
        quarter = _mm_or_si128(quarter, _mm_shuffle_epi32(quarter, 0xb1));
        rows = static_cast<std::uint32_t>(_mm_cvtsi128_si32(quarter));
        if (rows != 0)
          _mm512_i32scatter_epi32(seen, across, _mm512_xor_si512(before, difference), 4);
      }
      for (; rows != 0; rows &= rows - 1) {
        const int k = __builtin_ctz(rows);
        auto* const row = reinterpret_cast<__m512i*>(out + (top + k - y1) * stride + (x - x1));
        const __m512i pixels = _mm512_maskz_mov_epi32(
            _mm512_test_epi32_mask(column, _mm512_set1_epi32(1 << k)), white);
        if (shown != nullptr)
          _mm512_store_si512(row, pixels);
        else
          _mm512_stream_si512(row, pixels);
      }
    }
  }
  _mm_sfence();
  return x;
}

}  // namespace graphics
