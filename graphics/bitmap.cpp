#include "graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "cpu/clones.h"
#include "graphics/tiles.h"
#if GRAPHICS_X86_64
#include "graphics/rows_sse2.h"
#endif

namespace graphics {
namespace {

constexpr std::size_t kLineBytes = 64;

// The loops that note which tiles changed: the plain ones where no intrinsics for the processor's
// vectors measured faster (tiles.h). On x86-64 that is the baseline alone, so they are built once,
// not cloned.
void CopyColumnPlain(TPixel* column, const TPixel* source, std::ptrdiff_t y1, std::ptrdiff_t y2,
                     std::uint8_t* flags, std::ptrdiff_t across) {
  tiles::CopyColumn<tiles::PlainTile>(column, source, y1, y2, flags, across);
}

void FlagChangedTilesPlain(TPixel* changes, std::ptrdiff_t height, std::uint8_t* flags,
                           std::ptrdiff_t across) {
  tiles::FlagChangedTiles<tiles::PlainTile>(changes, height, flags, across);
}

const tiles::Loops& ChooseLoops() {
  static const tiles::Loops plain{CopyColumnPlain, FlagChangedTilesPlain};
#if GRAPHICS_X86_64
  switch (cpu::ClonesRun()) {
    case cpu::Vectors::kAvx512:
      return tiles::kAvx512Loops;
    case cpu::Vectors::kAvx2:
      return tiles::kAvx2Loops;
    case cpu::Vectors::kBaseline:
      break;
  }
#endif
  return plain;
}

const tiles::Loops& Loops() {
  static const tiles::Loops& chosen = ChooseLoops();
  return chosen;
}

}  // namespace

TBitmap::TBitmap() : canvas_(*this) {}

void TCanvas::FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  TBitmap& b = bitmap_;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, b.Width());
  y2 = std::min(y2, b.Height());
  if (x1 >= x2 || y1 >= y2) return;
  // Squares one below the other in the same columns make one band: its column is written once
  // and copied over the band's columns when the band ends.
  const bool extendsBand = b.bandRight_ == x2 && b.bandLeft_ == x1 && b.bandBottom_ == y1;
  if (!extendsBand) {
    b.FinishPending();
    b.bandLeft_ = x1;
    b.bandRight_ = x2;
    b.bandTop_ = y1;
  }
  std::fill(b.bandColumn_.get() + y1, b.bandColumn_.get() + y2, ColorToPixel(Brush.Color));
  b.bandBottom_ = y2;
  if (b.updateDepth_ == 0) b.Changed();
}

TCanvas::TPixels TCanvas::Pixels() {
  if (bitmap_.updateDepth_ == 0) throw std::logic_error("TCanvas::Pixels outside an update");
  TPixels pixels;
  pixels.canvas_ = this;
  pixels.changes_ = bitmap_.columnChanges_;
  pixels.height_ = bitmap_.Height();
  return pixels;
}

TCanvas::TPixels::TOpened TCanvas::TPixels::Open(TCanvas& canvas, std::int32_t x,
                                                 std::int32_t size) {
  TBitmap& b = canvas.bitmap_;
  const std::ptrdiff_t first = std::max<std::ptrdiff_t>(x, 0),
                       last = std::min<std::ptrdiff_t>(std::ptrdiff_t{x} + size, b.width_) - 1;
  if (first > last) return {nullptr, 0};
  b.FinishPending();
  b.openColumn_ = first;
  b.openColumns_ = last - first + 1;
  return {b.Column(first), last > first ? b.ColumnStride() : 0};
}

void TCanvas::TPixels::Fill(TCanvas& canvas, TColor color, std::int32_t x, std::int32_t size,
                            std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  canvas.Brush.Color = color;
  canvas.FillRect(x1, y1, x2, y2);
  Open(canvas, x, size);  // after the fill's band is copied, so that it lands under later stores
}

TCanvas::TSquares TCanvas::Squares() {
  if (bitmap_.updateDepth_ == 0) throw std::logic_error("TCanvas::Squares outside an update");
  TSquares squares;
  squares.canvas_ = this;
  squares.band_ = TSquares::Band(bitmap_);
  return squares;
}

TCanvas::TSquares::TBand TCanvas::TSquares::Band(const TBitmap& b) {
  TBand band{b.bandColumn_.get(),
             &b.bandBottom_,
             1,
             0,  // no band: nothing extends it
             static_cast<std::int32_t>(b.bandBottom_),
             b.Height()};
  if (b.bandRight_ != 0) {
    band.left = static_cast<std::int32_t>(b.bandLeft_);
    band.right = static_cast<std::int32_t>(b.bandRight_);
  }
  return band;
}

TCanvas::TSquares::TBand TCanvas::TSquares::Fill(TCanvas& canvas, TColor color, std::int32_t x1,
                                                 std::int32_t y1, std::int32_t x2,
                                                 std::int32_t y2) {
  canvas.Brush.Color = color;
  canvas.FillRect(x1, y1, x2, y2);
  return Band(canvas.bitmap_);
}

void TBitmap::CompleteBand() const {
  const TPixel* source = bandColumn_.get();
  const std::ptrdiff_t right = bandRight_;
  bandRight_ = 0;
  for (std::ptrdiff_t x = bandLeft_; x < right; ++x)
    Loops().copyColumn(Column(x), source, bandTop_, bandBottom_,
                       changedTiles_.Flags() + x / kTileWidth, changedTiles_.Across());
}

void TBitmap::TAlignedDelete::operator()(TPixel* p) const {
  ::operator delete[](p, std::align_val_t{kLineBytes});
}

void TBitmap::CloseColumn() const {
  const std::ptrdiff_t first = openColumn_ / kTileWidth,
                       last = (openColumn_ + openColumns_ - 1) / kTileWidth;
  openColumn_ = -1;
  std::uint8_t* const flags = changedTiles_.Flags();
  const std::ptrdiff_t across = changedTiles_.Across();
  if (first == last) {
    Loops().flagChangedTiles(columnChanges_, height_, flags + first, across);
    return;
  }
  // The columns' changes are noted together: columns in two tile columns flag both alike.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(changedTiles_.Down()), 0);
  Loops().flagChangedTiles(columnChanges_, height_, rows.data(), 1);
  for (std::ptrdiff_t ty = 0; ty < changedTiles_.Down(); ++ty)
    for (std::ptrdiff_t tx = first; tx <= last; ++tx)
      flags[ty * across + tx] |= rows[static_cast<std::size_t>(ty)];
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int32_t oldWidth = Width(), oldHeight = Height();
  if (width == oldWidth && height == oldHeight) return;
  FinishPending();

  // Everything allocated before anything changes: running out of memory leaves the old picture.
  static_assert(kLinePixels * sizeof(TPixel) == kLineBytes);
  auto allocate = [](std::size_t count, TPixel value) {
    std::unique_ptr<TPixel[], TAlignedDelete> block(static_cast<TPixel*>(
        ::operator new[](count * sizeof(TPixel), std::align_val_t{kLineBytes})));
    std::fill_n(block.get(), count, value);
    return block;
  };
  const auto stride = static_cast<std::size_t>(ColumnStrideFor(height));
  auto pixels =
      allocate(kLinePixels + static_cast<std::size_t>(width) * stride, ColorToPixel(clWhite));
  const std::int32_t keepWidth = std::min(width, oldWidth),
                     keepHeight = std::min(height, oldHeight);
  for (std::int32_t x = 0; x < keepWidth; ++x)
    std::memcpy(pixels.get() + kLinePixels + static_cast<std::size_t>(x) * stride, Column(x),
                static_cast<std::size_t>(keepHeight) * sizeof(TPixel));
  // A line of spare entries on either side of the column's.
  auto changes = allocate(static_cast<std::size_t>(height + 2 * kLinePixels), TPixel{0});
  auto band = std::make_unique_for_overwrite<TPixel[]>(static_cast<std::size_t>(height) +
                                                       TCanvas::TSquares::kChunk);
  TTileGrid tiles(width, height);

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, oldWidth, width});
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, oldHeight, height});
  changedAll_ = true;

  pixels_ = std::move(pixels);
  columnChangesBlock_ = std::move(changes);
  columnChanges_ = columnChangesBlock_.get() + kLinePixels;
  bandColumn_ = std::move(band);
  width_ = width;
  height_ = height;
  changedTiles_ = std::move(tiles);
  Changed();
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, const TColor* colors,
                     std::int32_t stride) {
  BeginUpdate();
  SetSize(width, height);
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
    const TPixel* column = pixels_.get() + Index(x, 0);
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
