#include "graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace graphics {

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int32_t oldWidth = Width(), oldHeight = Height();
  if (width == oldWidth && height == oldHeight) return;
  FinishPending();

  // Everything allocated before anything changes: running out of memory leaves the old picture.
  const auto stride = static_cast<std::size_t>(ColumnStrideFor(height));
  auto pixels =
      AllocateLines(kLinePixels + static_cast<std::size_t>(width) * stride, ColorToPixel(clWhite));
  const std::int32_t keepWidth = std::min(width, oldWidth),
                     keepHeight = std::min(height, oldHeight);
  for (std::int32_t x = 0; x < keepWidth; ++x)
    std::memcpy(pixels.get() + kLinePixels + static_cast<std::size_t>(x) * stride, Column(x),
                static_cast<std::size_t>(keepHeight) * sizeof(TPixel));
  TTileGrid tiles(width, height);

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, oldWidth, width});
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, oldHeight, height});
  changedAll_ = true;

  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  changedTiles_ = std::move(tiles);
  Changed();
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, const TColor* colors,
                     std::int32_t stride) {
  BeginUpdate();
  SetSize(width, height);
  FinishPending();  // nothing kept aside lands on the new picture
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
  if (OnChange && !change.IsEmpty()) OnChange(change);
}

TBitmapChange TBitmap::TakeChange() {
  FinishPending();
  TBitmapChange change;
  if (changedAll_) {
    change.repaint.push_back(
        {0, 0, std::max(resizedExtent_.Right, Width()), std::max(resizedExtent_.Bottom, Height())});
    if (change.repaint.back().IsEmpty()) change.repaint.clear();
    changedTiles_.Clear();
    changedAll_ = false;
    resizedExtent_ = {};
    return change;
  }
  change.repaint = changedTiles_.TakeRuns();
  return change;
}

}  // namespace graphics
