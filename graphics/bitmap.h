// An in-memory picture and the canvas that paints it; no window system involved.
//
// Pixels (pixels.h) are stored column by column: the board is stored that way too, so painting it
// writes the picture in order instead of jumping a row's length at every cell. CopyRows gives rows
// for display.
//
// Painting notes what it changes as it writes, in tiles: a fill compares what it overwrites, a
// store through TCanvas::Pixels keeps the difference it made. When the outermost update bracket
// ends only the tiles that changed are announced, so the control showing the bitmap sends only
// those.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/pixels.h"
#include "graphics/rect.h"
#include "graphics/tile_grid.h"

namespace graphics {

class TBitmap;

// What changed in a bitmap since its last announcement.
struct TBitmapChange {
  // Areas to show again from the bitmap's pixels; everything outside them is unchanged.
  std::vector<TRect> repaint;
  bool IsEmpty() const { return repaint.empty(); }
};

class TCanvas {
 public:
  struct TBrush {
    TColor Color = clWhite;
  } Brush;

  // Fills (x1, y1)-(x2, y2) with the brush colour, right and bottom exclusive, clipped to the
  // bitmap. Inline: one call per cell is the board painter's hot path.
  inline void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  // The same canvas for a painter of squares one or two pixels wide (kSize), column after
  // column. Column<kSize>(x) opens the columns x to x + kSize - 1 and gives a small value to keep
  // in a local, whose fills of such squares there store the pixels in place and what they
  // changed into a buffer beside them: stores the compiler can keep in registers and vectorise,
  // since nothing they read can change behind their back. The buffer stays in the cache and
  // becomes the flags of the tiles that changed when anything else happens to the bitmap (the
  // next column, another fill, the end of the update), so the picture is read and written once.
  // Any other fill goes to the canvas. Valid inside one update bracket, while the bitmap keeps
  // its size; a column's value until the bitmap is used other than through it.
  class TPixels {
   public:
    template <std::int32_t kSize>
    class TColumns {
      static_assert(kSize == 1 || kSize == 2);

     public:
      struct TBrush {
        TColor Color = clWhite;
      } Brush;
      void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        if (x1 == x_ && x2 - x1 == kSize && y2 - y1 == kSize) {
          const TPixel pixel = ColorToPixel(Brush.Color);
          // Two signed comparisons, not one unsigned: the compiler then splits a painter's loop
          // down the column at the height, and the stores need no mask. A square half outside
          // the rows stores its outside half in the spare pixel above or below the column.
          if (y1 > -kSize && y1 < height_) Store(y1, pixel);
        } else {
          Fill(*canvas_, Brush.Color, x_, kSize, x1, y1, x2, y2);
        }
      }

     private:
      friend class TPixels;
      // The square at row y.
      void Store(std::int32_t y, TPixel pixel) {
        if constexpr (kSize == 1) {
          changes_[y] |= column_[y] ^ pixel;
          column_[y] = pixel;
        } else {
          // Two pixels as one word, in each of the two columns: the compiler vectorises a walk
          // down the columns only when each step is one load and store per stream.
          const std::uint64_t pair = pixel * 0x0000000100000001ull;
          std::uint64_t left, right, changes;
          std::memcpy(&left, column_ + y, sizeof left);
          std::memcpy(&right, column_ + stride_ + y, sizeof right);
          std::memcpy(&changes, changes_ + y, sizeof changes);
          changes |= (left ^ pair) | (right ^ pair);
          std::memcpy(column_ + y, &pair, sizeof pair);
          std::memcpy(column_ + stride_ + y, &pair, sizeof pair);
          std::memcpy(changes_ + y, &changes, sizeof changes);
        }
      }
      TCanvas* canvas_;
      TPixel* column_;
      TPixel* changes_;
      // The columns' distance: 0 when only one of them is inside the picture, which then
      // takes the stores of both.
      std::ptrdiff_t stride_;
      std::int32_t x_;
      std::int32_t height_;  // -kSize for columns outside the picture: no row passes
    };
    template <std::int32_t kSize>
    TColumns<kSize> Column(std::int32_t x) const {
      TColumns<kSize> column;
      column.canvas_ = canvas_;
      column.x_ = x;
      const TOpened opened = Open(*canvas_, x, kSize);
      column.column_ = opened.column;
      column.changes_ = changes_;
      column.stride_ = opened.stride;
      column.height_ = opened.column != nullptr ? height_ : -kSize;
      return column;
    }

   private:
    friend class TCanvas;
    // The first of the columns x to x + size - 1 inside the picture, or null when none is, and
    // the distance from it to the next one (0 when there is none).
    struct TOpened {
      TPixel* column;
      std::ptrdiff_t stride;
    };
    static TOpened Open(TCanvas& canvas, std::int32_t x, std::int32_t size);
    // Fills through the canvas, then opens the columns x to x + size - 1 again.
    static void Fill(TCanvas& canvas, TColor color, std::int32_t x, std::int32_t size,
                     std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    TCanvas* canvas_;
    TPixel* changes_;
    std::int32_t height_;
  };
  // Requires an open update bracket.
  TPixels Pixels();

  // The same canvas for a painter of squares, column after column and down each column, as a
  // small value to keep in a local: the next square down the column being painted is one store
  // of kChunk pixels into the band's column (the squares below overwrite what spills past it),
  // with no field the compiler must read again after each store. Any other fill goes to the
  // canvas. Valid inside one update bracket, while the bitmap keeps its size.
  class TSquares {
   public:
    static constexpr std::int32_t kChunk = 16;  // 64 bytes: one store of the widest vectors
    struct TBrush {
      TColor Color = clWhite;
    } Brush;
    void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
      TBand& b = band_;
      if (x1 == b.left && x2 == b.right && y1 == b.bottom && y1 < y2 && y2 - y1 <= kChunk &&
          y2 <= b.height) {
        const TPixel pixel = ColorToPixel(Brush.Color);
        for (std::int32_t i = 0; i < kChunk; ++i) b.column[y1 + i] = pixel;
        b.bottom = y2;
        *b.sharedBottom = y2;
      } else {
        // By value, so that nothing outside holds the address of this local.
        band_ = Fill(*canvas_, Brush.Color, x1, y1, x2, y2);
      }
    }

   private:
    friend class TCanvas;
    // The bitmap's band as the canvas left it.
    struct TBand {
      TPixel* column;
      std::ptrdiff_t* sharedBottom;
      std::int32_t left, right, bottom, height;
    };
    static TBand Fill(TCanvas& canvas, TColor color, std::int32_t x1, std::int32_t y1,
                      std::int32_t x2, std::int32_t y2);
    static TBand Band(const TBitmap& bitmap);
    TCanvas* canvas_;
    TBand band_;
  };
  // Requires an open update bracket.
  TSquares Squares();

 private:
  friend class TBitmap;
  explicit TCanvas(TBitmap& owner) : bitmap_(owner) {}
  void FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  TBitmap& bitmap_;
};

class TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return static_cast<std::int32_t>(width_); }
  std::int32_t Height() const { return static_cast<std::int32_t>(height_); }
  // A new size keeps the pixels that still fit; new pixels are white.
  void SetWidth(std::int32_t width) { SetSize(width, Height()); }
  void SetHeight(std::int32_t height) { SetSize(Width(), height); }
  void SetSize(std::int32_t width, std::int32_t height);

  TCanvas& Canvas() { return canvas_; }

  // Update bracket: changes made inside are announced once, when the outermost bracket ends.
  // Brackets nest. Outside a bracket every change is announced at once.
  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();

  // Called with what changed (in bitmap coordinates; after a size change the whole of the old
  // and new extent is to be repainted). Set by the control that shows the bitmap.
  std::function<void(const TBitmapChange& change)> OnChange;

  TColor Pixel(std::int32_t x, std::int32_t y) const {
    FinishPending();
    return PixelToColor(pixels_[Index(x, y)]);
  }
  // Copies the pixels of `r` (inside the bitmap) row by row into `out`, rows `stride` pixels
  // apart. With `bypassCache`, rows that another process reads next (an image shared with the X
  // server) are written around this processor's caches where `out` and `stride` keep them
  // 16-byte aligned: neither the old rows nor the new ones then take room in the caches.
  void CopyRows(const TRect& r, TPixel* out, std::ptrdiff_t stride, bool bypassCache = false) const;
  // The same for a picture of black and white only, as bits: 1 for white, 0 for black, eight
  // pixels a byte, the leftmost in the lowest bit (or in the highest, with `msbFirst`); rows are
  // `stride` bytes apart and r.Left must be a multiple of 8. The bits of a last byte that lie
  // right of `r` are 0. False, with `out` partly written, where a pixel of `r` has another colour.
  bool CopyRowBits(const TRect& r, std::uint8_t* out, std::ptrdiff_t stride, bool msbFirst) const;
  // Replaces the picture by width x height pixels copied from rows of `stride` colours.
  void Assign(std::int32_t width, std::int32_t height, const TColor* colors, std::int32_t stride);

 private:
  friend class TCanvas;
  // Columns start on a cache line, so that the widest vectors read and write them a line at a
  // time, with at least one spare pixel below each and a line of them above the first: the
  // outside half of a square two pixels high lands there (see TPixels).
  static constexpr std::ptrdiff_t kLinePixels = 16;
  static std::ptrdiff_t ColumnStrideFor(std::ptrdiff_t height) {
    return (height + kLinePixels) / kLinePixels * kLinePixels;
  }
  std::ptrdiff_t ColumnStride() const { return ColumnStrideFor(height_); }
  std::size_t Index(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return static_cast<std::size_t>(kLinePixels + x * ColumnStride() + y);
  }
  TPixel* Column(std::ptrdiff_t x) const { return pixels_.get() + Index(x, 0); }
  void Changed();
  TBitmapChange TakeChange();
  // Brings the pixels and the tile flags up to date with a pending band or an open column.
  void FinishPending() const {
    if (bandRight_ != 0) CompleteBand();
    if (openColumn_ >= 0) CloseColumn();
  }
  void CompleteBand() const;
  void CloseColumn() const;
  std::ptrdiff_t width_ = 0, height_ = 0;
  struct TAlignedDelete {
    void operator()(TPixel* p) const;
  };
  std::unique_ptr<TPixel[], TAlignedDelete> pixels_;
  // The tiles that changed since the last announcement.
  mutable TTileGrid changedTiles_;
  bool changedAll_ = false;  // a size change or a new picture: announce the whole extent
  TRect resizedExtent_;      // the old extent after a size change not yet announced
  std::ptrdiff_t updateDepth_ = 0;

  // Fills one below the other in the same columns, as a painter of squares makes them column
  // after column, are written into one column, bandColumn_, and copied over the columns
  // bandLeft_ to bandRight_ - 1, rows bandTop_ to bandBottom_ - 1, when anything else happens;
  // none while bandRight_ is 0. The copy finds what changed as it goes. The column has
  // TSquares::kChunk pixels to spare below the picture's height.
  mutable std::ptrdiff_t bandLeft_ = 0, bandRight_ = 0, bandTop_ = 0, bandBottom_ = 0;
  std::unique_ptr<TPixel[]> bandColumn_;

  // The columns open for stores through TCanvas::Pixels: openColumns_ of them from openColumn_,
  // which is -1 when none are. Their pixels are written in place, and what they changed is or-ed
  // into columnChanges_, a column's height of entries that are all zero while none are open,
  // with a line of spare entries on either side for what lands in the spare pixels (never read).
  // It starts on a cache line, so that a store of the widest vectors fills one line and the tile
  // that reads it back finds it whole.
  mutable std::ptrdiff_t openColumn_ = -1, openColumns_ = 0;
  std::unique_ptr<TPixel[], TAlignedDelete> columnChangesBlock_;
  TPixel* columnChanges_ = nullptr;

  TCanvas canvas_;
};

inline void TCanvas::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  TBitmap& b = bitmap_;
  // The next square down the band being painted, inside the picture and in a bracket: written
  // into the band's column only.
  if (x2 == b.bandRight_ && x1 == b.bandLeft_ && y1 == b.bandBottom_ && b.bandRight_ != 0 &&
      y1 < y2 && y2 <= b.height_ && b.updateDepth_ > 0) {
    std::fill(b.bandColumn_.get() + y1, b.bandColumn_.get() + y2, ColorToPixel(Brush.Color));
    b.bandBottom_ = y2;
    return;
  }
  FillArea(x1, y1, x2, y2);
}

}  // namespace graphics
