// An in-memory picture and the canvas that paints it; no window system involved.
//
// Pixels are 32 bits, bytes in memory R, G, B, unused: the layout the X server's RGB upload
// takes as it is. The bitmap remembers which tiles changed since the last announced change, so
// that the control showing it can repaint only those.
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

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // A new size keeps the pixels that still fit; new pixels are white.
  void SetWidth(std::int32_t width) { SetSize(width, height_); }
  void SetHeight(std::int32_t height) { SetSize(width_, height); }
  void SetSize(std::int32_t width, std::int32_t height);

  TCanvas& Canvas() { return canvas_; }

  // Update bracket: changes made inside are announced once, when the outermost bracket ends.
  // Brackets nest. Outside a bracket every change is announced at once.
  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();

  // Called with the rectangles that changed (in bitmap coordinates; after a size change the
  // whole of the old and new extent). Set by the control that shows the bitmap.
  std::function<void(const std::vector<TRect>& changed)> OnChange;

  const TColor* Pixels() const { return pixels_.get(); }
  TColor Pixel(std::int32_t x, std::int32_t y) const { return pixels_[Index(x, y)]; }
  std::int32_t StrideBytes() const { return width_ * std::int32_t{sizeof(TColor)}; }
  // Replaces the picture by width x height pixels copied from rows of `stride` pixels.
  void Assign(std::int32_t width, std::int32_t height, const TColor* pixels, std::int32_t stride);

 private:
  friend class TCanvas;
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  std::size_t TileIndex(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y / kTileHeight) * static_cast<std::size_t>(tilesAcross_) +
           static_cast<std::size_t>(x / kTileWidth);
  }
  void MarkChanged(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void Changed();
  std::vector<TRect> TakeChangedRects();

  std::int32_t width_ = 0, height_ = 0;
  std::unique_ptr<TColor[]> pixels_;
  std::int32_t tilesAcross_ = 0, tilesDown_ = 0;
  std::vector<std::uint8_t> dirtyTiles_;
  bool anyDirty_ = false;
  TRect resizedExtent_;  // non-empty after a size change not yet announced
  int updateDepth_ = 0;
  TCanvas canvas_;
};

inline void TCanvas::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                              std::int32_t y2) {
  TBitmap& b = bitmap_;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > b.width_) x2 = b.width_;
  if (y2 > b.height_) y2 = b.height_;
  if (x1 >= x2 || y1 >= y2) return;
  const TColor color = Brush.Color;
  TColor* pixel = b.pixels_.get() + b.Index(x1, y1);
  if (x2 - x1 == 1 && y2 - y1 == 1) {
    // One pixel per cell. Most cells keep their colour from one picture to the next: the
    // branch predicts that, and nothing waits on the (often uncached) old value.
    if (*pixel != color) {
      *pixel = color;
      b.dirtyTiles_[b.TileIndex(x1, y1)] = 1;
      b.anyDirty_ = true;
      if (b.updateDepth_ == 0) b.Changed();
    }
    return;
  }
  TColor difference = 0;
  for (std::int32_t y = y1; y < y2; ++y, pixel += b.width_) {
    for (std::int32_t i = 0, n = x2 - x1; i < n; ++i) {
      difference |= pixel[i] ^ color;
      pixel[i] = color;
    }
  }
  if (difference != 0) b.MarkChanged(x1, y1, x2, y2);
}

}  // namespace platform
