#include "graphics/pixel_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace graphics {
namespace {

// The screens people have: 24-bit in either byte order and with red and blue swapped, 10 bits a
// channel, 16 and 15 bits, and 24 bits packed three bytes a pixel.
struct TScreen {
  const char* what;
  TPixelFormat format;
  // What white, black, pure red and a mid grey (0x808080) become, as bytes in memory.
  std::vector<std::uint8_t> white, black, red, grey;
};

const TScreen kScreens[] = {
    {"24-bit, least significant byte first",
     {0xff0000, 0xff00, 0xff, 4, false},
     {0xff, 0xff, 0xff, 0},
     {0, 0, 0, 0},
     {0, 0, 0xff, 0},
     {0x80, 0x80, 0x80, 0}},
    {"24-bit, most significant byte first",
     {0xff0000, 0xff00, 0xff, 4, true},
     {0, 0xff, 0xff, 0xff},
     {0, 0, 0, 0},
     {0, 0xff, 0, 0},
     {0, 0x80, 0x80, 0x80}},
    {"24-bit, blue high",
     {0xff, 0xff00, 0xff0000, 4, false},
     {0xff, 0xff, 0xff, 0},
     {0, 0, 0, 0},
     {0xff, 0, 0, 0},
     {0x80, 0x80, 0x80, 0}},
    // 0x80 of 255 is 514 of 1023 (513.5 rounded up): 0x202 in each channel.
    {"30-bit",
     {0x3ff00000, 0xffc00, 0x3ff, 4, false},
     {0xff, 0xff, 0xff, 0x3f},
     {0, 0, 0, 0},
     {0, 0, 0xf0, 0x3f},
     {0x02, 0x0a, 0x28, 0x20}},
    // 0x80 is 16 of 31 and 32 of 63: 0x8410.
    {"16-bit", {0xf800, 0x7e0, 0x1f, 2, false}, {0xff, 0xff}, {0, 0}, {0, 0xf8}, {0x10, 0x84}},
    {"16-bit, most significant byte first",
     {0xf800, 0x7e0, 0x1f, 2, true},
     {0xff, 0xff},
     {0, 0},
     {0xf8, 0},
     {0x84, 0x10}},
    {"15-bit", {0x7c00, 0x3e0, 0x1f, 2, false}, {0xff, 0x7f}, {0, 0}, {0, 0x7c}, {0x10, 0x42}},
    {"24-bit packed",
     {0xff0000, 0xff00, 0xff, 3, true},
     {0xff, 0xff, 0xff},
     {0, 0, 0},
     {0xff, 0, 0},
     {0x80, 0x80, 0x80}},
};

TEST(PixelConverter, WritesEachScreensOwnPixels) {
  const TPixel pixels[] = {ColorToPixel(clWhite), ColorToPixel(clBlack),
                           ColorToPixel(RGBToColor(255, 0, 0)), 0x808080u};
  for (const TScreen& s : kScreens) {
    const TPixelConverter converter(s.format);
    ASSERT_TRUE(converter.Valid()) << s.what;
    const auto bytes = static_cast<std::size_t>(s.format.bytesPerPixel);
    std::vector<std::uint8_t> out(4 * bytes + 1, 0xaa);
    converter.Write(pixels, 4, out.data());
    const std::vector<std::uint8_t> want[] = {s.white, s.black, s.red, s.grey};
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(
          std::vector<std::uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(i * bytes),
                                    out.begin() + static_cast<std::ptrdiff_t>((i + 1) * bytes)),
          want[i])
          << s.what << ", pixel " << i;
    EXPECT_EQ(out.back(), 0xaa) << s.what << ": wrote past the pixels";
  }
}

// Black and white pixels written as a choice of two values are each screen's own black and white,
// in runs long enough for the vector loops and their ends (17 pixels).
TEST(PixelConverter, WritesBlackAndWhiteAsEachScreensOwn) {
  std::vector<TPixel> pixels(17);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (i * 7 % 3 == 0) ? ColorToPixel(clWhite) : ColorToPixel(clBlack);
  for (const TScreen& s : kScreens) {
    const TPixelConverter converter(s.format);
    const auto bytes = static_cast<std::size_t>(s.format.bytesPerPixel);
    std::vector<std::uint8_t> out(pixels.size() * bytes + 1, 0xaa);
    converter.WriteBlackWhite(pixels.data(), pixels.size(), out.data());
    for (std::size_t i = 0; i < pixels.size(); ++i)
      EXPECT_EQ(
          std::vector<std::uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(i * bytes),
                                    out.begin() + static_cast<std::ptrdiff_t>((i + 1) * bytes)),
          pixels[i] != 0 ? s.white : s.black)
          << s.what << ", pixel " << i;
    EXPECT_EQ(out.back(), 0xaa) << s.what << ": wrote past the pixels";
  }
}

// Every level lands on the screen's level nearest to it, and the screen's levels read back
// (scaled up again) give the level within half a step.
TEST(PixelConverter, KeepsEveryLevelAsNearAsTheScreenHolds) {
  for (const TScreen& s : kScreens) {
    const TPixelConverter converter(s.format);
    const std::uint32_t mask = s.format.greenMask;
    const int shift = std::countr_zero(mask);
    const double top = mask >> shift;
    for (std::uint32_t v = 0; v < 256; ++v) {
      const double level = (converter.Convert(v << 8) & mask) >> shift;
      EXPECT_LE(std::abs(level * 255 / top - v), 255 / top / 2 + 1e-9) << s.what << ", " << v;
    }
  }
}

TEST(PixelConverter, OnlyTheStoredFormatGoesAsItIs) {
  const bool big = std::endian::native == std::endian::big;
  EXPECT_TRUE(TPixelConverter({0xff0000, 0xff00, 0xff, 4, big}).Identity());
  EXPECT_FALSE(TPixelConverter({0xff0000, 0xff00, 0xff, 4, !big}).Identity());
  EXPECT_FALSE(TPixelConverter({0xff, 0xff00, 0xff0000, 4, big}).Identity());
  EXPECT_FALSE(TPixelConverter({0x3ff00000, 0xffc00, 0x3ff, 4, big}).Identity());
  EXPECT_FALSE(TPixelConverter({0xf800, 0x7e0, 0x1f, 2, big}).Identity());
}

TEST(PixelConverter, RefusesFormatsItCannotWrite) {
  const TPixelFormat refused[] = {
      {0, 0xff00, 0xff, 4, false},         // no red
      {0xf0f000, 0xff00, 0xff, 4, false},  // a mask with a gap
      {0xff0000, 0xff00, 0xff, 2, false},  // masks wider than the pixel
      {0xff0000, 0xff00, 0xff, 5, false},  // no such pixel size
      {0xff0000, 0xff00, 0xff, 0, false},
  };
  for (const TPixelFormat& f : refused) EXPECT_FALSE(TPixelConverter(f).Valid());
}

}  // namespace
}  // namespace graphics
