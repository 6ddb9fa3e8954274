/*
 * Turns stored 0x00RRGGBB pixels into a screen's own by table lookup. The constructor checks the
 * format and fills a 256-entry table for each channel; Convert, in the header, ORs one entry from
 * each. Write and WriteBlackWhite then lay the values out in the format's byte order. An invalid
 * format leaves the tables zero, so Valid comes before any writing.
 */
#include "graphics/pixel_format.h"

#include <bit>
#include <cstring>

namespace graphics {
namespace {

bool Contiguous(std::uint32_t mask) {
  // Shifted down, an unbroken run plus one is a power of two: 0xf800 gives 0x1f, then 0x20. A mask
  // of all 32 bits wraps to 0 and is refused.
  return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1);
}

// Each 8-bit level's value in the channel `mask` selects, rounded to the nearest.
std::array<std::uint32_t, 256> Levels(std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const std::uint64_t top = mask >> shift;
  std::array<std::uint32_t, 256> levels{};
  // Adding 127 before dividing by 255 rounds to the nearest: level 128 with top 31 gives 4095 /
  // 255 = 16.
  for (std::uint32_t v = 0; v < 256; ++v)
    levels[v] = static_cast<std::uint32_t>((v * top + 127) / 255) << shift;
  return levels;
}

}  // namespace

TPixelConverter::TPixelConverter(const TPixelFormat& format) : format_(format) {
  const int bytes = format.bytesPerPixel;
  // 64 bits wide, since four bytes make this 2^32.
  const std::uint64_t room = std::uint64_t{1} << (8 * bytes);
  valid_ = bytes >= 1 && bytes <= 4 && Contiguous(format.redMask) && Contiguous(format.greenMask) &&
           Contiguous(format.blueMask) &&
           (format.redMask | format.greenMask | format.blueMask) < room;
  if (!valid_) return;
  red_ = Levels(format.redMask);
  green_ = Levels(format.greenMask);
  blue_ = Levels(format.blueMask);
  // Convert reads the tables, so they must be filled first.
  white_ = Convert(ColorToPixel(clWhite));
  black_ = Convert(ColorToPixel(clBlack));
  identity_ = bytes == 4 && format.redMask == 0xff0000u && format.greenMask == 0xff00u &&
              format.blueMask == 0xffu &&
              format.msbFirst == (std::endian::native == std::endian::big);
}

void TPixelConverter::Write(const TPixel* pixels, std::size_t count, std::uint8_t* out) const {
  const int bytes = format_.bytesPerPixel;
  // The usual deep and 16-bit screens take words in this processor's order: stored whole.
  const bool native = format_.msbFirst == (std::endian::native == std::endian::big);
  if (native && bytes == 4) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t value = Convert(pixels[i]);
      std::memcpy(out + 4 * i, &value, 4);
    }
    return;
  }
  if (native && bytes == 2) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::uint16_t>(Convert(pixels[i]));
      std::memcpy(out + 2 * i, &value, 2);
    }
    return;
  }
  // Byte by byte for the other sizes and orders: `b` counts from the lowest byte, which goes last
  // with msbFirst.
  for (std::size_t i = 0; i < count; ++i, out += bytes) {
    const std::uint32_t value = Convert(pixels[i]);
    for (int b = 0; b < bytes; ++b) {
      const int at = format_.msbFirst ? bytes - 1 - b : b;
      out[at] = static_cast<std::uint8_t>(value >> (8 * b));
    }
  }
}

void TPixelConverter::WriteBlackWhite(const TPixel* pixels, std::size_t count,
                                      std::uint8_t* out) const {
  const int bytes = format_.bytesPerPixel;
  const bool native = format_.msbFirst == (std::endian::native == std::endian::big);
  // Local copies, because a store through `out` may alias the members and force a reload for each
  // pixel.
  const std::uint32_t white = white_, black = black_;
  if (native && bytes == 4) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t value = pixels[i] != 0 ? white : black;
      std::memcpy(out + 4 * i, &value, 4);
    }
    return;
  }
  if (native && bytes == 2) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::uint16_t>(pixels[i] != 0 ? white : black);
      std::memcpy(out + 2 * i, &value, 2);
    }
    return;
  }
  // Gives the same bytes, as long as the pixels are only black or white.
  Write(pixels, count, out);
}

}  // namespace graphics
