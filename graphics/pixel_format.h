// Pixels in a display's own format: where a TrueColor screen keeps red, green and blue in a
// pixel, and how many bytes a pixel takes in which order. The bitmap keeps 0x00RRGGBB words; a
// screen of 16 bits, or of 10 bits a channel, wants others, and the picture control turns the
// bitmap's rows into them itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/pixels.h"

namespace graphics {

struct TPixelFormat {
  // Contiguous runs of bits, as the visual states them.
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  int bytesPerPixel = 4;  // 1 to 4
  bool msbFirst = false;  // the most significant byte of a pixel first
};

// Turns stored pixels into a format's pixels. Each channel is scaled to the bits its mask has,
// rounded to the nearest: black and white stay exact on every screen, other colours are as
// near as the screen can hold.
class TPixelConverter {
 public:
  // Null masks or a pixel size out of range make a converter that is not Valid.
  explicit TPixelConverter(const TPixelFormat& format);

  bool Valid() const { return valid_; }
  // Whether the format's pixels are the stored ones, 0x00RRGGBB words in this processor's byte
  // order: rows then go as they are.
  bool Identity() const { return identity_; }
  int BytesPerPixel() const { return format_.bytesPerPixel; }
  // A pixel's value in the format.
  std::uint32_t Convert(TPixel pixel) const {
    return red_[(pixel >> 16) & 0xffu] | green_[(pixel >> 8) & 0xffu] | blue_[pixel & 0xffu];
  }
  // Writes `count` pixels to `out`, BytesPerPixel() bytes each.
  void Write(const TPixel* pixels, std::size_t count, std::uint8_t* out) const;
  // The same for pixels that are black or white alone: a choice between two values, not a
  // conversion.
  void WriteBlackWhite(const TPixel* pixels, std::size_t count, std::uint8_t* out) const;

 private:
  TPixelFormat format_;
  bool valid_ = false, identity_ = false;
  std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
  std::uint32_t white_ = 0, black_ = 0;  // Convert's
};

}  // namespace graphics
