// Blocks of pixels that start on a cache line, so that the widest vectors read and write them a
// line at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "graphics/pixels.h"

namespace graphics {

constexpr std::size_t kLineBytes = 64;
constexpr std::ptrdiff_t kLinePixels = kLineBytes / sizeof(TPixel);

struct TLineAlignedDelete {
  void operator()(TPixel* p) const { ::operator delete[](p, std::align_val_t{kLineBytes}); }
};
using TLinePixels = std::unique_ptr<TPixel[], TLineAlignedDelete>;

// `count` pixels of `value`, the first on a cache line.
inline TLinePixels AllocateLines(std::size_t count, TPixel value) {
  TLinePixels block(
      static_cast<TPixel*>(::operator new[](count * sizeof(TPixel), std::align_val_t{kLineBytes})));
  std::fill_n(block.get(), count, value);
  return block;
}

}  // namespace graphics
