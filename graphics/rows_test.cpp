#include "graphics/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/canvas.h"

namespace graphics {
namespace {

// Rows for display: any rectangle, at any offset and of any size (the copy goes by blocks of
// columns), lands in the rows given, and nothing outside them is touched.
TEST(Rows, CopyRowsGivesEveryRectangleRowByRow) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(23, 17);
  for (std::int32_t x = 0; x < 23; ++x)
    for (std::int32_t y = 0; y < 17; ++y) {
      canvas.Brush.Color =
          RGBToColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7);
      canvas.FillRect(x, y, x + 1, y + 1);
    }
  const TRect rects[] = {
      {0, 0, 23, 17}, {1, 2, 22, 15}, {5, 3, 9, 7}, {6, 0, 7, 17}, {3, 16, 20, 17}};
  // Bypassing the cache, the rows start 16-byte aligned, as it needs; otherwise they do not.
  for (const bool bypassCache : {false, true})
    for (const TRect& r : rects) {
      constexpr std::ptrdiff_t kStride = 32;
      const std::ptrdiff_t lead = bypassCache ? 4 : 1;  // columns and rows before the copy
      alignas(64) TPixel out[kStride * 24];
      std::fill(std::begin(out), std::end(out), TPixel{0xdeadbeef});
      CopyRows(b, r, out + lead * kStride + lead, kStride, bypassCache);
      for (std::ptrdiff_t i = 0; i < kStride * 24; ++i) {
        const std::int32_t x = static_cast<std::int32_t>(i % kStride - lead) + r.Left,
                           y = static_cast<std::int32_t>(i / kStride - lead) + r.Top;
        const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom &&
                            i % kStride >= lead && i / kStride >= lead;
        ASSERT_EQ(out[i], inside ? ColorToPixel(b.Pixel(x, y)) : TPixel{0xdeadbeef})
            << (bypassCache ? "around the cache, " : "") << "rectangle " << r.Left << ',' << r.Top
            << ' ' << r.Right << ',' << r.Bottom << ", output pixel " << i % kStride << ','
            << i / kStride;
      }
    }
}

TEST(Rows, CopyRowBitsGivesABlackAndWhitePictureAsBits) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(45, 21);
  std::mt19937 random(7);
  for (std::int32_t x = 0; x < 45; ++x)
    for (std::int32_t y = 0; y < 21; ++y) {
      canvas.Brush.Color = random() % 2 ? clWhite : clBlack;
      canvas.FillRect(x, y, x + 1, y + 1);
    }
  // The whole picture, one ending inside a byte, one inside, one a single row and column.
  const TRect rects[] = {{0, 0, 45, 21}, {8, 3, 37, 20}, {16, 0, 24, 21}, {40, 20, 41, 21}};
  for (const bool msbFirst : {false, true})
    for (const TRect& r : rects) {
      constexpr std::ptrdiff_t kStride = 9;
      std::vector<std::uint8_t> out(kStride * 23, 0xa5);
      ASSERT_TRUE(CopyRowBits(b, r, out.data() + kStride + 1, kStride, msbFirst));
      const std::int32_t bytes = (r.Width() + 7) / 8;
      for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(out.size()); ++i) {
        const std::int32_t column = static_cast<std::int32_t>(i % kStride) - 1,
                           row = static_cast<std::int32_t>(i / kStride) - 1;
        unsigned expected = 0xa5;  // untouched outside the rectangle's bytes
        if (column >= 0 && column < bytes && row >= 0 && row < r.Height()) {
          expected = 0;
          for (std::int32_t bit = 0; bit < 8; ++bit) {
            const std::int32_t x = r.Left + column * 8 + bit;
            if (x < r.Right && b.Pixel(x, r.Top + row) == clWhite)
              expected |= 1u << (msbFirst ? 7 - bit : bit);
          }
        }
        ASSERT_EQ(out[static_cast<std::size_t>(i)], expected)
            << (msbFirst ? "MSB" : "LSB") << " first, rectangle " << r.Left << ',' << r.Top << ' '
            << r.Right << ',' << r.Bottom << ", byte " << column << " of row " << row;
      }
    }
}

TEST(Rows, CopyRowBitsRefusesAnyOtherColour) {
  // Grey, and colours one bit away from black or white in the lowest or the highest channel.
  const TColor others[] = {RGBToColor(128, 128, 128), RGBToColor(1, 0, 0), RGBToColor(0, 0, 1),
                           RGBToColor(255, 255, 254), RGBToColor(254, 255, 255)};
  for (const TColor other : others) {
    TBitmap b;
    TCanvas canvas(b);
    b.SetSize(20, 40);
    canvas.Brush.Color = other;
    canvas.FillRect(17, 33, 18, 34);
    std::vector<std::uint8_t> out(3 * 40);
    EXPECT_FALSE(CopyRowBits(b, {0, 0, 20, 40}, out.data(), 3, false)) << std::hex << other;
    EXPECT_TRUE(CopyRowBits(b, {0, 0, 16, 40}, out.data(), 3, false)) << "outside the rectangle";
  }
}

// A black and white bitmap copies out exactly as a bitmap of colours holding the same picture:
// as pixels, into rows at any offset (64-, 32- or 16-byte aligned or not, around the cache or
// not), and as
// bits in either order. Sizes below, at and past a word of rows, a block of sixteen columns and a
// byte of eight; rectangles starting and ending inside them.
TEST(Rows, BlackAndWhiteCopiesOutAsColoursDo) {
  const std::int32_t sizes[][2] = {{45, 21}, {70, 67}, {16, 32}, {1, 1}, {33, 65}};
  std::mt19937 random(18);
  for (const auto& [w, h] : sizes) {
    TBitmap colors, bits(TBitmapFormat::kBlackWhite);
    TCanvas onColors(colors), onBits(bits);
    colors.SetSize(w, h);
    bits.SetSize(w, h);
    for (std::int32_t x = 0; x < w; ++x)
      for (std::int32_t y = 0; y < h; ++y) {
        const TColor c = random() % 2 ? clWhite : clBlack;
        onColors.Brush.Color = onBits.Brush.Color = c;
        onColors.FillRect(x, y, x + 1, y + 1);
        onBits.FillRect(x, y, x + 1, y + 1);
      }
    const TRect rects[] = {{0, 0, w, h},
                           {std::min(8, w - 1), h / 3, w, h - h / 4},
                           {0, h - 1, w, h},
                           {w / 2 / 8 * 8, 0, std::min(w, w / 2 / 8 * 8 + 19), h}};
    for (const TRect& r : rects) {
      // Rows a whole number of 64-byte lines apart or not: each width of vectors gets its stores.
      for (const std::ptrdiff_t stride : {88, 96})
        for (const std::ptrdiff_t lead : {0, 4, 5, 8})
          for (const bool bypassCache : {false, true}) {
            // From a 64-byte line, so that lead 8 is 32-byte aligned, 4 16-byte aligned and 5 not.
            const auto size = static_cast<std::size_t>(stride * (h + 1));
            auto copy = [&](const TBitmap& bitmap) {
              std::vector<TPixel> block(size + 16, 0xdeadbeef);
              const std::size_t line =
                  (16 - reinterpret_cast<std::uintptr_t>(block.data()) / 4 % 16) % 16;
              CopyRows(bitmap, r, block.data() + line + lead, stride, bypassCache);
              return std::vector<TPixel>(block.begin() + static_cast<std::ptrdiff_t>(line),
                                         block.begin() + static_cast<std::ptrdiff_t>(line + size));
            };
            ASSERT_EQ(copy(bits), copy(colors))
                << w << 'x' << h << ", rectangle " << r.Left << ',' << r.Top << ' ' << r.Right
                << ',' << r.Bottom << ", lead " << lead
                << (bypassCache ? ", around the cache" : "");
          }
      for (const bool msbFirst : {false, true}) {
        std::vector<std::uint8_t> want(static_cast<std::size_t>(12 * h), 0xa5), got = want;
        ASSERT_TRUE(CopyRowBits(colors, r, want.data(), 12, msbFirst));
        ASSERT_TRUE(CopyRowBits(bits, r, got.data(), 12, msbFirst));
        ASSERT_EQ(got, want) << w << 'x' << h << ", rectangle " << r.Left << ',' << r.Top << ' '
                             << r.Right << ',' << r.Bottom << (msbFirst ? ", MSB" : ", LSB")
                             << " first";
      }
    }
  }
}

// Rows that hold a picture already (an image shared with the X server) take only the rows of
// sixteen pixels, counted from the rectangle's left, whose bits changed: the rows they keep are
// found by a mark the copy never writes. Rectangles starting and ending inside words and blocks,
// rows aligned for each width of vectors or not; and an image that took parts of the other one
// (as the two shared images do) goes on from what it holds.
TEST(Rows, RowsShownTakeOnlyTheRowsThatChanged) {
  constexpr TPixel kMark = 0x01000000;
  const std::int32_t sizes[][2] = {{45, 70}, {64, 33}, {16, 32}, {1, 1}};
  std::mt19937 random(31);
  for (const auto& size : sizes)
    for (const std::ptrdiff_t stride : {64, 72})
      for (const std::ptrdiff_t lead : {0, 8, 5}) {
        const std::int32_t w = size[0], h = size[1];  // captured, which bindings cannot be
        TBitmap bits(TBitmapFormat::kBlackWhite);
        TCanvas canvas(bits);
        bits.SetSize(w, h);
        auto paint = [&](int count) {
          for (int i = 0; i < count; ++i) {
            const auto x = static_cast<std::int32_t>(random() % static_cast<unsigned>(w)),
                       y = static_cast<std::int32_t>(random() % static_cast<unsigned>(h));
            canvas.Brush.Color = random() % 2 ? clWhite : clBlack;
            canvas.FillRect(x, y, x + 1, y + 1);
          }
        };
        struct TImage {
          std::vector<TPixel> block;
          TPixel* rows;              // at `lead` from a 64-byte line
          std::vector<TPixel> held;  // what the rows must hold, every row `stride` long
          TRowsShown shown;
        };
        auto image = [&] {
          TImage i{std::vector<TPixel>(static_cast<std::size_t>(stride * h + 16 + lead)), nullptr,
                   std::vector<TPixel>(static_cast<std::size_t>(stride * h)), TRowsShown(w, h)};
          i.rows = i.block.data() +
                   (16 - reinterpret_cast<std::uintptr_t>(i.block.data()) / 4 % 16) % 16 + lead;
          return i;
        };
        auto at = [&](std::int32_t x, std::int32_t y) {
          return static_cast<std::size_t>(y * stride + x);
        };
        auto take = [&](TImage& i, const TRect& r) {
          for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            for (std::int32_t x = r.Left; x < r.Right; ++x) i.rows[at(x, y)] |= kMark;
          i.shown.Copy(bits, r, i.rows + at(r.Left, r.Top), stride);
          for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t group = r.Left; group < r.Right; group += 16) {
              const std::int32_t end = std::min(group + 16, r.Right);
              bool changed = false;
              for (std::int32_t x = group; x < end; ++x)
                changed |= ColorToPixel(bits.Pixel(x, y)) != i.held[at(x, y)];
              for (std::int32_t x = group; x < end; ++x) {
                const bool inside = y >= r.Top && y < r.Bottom;
                if (inside && changed) i.held[at(x, y)] = ColorToPixel(bits.Pixel(x, y));
                ASSERT_EQ(i.rows[at(x, y)], i.held[at(x, y)] | (inside && !changed ? kMark : 0))
                    << w << 'x' << h << ", stride " << stride << ", lead " << lead << ", rectangle "
                    << r.Left << ',' << r.Top << ' ' << r.Right << ',' << r.Bottom << ", pixel "
                    << x << ',' << y;
                i.rows[at(x, y)] &= ~kMark;
              }
            }
        };
        TImage first = image(), second = image();
        const TRect whole{0, 0, w, h}, part{std::min(3, w - 1), h / 3, w, h - h / 4},
            block{std::min(16, w - 1), 1 % h, std::min(w, 37), h};
        paint(w * h);
        ASSERT_NO_FATAL_FAILURE(take(first, whole));
        for (const TRect& r : {part, block, whole, part}) {
          paint(12);
          ASSERT_NO_FATAL_FAILURE(take(first, r));
        }
        // The second image takes a part of the first, then goes on by itself.
        for (std::int32_t y = part.Top; y < part.Bottom; ++y)
          for (std::int32_t x = part.Left; x < part.Right; ++x)
            second.rows[at(x, y)] = second.held[at(x, y)] = first.rows[at(x, y)];
        second.shown.CopyFrom(first.shown, part);
        for (const TRect& r : {part, whole}) {
          paint(12);
          ASSERT_NO_FATAL_FAILURE(take(second, r));
        }
      }
}

}  // namespace
}  // namespace graphics
