// What the bitmap's tests share: a recorder of its announcements.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/bitmap.h"

namespace graphics {

// Records every announcement of the bitmap.
struct TAnnouncements {
  std::vector<TBitmapChange> calls;
  explicit TAnnouncements(TBitmap& b) {
    b.OnChange = [this](const TBitmapChange& c) { calls.push_back(c); };
  }
  static bool Inside(const TRect& r, std::int32_t x, std::int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
  }
  bool Covers(std::int32_t x, std::int32_t y) const {
    for (const TRect& r : calls.back().repaint)
      if (Inside(r, x, y)) return true;
    return false;
  }
};

}  // namespace graphics
