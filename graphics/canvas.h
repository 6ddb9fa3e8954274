// Painting a bitmap (bitmap.h) through its painters' interface: rectangles of one colour, and for
// the board painter's hot loops two painters that keep their state in a small local value, or on
// a black and white bitmap whole columns of bits.
//
// Painting notes what it changes as it writes, in tiles: a fill compares what it overwrites, a
// store through TCanvas::Pixels keeps the difference it made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/pixel_lines.h"

namespace graphics {

// Paints one bitmap, which must outlive it. What it keeps aside goes into the bitmap when
// anything else happens to it (bitmap.h), and when the canvas goes. Several canvases may paint
// the same bitmap; each has the other finish first.
class TCanvas final : private TPendingPaint {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas() override;

  struct TBrush {
    TColor Color = clWhite;
  } Brush;

  // Fills (x1, y1)-(x2, y2) with the brush colour, right and bottom exclusive, clipped to the
  // bitmap; outside an update bracket the change is announced at once. Inline: one call per cell
  // is a painter's hot path.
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
      // The same as pixels.Column<kSize>(x).
      TColumns(const TPixels& pixels, std::int32_t x)
          : canvas_(pixels.canvas_), changes_(pixels.changes_), x_(x) {
        const TOpened opened = Open(*canvas_, x, kSize);
        column_ = opened.column;
        stride_ = opened.stride;
        height_ = opened.column != nullptr ? pixels.height_ : -kSize;
      }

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
      TPixel* column_ = nullptr;
      TPixel* changes_;
      // The columns' distance: 0 when only one of them is inside the picture, which then
      // takes the stores of both.
      std::ptrdiff_t stride_ = 0;
      std::int32_t x_;
      std::int32_t height_ = 0;  // -kSize for columns outside the picture: no row passes
    };

    // The same as canvas.Pixels().
    explicit TPixels(TCanvas& canvas);
    template <std::int32_t kSize>
    TColumns<kSize> Column(std::int32_t x) const {
      return TColumns<kSize>(*this, x);
    }

   private:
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
  // Requires an open update bracket and a bitmap of colours.
  TPixels Pixels() { return TPixels(*this); }

  // The same canvas for a painter of squares, column after column and down each column, as a
  // small value to keep in a local: the next square down the column being painted is one store
  // of kChunk pixels into the band's column (the squares below overwrite what spills past it),
  // with no field the compiler must read again after each store. Any other fill goes to the
  // canvas. Valid inside one update bracket, while the bitmap keeps its size.
  class TSquares {
   public:
    static constexpr std::int32_t kChunk = 16;  // 64 bytes: one store of the widest vectors

    // The same as canvas.Squares().
    explicit TSquares(TCanvas& canvas);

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
    // The canvas's band as it left it.
    struct TBand {
      TPixel* column;
      std::ptrdiff_t* sharedBottom;
      std::int32_t left, right, bottom, height;
    };
    static TBand Fill(TCanvas& canvas, TColor color, std::int32_t x1, std::int32_t y1,
                      std::int32_t x2, std::int32_t y2);
    static TBand Band(TCanvas& canvas);
    TCanvas* canvas_;
    TBand band_;
  };
  // Requires an open update bracket and a bitmap of colours.
  TSquares Squares() { return TSquares(*this); }

  // For a black and white bitmap: a column of bits to write (bitmap.h's TBitWord, the bitmap's
  // BitColumnStride() words; the bits below its height must be 0), then put over the columns x to
  // x + count - 1 that lie within the picture by PutBitColumn, which notes the tiles that
  // changed. Outside an update bracket the change is announced at once. What BitColumn gives is
  // valid while the bitmap keeps its height.
  TBitWord* BitColumn();
  // Where `which` is given, only the words i whose which[i] is not 0: the others stay as they
  // are.
  void PutBitColumn(std::int32_t x, std::int32_t count, const std::uint8_t* which = nullptr) {
    PutBitColumn(x, count, BitColumn(), which);
  }
  // The same from a column of bits of the caller's (BitColumnStride() words).
  void PutBitColumn(std::int32_t x, std::int32_t count, const TBitWord* source,
                    const std::uint8_t* which);

  TBitmap& Bitmap() { return bitmap_; }

 private:
  void FinishPaint() override;
  // Has the bitmap finish this canvas's work aside before anything else happens to it.
  void PendWork() { bitmap_.Pend(*this); }
  void FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void FillBits(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void CompleteBand();
  void CloseColumn();
  // Makes the band's column and the columns' changes fit the bitmap's height.
  void FitHeight();

  TBitmap& bitmap_;
  std::ptrdiff_t fittedHeight_ = -1;

  // Fills one below the other in the same columns, as a painter of squares makes them column
  // after column, are written into one column, bandColumn_, and copied over the columns
  // bandLeft_ to bandRight_ - 1, rows bandTop_ to bandBottom_ - 1, when anything else happens;
  // none while bandRight_ is 0. The copy finds what changed as it goes. The column has
  // TSquares::kChunk pixels to spare below the picture's height.
  std::ptrdiff_t bandLeft_ = 0, bandRight_ = 0, bandTop_ = 0, bandBottom_ = 0;
  std::unique_ptr<TPixel[]> bandColumn_;

  // The columns open for stores through Pixels: openColumns_ of them from openColumn_, which is
  // -1 when none are. Their pixels are written in place, and what they changed is or-ed into
  // columnChanges_, a column's height of entries that are all zero while none are open, with a
  // line of spare entries on either side for what lands in the spare pixels (never read). It
  // starts on a cache line, so that a store of the widest vectors fills one line and the tile
  // that reads it back finds it whole. columnTiles_: room for a flag a tile row, for columns
  // that lie in two tile columns.
  std::ptrdiff_t openColumn_ = -1, openColumns_ = 0;
  TLinePixels columnChangesBlock_;
  TPixel* columnChanges_ = nullptr;
  std::vector<std::uint8_t> columnTiles_;

  std::vector<TBitWord> bitColumn_;  // BitColumn's
};

inline void TCanvas::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // The next square down the band being painted, inside the picture and in a bracket: written
  // into the band's column only.
  if (x2 == bandRight_ && x1 == bandLeft_ && y1 == bandBottom_ && bandRight_ != 0 && y1 < y2 &&
      y2 <= bitmap_.Height() && bitmap_.InUpdate()) {
    std::fill(bandColumn_.get() + y1, bandColumn_.get() + y2, ColorToPixel(Brush.Color));
    bandBottom_ = y2;
    return;
  }
  FillArea(x1, y1, x2, y2);
}

}  // namespace graphics
