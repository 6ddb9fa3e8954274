#include "graphics/rows_sse2.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace graphics {
namespace {

using TPixel = std::uint32_t;

// Pixels (x .. x+3, y .. y+3) turned over in registers: four reads down four columns `h` apart,
// four writes along four rows `stride` apart. With `stream` the writes go around the caches
// (they must be 16-byte aligned).
inline void CopyBlock4x4(const TPixel* column, std::ptrdiff_t h, TPixel* row, std::ptrdiff_t stride,
                         bool stream = false) {
  auto load = [](const TPixel* at) {
    return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  };
  auto store = [stream](TPixel* at, __m128 value) {
    if (stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(at), _mm_castps_si128(value));
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_castps_si128(value));
  };
  __m128 c0 = load(column), c1 = load(column + h), c2 = load(column + 2 * h),
         c3 = load(column + 3 * h);
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  store(row, c0);
  store(row + stride, c1);
  store(row + 2 * stride, c2);
  store(row + 3 * stride, c3);
}

}  // namespace

std::ptrdiff_t CopyRowsByFour(const TPixel* pixels, std::ptrdiff_t h, std::ptrdiff_t x1,
                              std::ptrdiff_t x2, std::ptrdiff_t y1, std::ptrdiff_t y2, TPixel* out,
                              std::ptrdiff_t stride, bool bypassCache) {
  std::ptrdiff_t x = x1;
  // Sixteen columns at a time, so that each row gets 64 bytes (a cache line) at once. With four,
  // each line of the rows would be written in four visits a whole column of rows apart, and a
  // tall picture's rows do not stay in the cache in between.
  const bool stream =
      bypassCache && reinterpret_cast<std::uintptr_t>(out) % 16 == 0 && stride % 4 == 0;
  for (; x + 16 <= x2; x += 16) {
    const TPixel* column = pixels + x * h;
    TPixel* row = out + (x - x1);
    std::ptrdiff_t y = y1;
    for (; y + 4 <= y2; y += 4, row += 4 * stride)
      for (std::ptrdiff_t i = 0; i < 16; i += 4)
        CopyBlock4x4(column + i * h + y, h, row + i, stride, stream);
    for (; y < y2; ++y, row += stride)
      for (std::ptrdiff_t i = 0; i < 16; ++i) row[i] = column[i * h + y];
  }
  // The streamed rows are in memory before anything that follows, such as a request that has
  // another process read them.
  if (stream) _mm_sfence();
  for (; x + 4 <= x2; x += 4) {
    const TPixel* column = pixels + x * h;
    TPixel* row = out + (x - x1);
    std::ptrdiff_t y = y1;
    for (; y + 4 <= y2; y += 4, row += 4 * stride) CopyBlock4x4(column + y, h, row, stride);
    for (; y < y2; ++y, row += stride)
      for (std::ptrdiff_t i = 0; i < 4; ++i) row[i] = column[i * h + y];
  }
  return x;
}

}  // namespace graphics
