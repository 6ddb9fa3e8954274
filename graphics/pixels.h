// Colours, the pixels they are stored as, and the tiles a picture's changes are noted in: what
// the bitmap and the loops that compare its tiles share.
//
// Pixels are 32-bit words 0x00RRGGBB, the layout of the common 24-bit X visuals, so that the
// display can send them unconverted.
#pragma once

#include <cstdint>

namespace graphics {

// A colour as its 32-bit value: red in the lowest byte.
using TColor = std::uint32_t;
constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
constexpr TColor clWhite = RGBToColor(255, 255, 255);
constexpr TColor clBlack = RGBToColor(0, 0, 0);

// A stored pixel: 0x00RRGGBB.
using TPixel = std::uint32_t;
// Red and blue change places; the same swap turns a pixel back into a colour.
constexpr TPixel ColorToPixel(TColor c) {
  return ((c & 0xffu) << 16) | (c & 0xff00u) | ((c >> 16) & 0xffu);
}
constexpr TColor PixelToColor(TPixel p) {
  return ColorToPixel(p);
}

// Changes are found and announced in tiles of this size (a tile column is 128 bytes).
constexpr std::int32_t kTileWidth = 16;
constexpr std::int32_t kTileHeight = 32;

}  // namespace graphics
