// An in-memory picture and the canvas that paints it; no window system involved.
//
// Pixels are 32 bits, bytes in memory R, G, B, unused (what the X server's RGB upload takes),
// stored column by column: the board is stored that way too, so painting it writes the picture
// in order instead of jumping a row's length at every cell. CopyRows gives rows for display.
// The bitmap remembers what changed since the last announced change, so that the control
// showing it repaints only that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A colour as its 32-bit pixel: red in the lowest byte.
using TColor = std::uint32_t;
constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
constexpr TColor clWhite = RGBToColor(255, 255, 255);
constexpr TColor clBlack = RGBToColor(0, 0, 0);

// Right and bottom exclusive.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

class TBitmap;

// What changed in a bitmap since its last announcement.
struct TBitmapChange {
  // Areas to show again from the bitmap's pixels.
  std::vector<TRect> repaint;
  // Areas that changed and are now one colour each: they may be filled instead of copied.
  std::vector<std::pair<TRect, TColor>> solid;
  bool empty() const { return repaint.empty() && solid.empty(); }
};

class TCanvas {
 public:
  struct TBrush {
    TColor Color = clWhite;
  } Brush;
  struct TPen {
    TColor Color = clBlack;
  } Pen;

  // Fills (x1, y1)-(x2, y2) with the brush colour, right and bottom exclusive, clipped to the
  // bitmap. Inline: one call per cell is the board painter's hot path.
  inline void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void FillRect(const TRect& r) { FillRect(r.Left, r.Top, r.Right, r.Bottom); }

 private:
  friend class TBitmap;
  explicit TCanvas(TBitmap& owner) : bitmap_(owner) {}
  void FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  TBitmap& bitmap_;
};

class TBitmap {
 public:
  // Changed pixels are tracked in tiles of this size.
  static constexpr std::int32_t kTileWidth = 64;
  static constexpr std::int32_t kTileHeight = 16;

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

  TColor Pixel(std::int32_t x, std::int32_t y) const { return pixels_[Index(x, y)]; }
  // Copies the pixels of `r` (inside the bitmap) row by row into `out`, rows `stride` apart.
  void CopyRows(const TRect& r, TColor* out, std::int32_t stride) const;
  // Replaces the picture by width x height pixels copied from rows of `stride` pixels.
  void Assign(std::int32_t width, std::int32_t height, const TColor* pixels, std::int32_t stride);

 private:
  friend class TCanvas;
  std::size_t Index(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return static_cast<std::size_t>(x * height_ + y);
  }
  std::size_t TileIndex(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return static_cast<std::size_t>(y / kTileHeight * tilesAcross_ + x / kTileWidth);
  }
  void MarkChanged(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void Changed();
  TBitmapChange TakeChange();
  std::vector<TRect> DirtyTileRects() const;
  bool IsUniform(const TRect& r, TColor color) const;

  // Wider than a pixel on purpose: a store to a 32-bit pixel or colour may alias any 32-bit
  // integer, and the compiler would then reload these after every pixel painted.
  std::ptrdiff_t width_ = 0, height_ = 0;
  std::unique_ptr<TColor[]> pixels_;
  std::ptrdiff_t tilesAcross_ = 0, tilesDown_ = 0;
  std::vector<std::uint8_t> dirtyTiles_;
  bool anyDirty_ = false;
  // The rectangles filled with a change since the last announcement, while there are few
  // enough of them to be worth showing one by one.
  std::vector<TRect> fills_;
  bool fillsOverflowed_ = false;
  TRect resizedExtent_;  // non-empty after a size change not yet announced
  std::ptrdiff_t updateDepth_ = 0;
  TCanvas canvas_;
};

inline void TCanvas::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  TBitmap& b = bitmap_;
  // One pixel inside the picture: the board painter's case at one pixel per cell, kept small
  // so the painter's loop stays in registers. Most cells keep their colour from one picture to
  // the next: the branch predicts that, and nothing waits on the old value.
  if (x2 - x1 == 1 && y2 - y1 == 1 && static_cast<std::uint32_t>(x1) < b.width_ &&
      static_cast<std::uint32_t>(y1) < b.height_) {
    TColor* pixel = b.pixels_.get() + b.Index(x1, y1);
    if (*pixel != Brush.Color) {
      *pixel = Brush.Color;
      b.MarkChanged(x1, y1, x2, y2);
    }
    return;
  }
  FillArea(x1, y1, x2, y2);
}

}  // namespace platform
