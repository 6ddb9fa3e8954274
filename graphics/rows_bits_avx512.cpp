// StreamBitRows in AVX-512 (this file is built for processors that have it): sixteen columns a
// vector, a row of them one test of each word's bit and one store of a cache line. The file
// defines no function but its own, and calls none from a header (not even std::min): an inline
// function compiled here could otherwise stand in for the baseline's copy.
#include <immintrin.h>

#include "graphics/rows_bits.h"

namespace graphics {

std::ptrdiff_t StreamBitRowsAvx512(const std::uint32_t* words, std::ptrdiff_t h, std::ptrdiff_t x1,
                                   std::ptrdiff_t x2, std::ptrdiff_t y1, std::ptrdiff_t y2,
                                   std::uint32_t* out, std::ptrdiff_t stride) {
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
      std::uint32_t* row = out + (first - y1) * stride + (x - x1);
      __m512i bit = _mm512_set1_epi32(static_cast<int>(1u << (first - top)));
      for (std::ptrdiff_t y = first; y < end; ++y, row += stride) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(row),
                            _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(column, bit), white));
        bit = _mm512_add_epi32(bit, bit);
      }
    }
  }
  _mm_sfence();
  return x;
}

}  // namespace graphics
