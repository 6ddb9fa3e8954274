// The copy out for display: a bitmap's columns (bitmap.h) turned into the rows a screen takes, as
// pixels or, for a black and white picture, as bits. On x86-64 the pixels go four columns at a
// time through SSE2 (rows_sse2.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/bitmap.h"

namespace graphics {

// Copies the pixels of `r` (inside the bitmap) row by row into `out`, rows `stride` pixels
// apart. With `bypassCache`, rows that another process reads next (an image shared with the X
// server) are written around this processor's caches where `out` and `stride` keep them 16-byte
// aligned: neither the old rows nor the new ones then take room in the caches.
void CopyRows(const TBitmap& bitmap, const TRect& r, TPixel* out, std::ptrdiff_t stride,
              bool bypassCache = false);

// What rows of pixels (an image shared with the X server) show of a black and white picture of
// width x height, as that picture's bits in a black and white bitmap's layout: a copy into them
// then writes only the rows that change. At first all black, as the zeros of memory the system
// hands out are.
class TRowsShown {
 public:
  TRowsShown(std::int32_t width, std::int32_t height);

  // CopyRows of `r` of a black and white bitmap of this size into the rows this stands for: only
  // the rows of sixteen pixels whose bits differ from what they show are written. Over a random
  // board's first 5,000 generations that is a quarter of the rows its changed tiles span.
  void Copy(const TBitmap& bitmap, const TRect& r, TPixel* out, std::ptrdiff_t stride);
  // Makes `r` what `other` says, where the rows of `r` were copied from the ones it stands for.
  void CopyFrom(const TRowsShown& other, const TRect& r);

 private:
  std::ptrdiff_t columnStride_;
  std::int32_t width_, height_;
  std::vector<TBitWord> words_;
};

// The same for a picture of black and white only, as bits: 1 for white, 0 for black, eight
// pixels a byte, the leftmost in the lowest bit (or in the highest, with `msbFirst`); rows are
// `stride` bytes apart and r.Left must be a multiple of 8. The bits of a last byte that lie right
// of `r` are 0. False, with `out` partly written, where a pixel of `r` has another colour.
bool CopyRowBits(const TBitmap& bitmap, const TRect& r, std::uint8_t* out, std::ptrdiff_t stride,
                 bool msbFirst);

}  // namespace graphics
