/*
 * Keeps one byte a tile, tile rows one after the other, and turns pixel rectangles into flags and
 * back. Rectangles are first clipped to the picture, which keeps the tile indices inside flags_.
 * Marking rounds outwards and unmarking inwards, so both err towards leaving a tile marked.
 */
#include "graphics/tile_grid.h"

#include <algorithm>

namespace graphics {

// Each member is computed from those declared before it, so their order in the class matters. Tile
// counts round up: a width of kTileWidth + 1 gives two tiles across.
TTileGrid::TTileGrid(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      across_((width_ + kTileWidth - 1) / kTileWidth),
      down_((height_ + kTileHeight - 1) / kTileHeight),
      flags_(static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_), 0) {}

void TTileGrid::Mark(const TRect& r) {
  const TRect inside = Intersect(r, {0, 0, width_, height_});
  if (inside.IsEmpty()) return;
  for (std::int32_t ty = inside.Top / kTileHeight; ty * kTileHeight < inside.Bottom; ++ty)
    for (std::int32_t tx = inside.Left / kTileWidth; tx * kTileWidth < inside.Right; ++tx)
      flags_[static_cast<std::size_t>(ty * across_ + tx)] = 1;
}

void TTileGrid::Unmark(const TRect& r) {
  const TRect inside = Intersect(r, {0, 0, width_, height_});
  if (inside.IsEmpty()) return;
  // The first tile that starts inside, to the last that ends inside (or at the picture's edge).
  const std::int32_t left = (inside.Left + kTileWidth - 1) / kTileWidth,
                     top = (inside.Top + kTileHeight - 1) / kTileHeight,
                     right = inside.Right == width_ ? across_ : inside.Right / kTileWidth,
                     bottom = inside.Bottom == height_ ? down_ : inside.Bottom / kTileHeight;
  // A rectangle from 1 to kTileWidth - 1 in a wider picture gives left 1 and right 0, so nothing
  // is cleared.
  for (std::int32_t ty = top; ty < bottom; ++ty)
    for (std::int32_t tx = left; tx < right; ++tx)
      flags_[static_cast<std::size_t>(ty * across_ + tx)] = 0;
}

void TTileGrid::Clear() {
  std::fill(flags_.begin(), flags_.end(), std::uint8_t{0});
}

bool TTileGrid::Any() const {
  return std::any_of(flags_.begin(), flags_.end(), [](std::uint8_t f) { return f != 0; });
}

std::vector<TRect> TTileGrid::Runs() const {
  std::vector<TRect> runs;
  for (std::int32_t ty = 0; ty < down_; ++ty) {
    const std::uint8_t* row = flags_.data() + static_cast<std::ptrdiff_t>(ty) * across_;
    for (std::int32_t tx = 0; tx < across_;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      // The run ends at the first unmarked tile or the row's end, and the scan goes on from there.
      const std::int32_t start = tx;
      while (tx < across_ && row[tx]) ++tx;
      runs.push_back({start * kTileWidth, ty * kTileHeight, std::min(tx * kTileWidth, width_),
                      std::min((ty + 1) * kTileHeight, height_)});
    }
  }
  return runs;
}

// The runs are collected before the flags they are read from are cleared.
std::vector<TRect> TTileGrid::TakeRuns() {
  std::vector<TRect> runs = Runs();
  Clear();
  return runs;
}

}  // namespace graphics
