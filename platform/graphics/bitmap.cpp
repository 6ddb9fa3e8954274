#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// Past this many changed rectangles in one update, copying whole tiles is cheaper to show.
std::size_t FillLimit(std::size_t pixels) {
  return std::max<std::size_t>(1024, pixels / 16);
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
  const TColor color = Brush.Color;
  TColor difference = 0;
  TColor* pixel = b.pixels_.get() + b.Index(x1, y1);
  for (std::int32_t x = x1; x < x2; ++x, pixel += b.height_) {
    for (std::int32_t i = 0, n = y2 - y1; i < n; ++i) {
      difference |= pixel[i] ^ color;
      pixel[i] = color;
    }
  }
  if (difference != 0) b.MarkChanged(x1, y1, x2, y2);
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int32_t oldWidth = Width(), oldHeight = Height();
  if (width == oldWidth && height == oldHeight) return;

  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto pixels = std::make_unique_for_overwrite<TColor[]>(count);
  std::fill_n(pixels.get(), count, clWhite);
  const std::int32_t keepWidth = std::min(width, oldWidth),
                     keepHeight = std::min(height, oldHeight);
  for (std::int32_t x = 0; x < keepWidth; ++x)
    std::memcpy(pixels.get() + static_cast<std::size_t>(x) * static_cast<std::size_t>(height),
                pixels_.get() + Index(x, 0), static_cast<std::size_t>(keepHeight) * sizeof(TColor));

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, oldWidth, width});
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, oldHeight, height});

  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  tilesAcross_ = (width + kTileWidth - 1) / kTileWidth;
  tilesDown_ = (height + kTileHeight - 1) / kTileHeight;
  dirtyTiles_.assign(static_cast<std::size_t>(tilesAcross_ * tilesDown_), 0);
  anyDirty_ = false;
  fills_.clear();
  fills_.reserve(FillLimit(count));
  Changed();
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, const TColor* pixels,
                     std::int32_t stride) {
  BeginUpdate();
  SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      pixels_[Index(x, y)] = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
  MarkChanged(0, 0, width, height);
  fillsOverflowed_ = true;  // a picture, not fills
  EndUpdate();
}

void TBitmap::EndUpdate() {
  if (updateDepth_ == 0) throw std::logic_error("TBitmap::EndUpdate without BeginUpdate");
  if (--updateDepth_ == 0) Changed();
}

void TBitmap::MarkChanged(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const std::int32_t tx2 = (x2 - 1) / kTileWidth, ty2 = (y2 - 1) / kTileHeight;
  for (std::int32_t ty = y1 / kTileHeight; ty <= ty2; ++ty) {
    std::uint8_t* row = dirtyTiles_.data() + ty * tilesAcross_;
    for (std::int32_t tx = x1 / kTileWidth; tx <= tx2; ++tx) row[tx] = 1;
  }
  anyDirty_ = true;
  if (!fillsOverflowed_) {
    if (fills_.size() < FillLimit(static_cast<std::size_t>(width_ * height_)))
      fills_.push_back({x1, y1, x2, y2});
    else
      fillsOverflowed_ = true;
  }
  Changed();
}

void TBitmap::Changed() {
  if (updateDepth_ > 0) return;
  if (!anyDirty_ && resizedExtent_.IsEmpty()) return;
  const TBitmapChange change = TakeChange();
  if (OnChange && !change.empty()) OnChange(change);
}

TBitmapChange TBitmap::TakeChange() {
  TBitmapChange change;
  if (!resizedExtent_.IsEmpty()) {
    change.repaint.push_back(resizedExtent_);
  } else if (fillsOverflowed_) {
    change.repaint = DirtyTileRects();
  } else {
    // A filled rectangle that a later fill partly covered is no longer of one colour.
    for (const TRect& r : fills_) {
      const TColor color = Pixel(r.Left, r.Top);
      if (IsUniform(r, color))
        change.solid.emplace_back(r, color);
      else
        change.repaint.push_back(r);
    }
  }
  std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), std::uint8_t{0});
  anyDirty_ = false;
  fills_.clear();
  fillsOverflowed_ = false;
  resizedExtent_ = {};
  return change;
}

void TBitmap::CopyRows(const TRect& r, TColor* out, std::int32_t stride) const {
  // A band of columns at a time: reads run down the columns, writes along the rows.
  constexpr std::int32_t kBand = 16;
  for (std::int32_t first = r.Left; first < r.Right; first += kBand) {
    const std::int32_t last = std::min(first + kBand, r.Right);
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      TColor* row = out + static_cast<std::ptrdiff_t>(y - r.Top) * stride - r.Left;
      for (std::int32_t x = first; x < last; ++x) row[x] = pixels_[Index(x, y)];
    }
  }
}

bool TBitmap::IsUniform(const TRect& r, TColor color) const {
  for (std::int32_t y = r.Top; y < r.Bottom; ++y)
    for (std::int32_t x = r.Left; x < r.Right; ++x)
      if (pixels_[Index(x, y)] != color) return false;
  return true;
}

// Dirty tiles become rectangles: runs of neighbouring tiles in one tile row merge into one.
std::vector<TRect> TBitmap::DirtyTileRects() const {
  std::vector<TRect> rects;
  const auto across = static_cast<std::int32_t>(tilesAcross_);
  for (std::int32_t ty = 0; ty < tilesDown_; ++ty) {
    const std::uint8_t* row = dirtyTiles_.data() + ty * tilesAcross_;
    for (std::int32_t tx = 0; tx < across;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const std::int32_t start = tx;
      while (tx < across && row[tx]) ++tx;
      rects.push_back({start * kTileWidth, ty * kTileHeight, std::min(tx * kTileWidth, Width()),
                       std::min((ty + 1) * kTileHeight, Height())});
    }
  }
  return rects;
}

}  // namespace platform
