#include "platform/graphics/bitmap.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// Whether `count` pixels of `now` differ from `before`; if so, `before` becomes `now`. Without a
// branch per pixel: a young board changes half its pixels in no order a predictor could learn.
[[gnu::always_inline]] inline bool DiffersCount(const TPixel* __restrict now,
                                                TPixel* __restrict before, std::ptrdiff_t count) {
  TPixel difference = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) difference |= now[i] ^ before[i];
  if (difference == 0) return false;
  std::memcpy(before, now, static_cast<std::size_t>(count) * sizeof(TPixel));
  return true;
}

// The same for one whole tile column, in the vectors of the build.
struct PortableTile {
  static bool Differs(const TPixel* now, TPixel* before) {
    return DiffersCount(now, before, TBitmap::kTileHeight);
  }
};

struct Avx2Tile {
  __attribute__((target("avx2"))) static bool Differs(const TPixel* now, TPixel* before) {
    static_assert(TBitmap::kTileHeight == 32);
    const auto* n = reinterpret_cast<const __m256i*>(now);
    auto* b = reinterpret_cast<__m256i*>(before);
    const __m256i n0 = _mm256_loadu_si256(n), n1 = _mm256_loadu_si256(n + 1),
                  n2 = _mm256_loadu_si256(n + 2), n3 = _mm256_loadu_si256(n + 3);
    const __m256i d =
        _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(n0, _mm256_loadu_si256(b)),
                                        _mm256_xor_si256(n1, _mm256_loadu_si256(b + 1))),
                        _mm256_or_si256(_mm256_xor_si256(n2, _mm256_loadu_si256(b + 2)),
                                        _mm256_xor_si256(n3, _mm256_loadu_si256(b + 3))));
    if (_mm256_testz_si256(d, d)) return false;
    _mm256_storeu_si256(b, n0);
    _mm256_storeu_si256(b + 1, n1);
    _mm256_storeu_si256(b + 2, n2);
    _mm256_storeu_si256(b + 3, n3);
    return true;
  }
};

struct Avx512Tile {
  __attribute__((target("avx512f"))) static bool Differs(const TPixel* now, TPixel* before) {
    const __m512i n0 = _mm512_loadu_si512(now), n1 = _mm512_loadu_si512(now + 16);
    const __m512i d = _mm512_or_si512(_mm512_xor_si512(n0, _mm512_loadu_si512(before)),
                                      _mm512_xor_si512(n1, _mm512_loadu_si512(before + 16)));
    if (_mm512_test_epi32_mask(d, d) == 0) return false;
    _mm512_storeu_si512(before, n0);
    _mm512_storeu_si512(before + 16, n1);
    return true;
  }
};

// Overwrites `count` pixels with `source` and says whether any of them changed.
[[gnu::always_inline]] inline bool CopyCompare(TPixel* __restrict target,
                                               const TPixel* __restrict source,
                                               std::ptrdiff_t count) {
  TPixel difference = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    difference |= target[i] ^ source[i];
    target[i] = source[i];
  }
  return difference != 0;
}

// Compares the columns of two pictures of `height` pixels, tile by tile, bringing `before` up to
// date and setting the flag of every tile that differed (`across` flags to a tile row).
template <class Tile>
[[gnu::always_inline]] inline void CompareBody(const TPixel* now, TPixel* before,
                                               std::ptrdiff_t width, std::ptrdiff_t height,
                                               std::uint8_t* dirty, std::ptrdiff_t across) {
  constexpr std::ptrdiff_t kHeight = TBitmap::kTileHeight;
  const std::ptrdiff_t fullDown = height / kHeight, rest = height % kHeight;
  for (std::ptrdiff_t x = 0; x < width; ++x) {
    std::uint8_t* flag = dirty + x / TBitmap::kTileWidth;
    for (std::ptrdiff_t ty = 0; ty < fullDown;
         ++ty, now += kHeight, before += kHeight, flag += across)
      *flag |= static_cast<std::uint8_t>(Tile::Differs(now, before));
    if (rest > 0) *flag |= static_cast<std::uint8_t>(DiffersCount(now, before, rest));
    now += rest;
    before += rest;
  }
}

// Copies rows y1 to y2 - 1 of column `source` over the same rows of `column`, setting the flag of
// every tile where that changed a pixel (`flags` for the column's tiles, `across` apart).
template <class Tile>
[[gnu::always_inline]] inline void CopyColumnBody(TPixel* column, const TPixel* source,
                                                  std::ptrdiff_t y1, std::ptrdiff_t y2,
                                                  std::uint8_t* flags, std::ptrdiff_t across) {
  constexpr std::ptrdiff_t kHeight = TBitmap::kTileHeight;
  std::uint8_t* flag = flags + (y1 / kHeight) * across;
  std::ptrdiff_t y = y1;
  if (y % kHeight != 0) {  // the rest of a tile the band starts inside
    const std::ptrdiff_t end = std::min(y2, (y / kHeight + 1) * kHeight);
    *flag |= static_cast<std::uint8_t>(CopyCompare(column + y, source + y, end - y));
    y = end;
    flag += across;
  }
  for (; y + kHeight <= y2; y += kHeight, flag += across)
    *flag |= static_cast<std::uint8_t>(Tile::Differs(source + y, column + y));
  if (y < y2) *flag |= static_cast<std::uint8_t>(CopyCompare(column + y, source + y, y2 - y));
}

// Both, compiled for the vectors of each kind of CPU.
struct Vectors {
  void (*compare)(const TPixel* now, TPixel* before, std::ptrdiff_t width, std::ptrdiff_t height,
                  std::uint8_t* dirty, std::ptrdiff_t across);
  void (*copyColumn)(TPixel* column, const TPixel* source, std::ptrdiff_t y1, std::ptrdiff_t y2,
                     std::uint8_t* flags, std::ptrdiff_t across);
};

void ComparePortable(const TPixel* now, TPixel* before, std::ptrdiff_t width, std::ptrdiff_t height,
                     std::uint8_t* dirty, std::ptrdiff_t across) {
  CompareBody<PortableTile>(now, before, width, height, dirty, across);
}

void CopyColumnPortable(TPixel* column, const TPixel* source, std::ptrdiff_t y1, std::ptrdiff_t y2,
                        std::uint8_t* flags, std::ptrdiff_t across) {
  CopyColumnBody<PortableTile>(column, source, y1, y2, flags, across);
}

__attribute__((target("avx2"))) void CompareAvx2(const TPixel* now, TPixel* before,
                                                 std::ptrdiff_t width, std::ptrdiff_t height,
                                                 std::uint8_t* dirty, std::ptrdiff_t across) {
  CompareBody<Avx2Tile>(now, before, width, height, dirty, across);
}

__attribute__((target("avx2"))) void CopyColumnAvx2(TPixel* column, const TPixel* source,
                                                    std::ptrdiff_t y1, std::ptrdiff_t y2,
                                                    std::uint8_t* flags, std::ptrdiff_t across) {
  CopyColumnBody<Avx2Tile>(column, source, y1, y2, flags, across);
}

__attribute__((target("avx512f"))) void CompareAvx512(const TPixel* now, TPixel* before,
                                                      std::ptrdiff_t width, std::ptrdiff_t height,
                                                      std::uint8_t* dirty, std::ptrdiff_t across) {
  CompareBody<Avx512Tile>(now, before, width, height, dirty, across);
}

__attribute__((target("avx512f"))) void CopyColumnAvx512(TPixel* column, const TPixel* source,
                                                         std::ptrdiff_t y1, std::ptrdiff_t y2,
                                                         std::uint8_t* flags,
                                                         std::ptrdiff_t across) {
  CopyColumnBody<Avx512Tile>(column, source, y1, y2, flags, across);
}

// The widest this CPU runs: comparing pictures is bound by how fast they can be read.
const Vectors& ChooseVectors() {
  static const Vectors avx512{CompareAvx512, CopyColumnAvx512}, avx2{CompareAvx2, CopyColumnAvx2},
      portable{ComparePortable, CopyColumnPortable};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return avx512;
  if (__builtin_cpu_supports("avx2")) return avx2;
  return portable;
}

const Vectors& Vector() {
  static const Vectors& chosen = ChooseVectors();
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
    b.FlushBand();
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
  bitmap_.FlushBand();
  bitmap_.unverified_ = true;
  TPixels pixels;
  pixels.canvas_ = this;
  pixels.pixels_ = bitmap_.pixels_.get();
  pixels.width_ = static_cast<std::uint32_t>(bitmap_.width_);
  pixels.height_ = static_cast<std::uint32_t>(bitmap_.height_);
  return pixels;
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

// A band left pending would later be copied over the one-pixel stores that follow.
void TCanvas::TPixels::Fill(TCanvas& canvas, TColor color, std::int32_t x1, std::int32_t y1,
                            std::int32_t x2, std::int32_t y2) {
  canvas.Brush.Color = color;
  canvas.FillRect(x1, y1, x2, y2);
  canvas.bitmap_.FlushBand();
}

void TBitmap::CompleteBand() const {
  const TPixel* source = bandColumn_.get();
  const std::ptrdiff_t right = bandRight_;
  bandRight_ = 0;
  for (std::ptrdiff_t x = bandLeft_; x < right; ++x)
    Vector().copyColumn(Column(x), source, bandTop_, bandBottom_,
                        dirtyTiles_.data() + x / kTileWidth, tilesAcross_);
  shownStale_ = true;
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int32_t oldWidth = Width(), oldHeight = Height();
  if (width == oldWidth && height == oldHeight) return;
  FlushBand();

  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto pixels = std::make_unique_for_overwrite<TPixel[]>(count);
  std::fill_n(pixels.get(), count, ColorToPixel(clWhite));
  const std::int32_t keepWidth = std::min(width, oldWidth),
                     keepHeight = std::min(height, oldHeight);
  for (std::int32_t x = 0; x < keepWidth; ++x)
    std::memcpy(pixels.get() + static_cast<std::size_t>(x) * static_cast<std::size_t>(height),
                Column(x), static_cast<std::size_t>(keepHeight) * sizeof(TPixel));

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, oldWidth, width});
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, oldHeight, height});
  changedAll_ = true;

  pixels_ = std::move(pixels);
  shown_ = std::make_unique_for_overwrite<TPixel[]>(count);  // set whole at the announcement
  bandColumn_ = std::make_unique_for_overwrite<TPixel[]>(static_cast<std::size_t>(height) +
                                                         TCanvas::TSquares::kChunk);
  width_ = width;
  height_ = height;
  tilesAcross_ = (width + kTileWidth - 1) / kTileWidth;
  tilesDown_ = (height + kTileHeight - 1) / kTileHeight;
  dirtyTiles_.assign(static_cast<std::size_t>(tilesAcross_ * tilesDown_), 0);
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
  if (OnChange && !change.empty()) OnChange(change);
}

TBitmapChange TBitmap::TakeChange() {
  FlushBand();
  TBitmapChange change;
  const std::size_t count = static_cast<std::size_t>(width_ * height_);
  // Pixels written without comparing them: compare the picture with the one last announced,
  // unless that copy fell behind the changes found as they were written.
  if (unverified_ && shownStale_) changedAll_ = true;
  if (changedAll_) {
    if (count > 0) std::memcpy(shown_.get(), pixels_.get(), count * sizeof(TPixel));
    change.repaint.push_back(
        {0, 0, std::max(resizedExtent_.Right, Width()), std::max(resizedExtent_.Bottom, Height())});
    if (change.repaint.back().IsEmpty()) change.repaint.clear();
    std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), std::uint8_t{0});
    changedAll_ = unverified_ = shownStale_ = false;
    resizedExtent_ = {};
    return change;
  }
  if (unverified_) {
    Vector().compare(pixels_.get(), shown_.get(), width_, height_, dirtyTiles_.data(),
                     tilesAcross_);
    unverified_ = false;
  }

  // Dirty tiles become rectangles: runs of neighbouring tiles in one tile row merge into one.
  for (std::ptrdiff_t ty = 0; ty < tilesDown_; ++ty) {
    std::uint8_t* row = dirtyTiles_.data() + ty * tilesAcross_;
    for (std::ptrdiff_t tx = 0; tx < tilesAcross_;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const std::ptrdiff_t start = tx;
      for (; tx < tilesAcross_ && row[tx]; ++tx) row[tx] = 0;
      change.repaint.push_back(
          {static_cast<std::int32_t>(start * kTileWidth),
           static_cast<std::int32_t>(ty * kTileHeight),
           static_cast<std::int32_t>(std::min(tx * kTileWidth, width_)),
           static_cast<std::int32_t>(std::min((ty + 1) * kTileHeight, height_))});
    }
  }
  return change;
}

#ifdef __SSE2__
namespace {

// Pixels (x .. x+3, y .. y+3) turned over in registers: four reads down four columns `h` apart,
// four writes along four rows `stride` apart.
inline void CopyBlock4x4(const TPixel* column, std::ptrdiff_t h, TPixel* row,
                         std::ptrdiff_t stride) {
  auto load = [](const TPixel* at) {
    return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  };
  auto store = [](TPixel* at, __m128 value) {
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
#endif

void TBitmap::CopyRows(const TRect& r, TPixel* out, std::ptrdiff_t stride) const {
  FlushBand();
  const std::ptrdiff_t h = height_;
  std::ptrdiff_t x = r.Left;
#ifdef __SSE2__
  // Sixteen columns at a time, so that each row gets 64 bytes (a cache line) at once. With four,
  // each line of the rows would be written in four visits a whole column of rows apart, and a
  // tall picture's rows do not stay in the cache in between.
  for (; x + 16 <= r.Right; x += 16) {
    const TPixel* column = pixels_.get() + Index(x, 0);
    TPixel* row = out + (x - r.Left);
    std::ptrdiff_t y = r.Top;
    for (; y + 4 <= r.Bottom; y += 4, row += 4 * stride)
      for (std::ptrdiff_t i = 0; i < 16; i += 4)
        CopyBlock4x4(column + i * h + y, h, row + i, stride);
    for (; y < r.Bottom; ++y, row += stride)
      for (std::ptrdiff_t i = 0; i < 16; ++i) row[i] = column[i * h + y];
  }
  for (; x + 4 <= r.Right; x += 4) {
    const TPixel* column = pixels_.get() + Index(x, 0);
    TPixel* row = out + (x - r.Left);
    std::ptrdiff_t y = r.Top;
    for (; y + 4 <= r.Bottom; y += 4, row += 4 * stride) CopyBlock4x4(column + y, h, row, stride);
    for (; y < r.Bottom; ++y, row += stride)
      for (std::ptrdiff_t i = 0; i < 4; ++i) row[i] = column[i * h + y];
  }
#endif
  // The columns left over, one at a time.
  for (; x < r.Right; ++x) {
    const TPixel* column = pixels_.get() + Index(x, 0);
    TPixel* row = out + (x - r.Left);
    for (std::ptrdiff_t y = r.Top; y < r.Bottom; ++y, row += stride) *row = column[y];
  }
}

}  // namespace platform
