// StreamBitRows in SSE2, which every x86-64 has: four columns a vector.
#include <emmintrin.h>

#include <algorithm>

#include "graphics/rows_bits.h"

namespace graphics {

// Turns columns of bits into rows of 32-bit pixels, sixteen columns a step. Column x has its words
// from words + x * h, and bit k of word i is row 32 * i + k. Each row written must start 16-byte
// aligned. Fewer than sixteen columns at the end are left to the caller, who gets the first one
// not written.
std::ptrdiff_t StreamBitRowsSse2(const std::uint32_t* words, std::uint32_t* shown, std::ptrdiff_t h,
                                 std::ptrdiff_t x1, std::ptrdiff_t x2, std::ptrdiff_t y1,
                                 std::ptrdiff_t y2, std::uint32_t* out, std::ptrdiff_t stride) {
  constexpr std::ptrdiff_t kBits = 32;
  const __m128i white = _mm_set1_epi32(0x00ffffff);
  std::ptrdiff_t x = x1;
  for (; x + 16 <= x2; x += 16) {
    for (std::ptrdiff_t i = y1 / kBits; i * kBits < y2; ++i) {
      // Four vectors of four columns' words each.
      __m128i w[4];
      for (int v = 0; v < 4; ++v) {
        const std::uint32_t* at = words + (x + 4 * v) * h + i;
        w[v] = _mm_setr_epi32(static_cast<int>(at[0]), static_cast<int>(at[h]),
                              static_cast<int>(at[2 * h]), static_cast<int>(at[3 * h]));
      }
      const std::ptrdiff_t top = i * kBits, first = std::max(top, y1),
                           end = std::min(top + kBits, y2);
      // A shift by 32 is undefined, so a full word is a case of its own. With y1 = 5 and y2 = 40,
      // word 0 keeps bits 5 to 31, word 1 bits 0 to 7.
      const std::uint32_t below = end - top == kBits ? ~0u : (1u << (end - top)) - 1;
      for (std::uint32_t rows = TakeChangedRows(words, shown, h, x * h + i, 16,
                                                below & ~((1u << (first - top)) - 1));
           rows != 0; rows &= rows - 1) {
        const int k = __builtin_ctz(rows);
        std::uint32_t* row = out + (top + k - y1) * stride + (x - x1);
        // The row's bit moved to the top, then spread over the lane.
        const __m128i up = _mm_cvtsi32_si128(static_cast<int>(kBits - 1 - k));
        for (int v = 0; v < 4; ++v) {
          const __m128i pixels = _mm_and_si128(_mm_srai_epi32(_mm_sll_epi32(w[v], up), 31), white);
          if (shown != nullptr)
            _mm_store_si128(reinterpret_cast<__m128i*>(row + 4 * v), pixels);
          else
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + 4 * v), pixels);
        }
      }
    }
  }
  // Streamed stores are weakly ordered; the fence puts them ahead of any store that follows.
  _mm_sfence();
  return x;
}

}  // namespace graphics
