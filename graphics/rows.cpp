#include "graphics/rows.h"

#include <algorithm>
#include <stdexcept>

#include "cpu/clones.h"

#if CPU_X86_64
#include "graphics/rows_sse2.h"
#endif

namespace graphics {

void CopyRows(const TBitmap& bitmap, const TRect& r, TPixel* out, std::ptrdiff_t stride,
              bool bypassCache) {
  const TBitmap::TColumnsView columns = bitmap.Columns();
  const std::ptrdiff_t h = columns.stride;
  auto column = [&](std::ptrdiff_t x) { return columns.first + x * h; };
#if CPU_X86_64
  std::ptrdiff_t x =
      CopyRowsByFour(columns.first, h, r.Left, r.Right, r.Top, r.Bottom, out, stride, bypassCache);
#else
  // Sixteen columns at a time, so that each row gets 64 bytes (a cache line) at once.
  static_cast<void>(bypassCache);
  std::ptrdiff_t x = r.Left;
  for (; x + 16 <= r.Right; x += 16) {
    const TPixel* first = column(x);
    TPixel* row = out + (x - r.Left);
    for (std::ptrdiff_t y = r.Top; y < r.Bottom; ++y, row += stride)
      for (std::ptrdiff_t i = 0; i < 16; ++i) row[i] = first[i * h + y];
  }
#endif
  // The columns left over, one at a time.
  for (; x < r.Right; ++x) {
    const TPixel* pixels = column(x);
    TPixel* row = out + (x - r.Left);
    for (std::ptrdiff_t y = r.Top; y < r.Bottom; ++y, row += stride) *row = pixels[y];
  }
}

namespace {

// Eight columns (fewer at the right edge: `count`) of rows y1 to y2 - 1 as one byte a row. Each
// row reads the eight columns at the same height, so the loop down the rows runs on vectors;
// a pixel's lowest bit is its bit, and any bit that differs from its lowest is a colour other
// than black or white.
template <bool kMsbFirst>
bool CopyByteColumn(const TPixel* const* columns, int count, std::ptrdiff_t y1, std::ptrdiff_t y2,
                    std::uint8_t* out, std::ptrdiff_t stride) {
  TPixel other = 0;
  for (std::ptrdiff_t y = y1; y < y2; ++y, out += stride) {
    unsigned byte = 0;
    for (int i = 0; i < count; ++i) {
      const TPixel p = columns[i][y];
      const TPixel bit = p & 1u;
      other |= (p ^ (0u - bit)) & 0x00ffffffu;
      byte |= bit << (kMsbFirst ? 7 - i : i);
    }
    *out = static_cast<std::uint8_t>(byte);
  }
  return other == 0;
}

}  // namespace

bool CopyRowBits(const TBitmap& bitmap, const TRect& r, std::uint8_t* out, std::ptrdiff_t stride,
                 bool msbFirst) {
  static_assert(ColorToPixel(clWhite) == 0x00ffffffu && ColorToPixel(clBlack) == 0);
  if (r.Left % 8 != 0) throw std::logic_error("CopyRowBits: left edge not on a byte");
  const TBitmap::TColumnsView pixels = bitmap.Columns();
  bool twoColours = true;
  for (std::ptrdiff_t x = r.Left; x < r.Right; x += 8, ++out) {
    const TPixel* columns[8];
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(8, r.Right - x));
    for (int i = 0; i < count; ++i) columns[i] = pixels.first + (x + i) * pixels.stride;
    twoColours &= msbFirst ? CopyByteColumn<true>(columns, count, r.Top, r.Bottom, out, stride)
                           : CopyByteColumn<false>(columns, count, r.Top, r.Bottom, out, stride);
  }
  return twoColours;
}

}  // namespace graphics
