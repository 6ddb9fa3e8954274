#include "graphics/rows.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "cpu/clones.h"
#include "graphics/rows_bits.h"
#if CPU_X86_64
#include "graphics/rows_sse2.h"
#endif

namespace graphics {

namespace {

constexpr TPixel kWhitePixel = ColorToPixel(clWhite);

// The pixel of bit `shift` of `word`.
inline TPixel BitPixel(TBitWord word, int shift) {
  return (0u - ((word >> shift) & 1u)) & kWhitePixel;
}

// Sixteen columns of a black and white bitmap, fewer at its right edge (`count`), as rows of
// pixels: each tile's words are read once, and each row gets 64 bytes (a cache line) at once.
// With `shown`, only the rows that changed (TakeChangedRows).
CPU_CLONES void CopyBitRowsPlain(const TBitWord* first, TBitWord* shown, std::ptrdiff_t h,
                                 const TRect& r, TPixel* out, std::ptrdiff_t stride) {
  for (std::ptrdiff_t x = r.Left; x < r.Right; x += 16) {
    const std::ptrdiff_t count = std::min<std::ptrdiff_t>(16, r.Right - x);
    for (std::ptrdiff_t i = r.Top / kWordBits; i * kWordBits < r.Bottom; ++i) {
      TBitWord words[16] = {};
      for (std::ptrdiff_t k = 0; k < count; ++k) words[k] = first[(x + k) * h + i];
      const std::ptrdiff_t top = i * kWordBits;
      const TBitWord inside = RowsAbove(top, r.Bottom) & ~RowsAbove(top, r.Top);
      for (TBitWord rows = TakeChangedRows(first, shown, h, x * h + i, count, inside); rows != 0;
           rows &= rows - 1) {
        const int shift = std::countr_zero(rows);
        TPixel* row = out + (top + shift - r.Top) * stride + (x - r.Left);
        if (count == 16)
          for (std::ptrdiff_t k = 0; k < 16; ++k) row[k] = BitPixel(words[k], shift);
        else
          for (std::ptrdiff_t k = 0; k < count; ++k) row[k] = BitPixel(words[k], shift);
      }
    }
  }
}

#if CPU_X86_64
// The widest vectors that this processor has and `out` and `stride` allow.
TStreamBitRows StreamBitRowsFor(const TPixel* out, std::ptrdiff_t stride) {
  static const cpu::TVectors kVectors = cpu::ClonesRun();
  auto aligned = [&](std::size_t bytes) {
    return reinterpret_cast<std::uintptr_t>(out) % bytes == 0 &&
           stride % static_cast<std::ptrdiff_t>(bytes / sizeof(TPixel)) == 0;
  };
  if (kVectors == cpu::TVectors::kAvx512 && aligned(64)) return StreamBitRowsAvx512;
  if (kVectors != cpu::TVectors::kBaseline && aligned(32)) return StreamBitRowsAvx2;
  if (aligned(16)) return StreamBitRowsSse2;
  return nullptr;
}
#endif

void CopyBitRows(const TBitmap& bitmap, const TRect& r, TPixel* out, std::ptrdiff_t stride,
                 bool bypassCache, TBitWord* shown) {
  const TBitmap::TBitColumnsView columns = bitmap.BitColumns();
#if CPU_X86_64
  // The widest vectors the rows' alignment allows, around the caches where every row is
  // written; the plain stores otherwise.
  const TStreamBitRows stream = bypassCache ? StreamBitRowsFor(out, stride) : nullptr;
  if (stream != nullptr) {
    const std::ptrdiff_t right =
        stream(columns.first, shown, columns.stride, r.Left, r.Right, r.Top, r.Bottom, out, stride);
    CopyBitRowsPlain(columns.first, shown, columns.stride,
                     {static_cast<std::int32_t>(right), r.Top, r.Right, r.Bottom},
                     out + (right - r.Left), stride);
    return;
  }
#else
  static_cast<void>(bypassCache);
#endif
  CopyBitRowsPlain(columns.first, shown, columns.stride, r, out, stride);
}

}  // namespace

std::uint32_t TakeChangedRows(const std::uint32_t* words, std::uint32_t* shown,
                              std::ptrdiff_t columnStride, std::ptrdiff_t at, std::ptrdiff_t count,
                              std::uint32_t rows) {
  if (shown == nullptr) return rows;
  TBitWord changed = 0;
  for (std::ptrdiff_t k = 0; k < count; ++k, at += columnStride) {
    const TBitWord difference = (words[at] ^ shown[at]) & rows;
    changed |= difference;
    shown[at] ^= difference;
  }
  return changed;
}

TRowsShown::TRowsShown(std::int32_t width, std::int32_t height)
    : columnStride_((height + kWordBits - 1) / kWordBits),
      width_(width),
      height_(height),
      words_(static_cast<std::size_t>(width * columnStride_)) {}

void TRowsShown::CopyFrom(const TRowsShown& other, const TRect& r) {
  if (other.width_ != width_ || other.height_ != height_)
    throw std::logic_error("rows shown copied from a picture of another size");
  for (std::ptrdiff_t x = r.Left; x < r.Right; ++x)
    for (std::ptrdiff_t i = r.Top / kWordBits; i * kWordBits < r.Bottom; ++i) {
      const std::ptrdiff_t top = i * kWordBits;
      const TBitWord inside = RowsAbove(top, r.Bottom) & ~RowsAbove(top, r.Top);
      const auto at = static_cast<std::size_t>(x * columnStride_ + i);
      words_[at] = (words_[at] & ~inside) | (other.words_[at] & inside);
    }
}

void TRowsShown::Copy(const TBitmap& bitmap, const TRect& r, TPixel* out, std::ptrdiff_t stride) {
  if (!bitmap.BlackWhite() || bitmap.Width() != width_ || bitmap.Height() != height_)
    throw std::logic_error("changed rows asked of a bitmap the rows do not show");
  CopyBitRows(bitmap, r, out, stride, true, words_.data());
}

void CopyRows(const TBitmap& bitmap, const TRect& r, TPixel* out, std::ptrdiff_t stride,
              bool bypassCache) {
  if (bitmap.BlackWhite()) {
    CopyBitRows(bitmap, r, out, stride, bypassCache, nullptr);
    return;
  }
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

// Eight bits of each of eight words, a byte each from the lowest up, turned over: byte k of the
// result holds bit k of every byte, the lowest byte's in its lowest bit.
constexpr std::uint64_t Transpose8x8(std::uint64_t x) {
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  return x ^ t ^ (t << 28);
}

// Eight columns of a black and white bitmap (fewer at the right edge: `count`), rows y1 to
// y2 - 1, as one byte a row: eight rows of them at a time as an 8 x 8 square of bits turned over.
template <bool kMsbFirst>
void CopyBitByteColumn(const TBitWord* const* columns, int count, std::ptrdiff_t y1,
                       std::ptrdiff_t y2, std::uint8_t* out, std::ptrdiff_t stride) {
  for (std::ptrdiff_t i = y1 / kWordBits; i * kWordBits < y2; ++i) {
    TBitWord words[8] = {};
    for (int k = 0; k < count; ++k) words[kMsbFirst ? 7 - k : k] = columns[k][i];
    const std::ptrdiff_t top = i * kWordBits, end = std::min<std::ptrdiff_t>(top + kWordBits, y2);
    for (std::ptrdiff_t y = std::max(top, y1) / 8 * 8; y < end; y += 8) {
      const int shift = static_cast<int>(y - top);
      std::uint64_t square = 0;
      for (int k = 0; k < 8; ++k) square |= std::uint64_t{(words[k] >> shift) & 0xffu} << (8 * k);
      square = Transpose8x8(square);
      for (std::ptrdiff_t row = std::max(y, y1); row < std::min(y + 8, end); ++row)
        out[(row - y1) * stride] = static_cast<std::uint8_t>(square >> (8 * (row - y)));
    }
  }
}

}  // namespace

bool CopyRowBits(const TBitmap& bitmap, const TRect& r, std::uint8_t* out, std::ptrdiff_t stride,
                 bool msbFirst) {
  static_assert(ColorToPixel(clWhite) == 0x00ffffffu && ColorToPixel(clBlack) == 0);
  if (r.Left % 8 != 0) throw std::logic_error("CopyRowBits: left edge not on a byte");
  if (bitmap.BlackWhite()) {
    const TBitmap::TBitColumnsView bits = bitmap.BitColumns();
    for (std::ptrdiff_t x = r.Left; x < r.Right; x += 8, ++out) {
      const TBitWord* columns[8];
      const int count = static_cast<int>(std::min<std::ptrdiff_t>(8, r.Right - x));
      for (int k = 0; k < count; ++k) columns[k] = bits.first + (x + k) * bits.stride;
      if (msbFirst)
        CopyBitByteColumn<true>(columns, count, r.Top, r.Bottom, out, stride);
      else
        CopyBitByteColumn<false>(columns, count, r.Top, r.Bottom, out, stride);
    }
    return true;
  }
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
