// An in-memory picture; no window system involved.
//
// Pixels (pixels.h) are stored column by column: the board is stored that way too, so painting it
// writes the picture in order instead of jumping a row's length at every cell. rows.h copies them
// out as rows for display.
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

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return static_cast<std::int32_t>(width_); }
  std::int32_t Height() const { return static_cast<std::int32_t>(height_); }
  // A new size keeps the pixels that still fit; new pixels are white.
  void SetWidth(std::int32_t width) { SetSize(width, Height()); }
  void SetHeight(std::int32_t height) { SetSize(Width(), height); }
  void SetSize(std::int32_t width, std::int32_t height);

  // Update bracket: changes made inside are announced once, when the outermost bracket ends.
  // Brackets nest. Outside a bracket every change is announced at once.
  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();
  bool InUpdate() const { return updateDepth_ > 0; }

  // Called with what changed (in bitmap coordinates; after a size change the whole of the old
  // and new extent is to be repainted). Set by the control that shows the bitmap.
  std::function<void(const TBitmapChange& change)> OnChange;

  TColor Pixel(std::int32_t x, std::int32_t y) const {
    FinishPending();
    return PixelToColor(pixels_[Index(x, y)]);
  }
  // The pixels as they are, to read (rows.h): column x, rows 0 to Height() - 1, at
  // first + x * stride. Valid until the bitmap is painted or changes its size.
  struct TColumnsView {
    const TPixel* first;
    std::ptrdiff_t stride;
  };
  TColumnsView Columns() const {
    FinishPending();
    return {pixels_ ? Column(0) : nullptr, ColumnStride()};
  }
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
  void Changed();
  TBitmapChange TakeChange();
  std::ptrdiff_t width_ = 0, height_ = 0;
  TLinePixels pixels_;
  TTileGrid changedTiles_;   // since the last announcement
  bool changedAll_ = false;  // a size change or a new picture: announce the whole extent
  TRect resizedExtent_;      // the old extent after a size change not yet announced
  std::ptrdiff_t updateDepth_ = 0;
  mutable TPendingPaint* pending_ = nullptr;
};

}  // namespace graphics
