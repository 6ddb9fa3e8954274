#include "graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if GRAPHICS_X86_64
#include "graphics/rows_sse2.h"
#endif

namespace graphics {

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int32_t oldWidth = Width(), oldHeight = Height();
  if (width == oldWidth && height == oldHeight) return;
  FinishPending();

  // Everything allocated before anything changes: running out of memory leaves the old picture.
  const auto stride = static_cast<std::size_t>(ColumnStrideFor(height));
  auto pixels =
      AllocateLines(kLinePixels + static_cast<std::size_t>(width) * stride, ColorToPixel(clWhite));
  const std::int32_t keepWidth = std::min(width, oldWidth),
                     keepHeight = std::min(height, oldHeight);
  for (std::int32_t x = 0; x < keepWidth; ++x)
    std::memcpy(pixels.get() + kLinePixels + static_cast<std::size_t>(x) * stride, Column(x),
                static_cast<std::size_t>(keepHeight) * sizeof(TPixel));
  TTileGrid tiles(width, height);

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, oldWidth, width});
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, oldHeight, height});
  changedAll_ = true;

  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  changedTiles_ = std::move(tiles);
  Changed();
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, const TColor* colors,
                     std::int32_t stride) {
  BeginUpdate();
  SetSize(width, height);
  FinishPending();  // nothing kept aside lands on the new picture
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      pixels_[Index(x, y)] = ColorToPixel(colors[static_cast<std::ptrdiff_t>(y) * stride + x]);
  changedAll_ = true;
  EndUpdate();
}

void TBitmap::EndUpdate() {
  if (updateDepth_ == 0) throw std::logic_error("TBitmap::EndUpdate without BeginUpdate");
  --updateDepth_;
  Changed();
}

void TBitmap::Changed() {
  if (updateDepth_ > 0) return;
  const TBitmapChange change = TakeChange();
  if (OnChange && !change.IsEmpty()) OnChange(change);
}

TBitmapChange TBitmap::TakeChange() {
  FinishPending();
  TBitmapChange change;
  if (changedAll_) {
    change.repaint.push_back(
        {0, 0, std::max(resizedExtent_.Right, Width()), std::max(resizedExtent_.Bottom, Height())});
    if (change.repaint.back().IsEmpty()) change.repaint.clear();
    changedTiles_.Clear();
    changedAll_ = false;
    resizedExtent_ = {};
    return change;
  }
  change.repaint = changedTiles_.TakeRuns();
  return change;
}

void TBitmap::CopyRows(const TRect& r, TPixel* out, std::ptrdiff_t stride, bool bypassCache) const {
  FinishPending();
  const std::ptrdiff_t h = ColumnStride();
#if GRAPHICS_X86_64
  std::ptrdiff_t x = CopyRowsByFour(pixels_.get() + Index(0, 0), h, r.Left, r.Right, r.Top,
                                    r.Bottom, out, stride, bypassCache);
#else
  // Sixteen columns at a time, so that each row gets 64 bytes (a cache line) at once.
  static_cast<void>(bypassCache);
  std::ptrdiff_t x = r.Left;
  for (; x + 16 <= r.Right; x += 16) {
    const TPixel* column = Column(x);
    TPixel* row = out + (x - r.Left);
    for (std::ptrdiff_t y = r.Top; y < r.Bottom; ++y, row += stride)
      for (std::ptrdiff_t i = 0; i < 16; ++i) row[i] = column[i * h + y];
  }
#endif
  // The columns left over, one at a time.
  for (; x < r.Right; ++x) {
    const TPixel* column = Column(x);
    TPixel* row = out + (x - r.Left);
    for (std::ptrdiff_t y = r.Top; y < r.Bottom; ++y, row += stride) *row = column[y];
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

bool TBitmap::CopyRowBits(const TRect& r, std::uint8_t* out, std::ptrdiff_t stride,
                          bool msbFirst) const {
  static_assert(ColorToPixel(clWhite) == 0x00ffffffu && ColorToPixel(clBlack) == 0);
  if (r.Left % 8 != 0) throw std::logic_error("TBitmap::CopyRowBits: left edge not on a byte");
  FinishPending();
  bool twoColours = true;
  for (std::ptrdiff_t x = r.Left; x < r.Right; x += 8, ++out) {
    const TPixel* columns[8];
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(8, r.Right - x));
    for (int i = 0; i < count; ++i) columns[i] = Column(x + i);
    twoColours &= msbFirst ? CopyByteColumn<true>(columns, count, r.Top, r.Bottom, out, stride)
                           : CopyByteColumn<false>(columns, count, r.Top, r.Bottom, out, stride);
  }
  return twoColours;
}

}  // namespace graphics
