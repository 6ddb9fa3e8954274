#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

TBitmap::TBitmap() : canvas_(*this) {}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;

  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto pixels = std::make_unique_for_overwrite<TColor[]>(count);
  std::fill_n(pixels.get(), count, clWhite);
  const std::int32_t keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
  for (std::int32_t y = 0; y < keepHeight; ++y)
    std::memcpy(pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                pixels_.get() + Index(0, y), static_cast<std::size_t>(keepWidth) * sizeof(TColor));

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, width_, width});
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, height_, height});

  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  tilesAcross_ = (width + kTileWidth - 1) / kTileWidth;
  tilesDown_ = (height + kTileHeight - 1) / kTileHeight;
  dirtyTiles_.assign(static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_),
                     0);
  anyDirty_ = false;
  Changed();
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, const TColor* pixels,
                     std::int32_t stride) {
  BeginUpdate();
  SetSize(width, height);
  for (std::int32_t y = 0; y < height_; ++y)
    std::memcpy(pixels_.get() + Index(0, y), pixels + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<std::size_t>(width_) * sizeof(TColor));
  MarkChanged(0, 0, width_, height_);
  EndUpdate();
}

void TBitmap::EndUpdate() {
  if (updateDepth_ == 0) throw std::logic_error("TBitmap::EndUpdate without BeginUpdate");
  if (--updateDepth_ == 0) Changed();
}

void TBitmap::MarkChanged(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const std::int32_t tx2 = (x2 - 1) / kTileWidth, ty2 = (y2 - 1) / kTileHeight;
  for (std::int32_t ty = y1 / kTileHeight; ty <= ty2; ++ty) {
    std::uint8_t* row = dirtyTiles_.data() + static_cast<std::size_t>(ty) *
                                                 static_cast<std::size_t>(tilesAcross_);
    for (std::int32_t tx = x1 / kTileWidth; tx <= tx2; ++tx) row[tx] = 1;
  }
  anyDirty_ = true;
  Changed();
}

void TBitmap::Changed() {
  if (updateDepth_ > 0) return;
  if (!anyDirty_ && resizedExtent_.IsEmpty()) return;
  std::vector<TRect> rects = TakeChangedRects();
  if (OnChange && !rects.empty()) OnChange(rects);
}

// Dirty tiles become rectangles: runs of neighbouring tiles in one tile row merge into one.
std::vector<TRect> TBitmap::TakeChangedRects() {
  std::vector<TRect> rects;
  if (!resizedExtent_.IsEmpty()) {
    rects.push_back(resizedExtent_);
  } else {
    for (std::int32_t ty = 0; ty < tilesDown_; ++ty) {
      const std::uint8_t* row = dirtyTiles_.data() + static_cast<std::size_t>(ty) *
                                                         static_cast<std::size_t>(tilesAcross_);
      for (std::int32_t tx = 0; tx < tilesAcross_;) {
        if (!row[tx]) {
          ++tx;
          continue;
        }
        const std::int32_t start = tx;
        while (tx < tilesAcross_ && row[tx]) ++tx;
        rects.push_back({start * kTileWidth, ty * kTileHeight, std::min(tx * kTileWidth, width_),
                         std::min((ty + 1) * kTileHeight, height_)});
      }
    }
  }
  std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), std::uint8_t{0});
  anyDirty_ = false;
  resizedExtent_ = {};
  return rects;
}

}  // namespace platform
