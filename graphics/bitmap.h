// An in-memory picture; no window system involved.
//
// Pixels (pixels.h) are stored column by column: the board is stored that way too, so painting it
// writes the picture in order instead of jumping a row's length at every cell. rows.h copies them
// out as rows for display. A bitmap is made for colours (32-bit pixels) or for black and white
// alone (a bit a pixel, a 32nd of the memory to write and read again), and stays so.
//
// The bitmap keeps which tiles changed since it last announced a change. When the outermost update
// bracket ends only those are announced, so the control showing the bitmap sends only those.
// Painters (canvas.h) write pixels and mark tiles through the painters' interface below.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "graphics/pixel_lines.h"
#include "graphics/pixels.h"
#include "graphics/rect.h"
#include "graphics/tile_grid.h"

namespace graphics {

// What changed in a bitmap since its last announcement.
struct TBitmapChange {
  // Areas to show again from the bitmap's pixels; everything outside them is unchanged.
  std::vector<TRect> repaint;
  bool IsEmpty() const { return repaint.empty(); }
};

// A painter that keeps part of its work aside (canvas.h) until the bitmap asks for it.
class TPendingPaint {
 public:
  // Writes what was kept aside into the bitmap and marks the tiles that changed.
  virtual void FinishPaint() = 0;

 protected:
  virtual ~TPendingPaint() = default;
};

// How a bitmap holds its pixels, chosen when it is made.
enum class TBitmapFormat {
  kColors,     // 32-bit pixels
  kBlackWhite  // a bit a pixel, 1 for white; a colour painted is taken as the nearer of the two
};

// A black and white bitmap's column: a word for every kTileHeight rows, from the top, the row
// nearest the top in the lowest bit. The bits below the last row are 0.
using TBitWord = std::uint32_t;
constexpr std::int32_t kWordBits = 32;
static_assert(kWordBits == kTileHeight, "a word is a tile's column");

// The bits of the rows below `height` in the word for rows `first` on.
constexpr TBitWord RowsAbove(std::ptrdiff_t first, std::ptrdiff_t height) {
  const std::ptrdiff_t rows = height - first;
  return rows >= kWordBits ? ~TBitWord{0} : rows <= 0 ? 0 : (TBitWord{1} << rows) - 1;
}

// The bit a colour leaves in a black and white bitmap: white's where it is nearer white.
constexpr TBitWord ColorToBit(TColor c) {
  return (c & 0xffu) + ((c >> 8) & 0xffu) + ((c >> 16) & 0xffu) >= 383 ? 1 : 0;
}

class TBitmap {
 public:
  explicit TBitmap(TBitmapFormat format = TBitmapFormat::kColors) : format_(format) {}
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  TBitmapFormat Format() const { return format_; }
  bool BlackWhite() const { return format_ == TBitmapFormat::kBlackWhite; }
  std::int32_t Width() const { return static_cast<std::int32_t>(width_); }
  std::int32_t Height() const { return static_cast<std::int32_t>(height_); }
  // A new size keeps the pixels that still fit; new pixels are white.
  void SetWidth(std::int32_t width) { SetSize(width, Height()); }
  void SetHeight(std::int32_t height) { SetSize(Width(), height); }
  void SetSize(std::int32_t width, std::int32_t height);

  // Update bracket: changes made inside are announced once, when the outermost bracket ends.
  // Brackets nest. Outside a bracket every change is announced at once.
  void BeginUpdate() {
    ++updateDepth_;
    ++revision_;
  }
  void EndUpdate();
  bool InUpdate() const { return updateDepth_ > 0; }
  // Grows whenever the pixels may have been written or the size changed (every write is made in
  // an update bracket): a painter that finds it as it left it knows the pixels are its own.
  std::uint64_t Revision() const { return revision_; }

  // Called with what changed (in bitmap coordinates; after a size change the whole of the old
  // and new extent is to be repainted). Set by the control that shows the bitmap.
  std::function<void(const TBitmapChange& change)> OnChange;

  TColor Pixel(std::int32_t x, std::int32_t y) const {
    FinishPending();
    if (BlackWhite())
      return (bits_[WordIndex(x, y)] >> (y % kWordBits) & 1u) != 0 ? clWhite : clBlack;
    return PixelToColor(pixels_[Index(x, y)]);
  }
  // The pixels as they are, to read (rows.h): column x, rows 0 to Height() - 1, at
  // first + x * stride. Valid until the bitmap is painted or changes its size. Colours only.
  struct TColumnsView {
    const TPixel* first;
    std::ptrdiff_t stride;
  };
  TColumnsView Columns() const {
    FinishPending();
    return {pixels_ ? Column(0) : nullptr, ColumnStride()};
  }
  // The same for black and white: column x's words at first + x * stride.
  struct TBitColumnsView {
    const TBitWord* first;
    std::ptrdiff_t stride;
  };
  TBitColumnsView BitColumns() const { return {bits_.data(), BitColumnStride()}; }
  // Replaces the picture by width x height pixels copied from rows of `stride` colours.
  void Assign(std::int32_t width, std::int32_t height, const TColor* colors, std::int32_t stride);

  // The painters' interface (canvas.h): besides Assign, the only way pixels are written.
  // - Column x, rows 0 to Height() - 1, is written at PaintColumn(x). Columns lie
  //   ColumnStride() pixels apart and start on a cache line; the line before the first column
  //   and at least one pixel below each are spare: a painter may store there, nothing reads them.
  // - The bitmap learns of a write only from the tiles the painter marks in ChangedTiles().
  // - A painter that keeps work aside is Pend-ing: the bitmap has it finish (FinishPaint) before
  //   its pixels are read, its size changes, its changes are announced or another painter
  //   pends; FinishPending has it finish at once (a painter that goes away calls it).
  // - Outside an update bracket, a painter announces what it did by a bracket of its own.
  // What PaintColumn gives is valid while the bitmap keeps its size.
  TPixel* PaintColumn(std::ptrdiff_t x) { return pixels_.get() + Index(x, 0); }
  std::ptrdiff_t ColumnStride() const { return ColumnStrideFor(height_); }
  TTileGrid& ChangedTiles() { return changedTiles_; }
  // - Black and white: column x's words (see TBitWord) at PaintBitColumn(x), BitColumnStride()
  //   words apart. Nothing is kept aside for them.
  TBitWord* PaintBitColumn(std::ptrdiff_t x) { return bits_.data() + x * BitColumnStride(); }
  std::ptrdiff_t BitColumnStride() const { return (height_ + kWordBits - 1) / kWordBits; }
  void Pend(TPendingPaint& painter) {
    if (pending_ != &painter) FinishPending();
    pending_ = &painter;
  }
  void FinishPending() const {
    if (TPendingPaint* painter = std::exchange(pending_, nullptr)) painter->FinishPaint();
  }

 private:
  // At least one spare pixel below each column.
  static std::ptrdiff_t ColumnStrideFor(std::ptrdiff_t height) {
    return (height + kLinePixels) / kLinePixels * kLinePixels;
  }
  std::size_t Index(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return static_cast<std::size_t>(kLinePixels + x * ColumnStride() + y);
  }
  const TPixel* Column(std::ptrdiff_t x) const { return pixels_.get() + Index(x, 0); }
  std::size_t WordIndex(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return static_cast<std::size_t>(x * BitColumnStride() + y / kWordBits);
  }
  void ResizeBits(std::int32_t width, std::int32_t height);
  void ResizePixels(std::int32_t width, std::int32_t height);
  void Changed();
  TBitmapChange TakeChange();
  TBitmapFormat format_;
  std::ptrdiff_t width_ = 0, height_ = 0;
  TLinePixels pixels_;          // colours
  std::vector<TBitWord> bits_;  // black and white
  TTileGrid changedTiles_;      // since the last announcement
  bool changedAll_ = false;     // a size change or a new picture: announce the whole extent
  TRect resizedExtent_;         // the old extent after a size change not yet announced
  std::ptrdiff_t updateDepth_ = 0;
  std::uint64_t revision_ = 0;
  mutable TPendingPaint* pending_ = nullptr;
};

}  // namespace graphics
