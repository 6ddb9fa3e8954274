#include "graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace graphics {
namespace {

// Records every announcement of the bitmap.
struct Announcements {
  std::vector<TBitmapChange> calls;
  explicit Announcements(TBitmap& b) {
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

TEST(Bitmap, FillRectIsClippedAndExclusive) {
  TBitmap b;
  b.SetSize(10, 8);
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(-5, 2, 3, 4);   // clipped on the left
  b.Canvas().FillRect(8, 6, 20, 20);  // clipped right and bottom
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 10; ++x) {
      const bool black = (x < 3 && y >= 2 && y < 4) || (x >= 8 && y >= 6);
      EXPECT_EQ(b.Pixel(x, y), black ? clBlack : clWhite) << x << ',' << y;
    }
}

TEST(Bitmap, UpdateBracketAnnouncesOnceAndOnlyWhatChanged) {
  TBitmap b;
  b.SetSize(300, 100);
  Announcements seen(b);
  b.BeginUpdate();
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FillRect(0, 0, 300, 100);  // already white: nothing changes
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(200, 70, 201, 71);
  b.Canvas().FillRect(5, 5, 6, 6);
  b.BeginUpdate();  // brackets nest
  b.EndUpdate();
  EXPECT_TRUE(seen.calls.empty());
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_TRUE(seen.Covers(200, 70));
  EXPECT_TRUE(seen.Covers(5, 5));
  EXPECT_FALSE(seen.Covers(150, 40)) << "an unchanged area was announced";

  // Painting the same picture again announces nothing.
  b.BeginUpdate();
  b.Canvas().FillRect(200, 70, 201, 71);
  b.EndUpdate();
  EXPECT_EQ(seen.calls.size(), 1u);
}

// The picture painted the plain way, to hold the bitmap against.
struct Model {
  std::int32_t width, height;
  std::vector<TColor> pixels;
  Model(std::int32_t w, std::int32_t h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w * h), clWhite) {}
  TColor& At(std::int32_t x, std::int32_t y) {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
  void Fill(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor color) {
    for (std::int32_t y = std::max(y1, 0); y < std::min(y2, height); ++y)
      for (std::int32_t x = std::max(x1, 0); x < std::min(x2, width); ++x) At(x, y) = color;
  }
};

// However a picture is painted (squares column after column as the board painter makes them,
// through the canvas or through Squares(), scattered rectangles, one-pixel stores through
// Pixels(), a mix, fills outside a bracket), the bitmap holds exactly the plain picture, and
// what it announces covers every pixel that changed since the previous announcement. Rounds
// alternate between the ways, so a way that loses track of what the other one changed is caught
// too. A height of whole cache lines leaves a column the least room below it.
template <std::int32_t kW, std::int32_t kH>
void PaintEveryWay() {
  TBitmap b;
  b.SetSize(kW, kH);
  Model model(kW, kH);
  Announcements seen(b);
  std::mt19937 random(20261215);
  auto number = [&](std::int32_t below) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(below));
  };
  const TColor colors[] = {clWhite, clBlack, RGBToColor(10, 200, 30)};
  for (int round = 0; round < 300; ++round) {
    const std::vector<TColor> before = model.pixels;
    const std::size_t announcedBefore = seen.calls.size();
    const int way = round % 6;
    if (way != 4) b.BeginUpdate();
    if (way == 0) {  // squares of one size, column by column, random colours
      const std::int32_t size = 1 + number(6);
      for (std::int32_t x = 0; x < kW; x += size)
        for (std::int32_t y = 0; y < kH; y += size) {
          const TColor c = colors[number(2)];
          b.Canvas().Brush.Color = c;
          b.Canvas().FillRect(x, y, x + size, y + size);
          model.Fill(x, y, x + size, y + size, c);
        }
    } else if (way == 5) {  // the same through Squares(), some larger than one store, some
                            // past the edge, and now and then a stray rectangle between them
      TCanvas::TSquares squares = b.Canvas().Squares();
      const std::int32_t size = 2 + number(TCanvas::TSquares::kChunk + 4);
      for (std::int32_t x = 0; x < kW; x += size)
        for (std::int32_t y = 0; y < kH; y += size) {
          const TColor c = colors[number(3)];
          squares.Brush.Color = c;
          squares.FillRect(x, y, x + size, y + size);
          model.Fill(x, y, x + size, y + size, c);
          if (number(40) == 0) {
            const std::int32_t rx = number(kW), ry = number(kH);
            const std::int32_t rx2 = rx + 1 + number(5), ry2 = ry + 1 + number(5);
            squares.FillRect(rx, ry, rx2, ry2);
            model.Fill(rx, ry, rx2, ry2, c);
          }
        }
    } else if (way == 1 || way == 4) {  // a few rectangles anywhere, partly outside
      for (int i = 0, n = 1 + number(4); i < n; ++i) {
        const std::int32_t x = number(kW + 10) - 5, y = number(kH + 10) - 5;
        const std::int32_t x2 = x + number(20), y2 = y + number(12);
        const TColor c = colors[number(3)];
        b.Canvas().Brush.Color = c;
        b.Canvas().FillRect(x, y, x2, y2);
        model.Fill(x, y, x2, y2, c);
      }
    } else {  // squares one or two pixels wide through Pixels(), a few columns opened one after
              // the other (now and then partly or wholly outside the picture, or across two
              // tiles), some fills outside the columns opened, the same pixel often painted
              // twice, and a rectangle among them in way 3
      TCanvas::TPixels pixels = b.Canvas().Pixels();
      auto paint = [&]<std::int32_t kSize>(TCanvas::TPixels::TColumns<kSize> column,
                                           std::int32_t x) {
        for (int i = 0, n = number(40); i < n; ++i) {
          const std::int32_t fillX = number(8) == 0 ? number(kW + 2) - 1 : x;
          const std::int32_t y = number(kH + 2) - 1;
          const TColor c = colors[number(3)];
          column.Brush.Color = c;
          column.FillRect(fillX, y, fillX + kSize, y + kSize);
          model.Fill(fillX, y, fillX + kSize, y + kSize, c);
          if (way == 3 && i == n / 2) {
            column.FillRect(fillX, y, fillX + 7, y + 3);
            model.Fill(fillX, y, fillX + 7, y + 3, c);
          }
        }
      };
      for (int opened = 0, columns = number(6); opened < columns; ++opened) {
        const std::int32_t x = number(kW + 2) - 1;
        if (number(2) == 0)
          paint(pixels.Column<1>(x), x);
        else
          paint(pixels.Column<2>(x), x);
      }
    }
    if (way != 4) b.EndUpdate();

    for (std::int32_t y = 0; y < kH; ++y)
      for (std::int32_t x = 0; x < kW; ++x)
        ASSERT_EQ(b.Pixel(x, y), model.At(x, y)) << "round " << round << " at " << x << ',' << y;
    const bool changed = before != model.pixels;
    // A bracket announces once when anything changed. When nothing did it may still announce
    // (a pixel stored over and back again counts as changed), never more than once. Outside a
    // bracket every fill that changes something is announced.
    if (way != 4) {
      if (changed)
        ASSERT_EQ(seen.calls.size(), announcedBefore + 1) << round;
      else
        ASSERT_LE(seen.calls.size(), announcedBefore + 1) << round;
    }
    for (std::int32_t y = 0; y < kH; ++y)
      for (std::int32_t x = 0; x < kW; ++x) {
        if (before[static_cast<std::size_t>(y * kW + x)] == model.At(x, y)) continue;
        bool covered = false;
        for (std::size_t call = announcedBefore; call < seen.calls.size(); ++call)
          for (const TRect& r : seen.calls[call].repaint)
            covered = covered || Announcements::Inside(r, x, y);
        ASSERT_TRUE(covered) << "round " << round << ": change at " << x << ',' << y
                             << " not announced";
      }
  }
}

TEST(Bitmap, AnnouncementsCoverEveryChangeHoweverPainted) {
  PaintEveryWay<70, 45>();
  PaintEveryWay<33, 32>();
}

// The smallest case of two ways of painting meeting: a one-pixel store through Pixels() that
// undoes what a fill did in the previous update is a change, and announced.
TEST(Bitmap, AStoreUndoingAFillIsAnnounced) {
  TBitmap b;
  b.SetSize(40, 40);
  Announcements seen(b);
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(5, 5, 6, 6);
  ASSERT_EQ(seen.calls.size(), 1u);
  b.BeginUpdate();
  TCanvas::TPixels::TColumns<1> column = b.Canvas().Pixels().Column<1>(5);
  column.Brush.Color = clWhite;
  column.FillRect(5, 5, 6, 6);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 2u);
  EXPECT_TRUE(seen.Covers(5, 5));
}

// Changes all over the picture are announced as runs of tiles, one rectangle per tile row, not
// one per fill.
TEST(Bitmap, ManyChangesBecomeRunsOfTiles) {
  TBitmap b;
  b.SetSize(256, 256);
  Announcements seen(b);
  b.BeginUpdate();
  b.Canvas().Brush.Color = clBlack;
  for (std::int32_t y = 0; y < 256; y += 2)
    for (std::int32_t x = 0; x < 256; x += 2) b.Canvas().FillRect(x, y, x + 1, y + 1);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(seen.calls.back().repaint.size(), std::size_t{256 / kTileHeight});
  for (std::int32_t y = 0; y < 256; y += 2)
    for (std::int32_t x = 0; x < 256; x += 2) ASSERT_TRUE(seen.Covers(x, y)) << x << ',' << y;
}

// Rows for display: any rectangle, at any offset and of any size (the copy goes by blocks of
// columns), lands in the rows given, and nothing outside them is touched.
TEST(Bitmap, CopyRowsGivesEveryRectangleRowByRow) {
  TBitmap b;
  b.SetSize(23, 17);
  for (std::int32_t x = 0; x < 23; ++x)
    for (std::int32_t y = 0; y < 17; ++y) {
      b.Canvas().Brush.Color =
          RGBToColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7);
      b.Canvas().FillRect(x, y, x + 1, y + 1);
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
      b.CopyRows(r, out + lead * kStride + lead, kStride, bypassCache);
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

TEST(Bitmap, CopyRowBitsGivesABlackAndWhitePictureAsBits) {
  TBitmap b;
  b.SetSize(45, 21);
  std::mt19937 random(7);
  for (std::int32_t x = 0; x < 45; ++x)
    for (std::int32_t y = 0; y < 21; ++y) {
      b.Canvas().Brush.Color = random() % 2 ? clWhite : clBlack;
      b.Canvas().FillRect(x, y, x + 1, y + 1);
    }
  // The whole picture, one ending inside a byte, one inside, one a single row and column.
  const TRect rects[] = {{0, 0, 45, 21}, {8, 3, 37, 20}, {16, 0, 24, 21}, {40, 20, 41, 21}};
  for (const bool msbFirst : {false, true})
    for (const TRect& r : rects) {
      constexpr std::ptrdiff_t kStride = 9;
      std::vector<std::uint8_t> out(kStride * 23, 0xa5);
      ASSERT_TRUE(b.CopyRowBits(r, out.data() + kStride + 1, kStride, msbFirst));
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

TEST(Bitmap, CopyRowBitsRefusesAnyOtherColour) {
  // Grey, and colours one bit away from black or white in the lowest or the highest channel.
  const TColor others[] = {RGBToColor(128, 128, 128), RGBToColor(1, 0, 0), RGBToColor(0, 0, 1),
                           RGBToColor(255, 255, 254), RGBToColor(254, 255, 255)};
  for (const TColor other : others) {
    TBitmap b;
    b.SetSize(20, 40);
    b.Canvas().Brush.Color = other;
    b.Canvas().FillRect(17, 33, 18, 34);
    std::vector<std::uint8_t> out(3 * 40);
    EXPECT_FALSE(b.CopyRowBits({0, 0, 20, 40}, out.data(), 3, false)) << std::hex << other;
    EXPECT_TRUE(b.CopyRowBits({0, 0, 16, 40}, out.data(), 3, false)) << "outside the rectangle";
  }
}

TEST(Bitmap, ResizeAnnouncesOldAndNewExtentAndKeepsPixels) {
  TBitmap b;
  b.SetSize(50, 40);
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(0, 0, 10, 10);
  Announcements seen(b);
  b.BeginUpdate();
  b.SetWidth(20);
  b.SetHeight(60);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(seen.calls.back().repaint, (std::vector<TRect>{{0, 0, 50, 60}}));
  EXPECT_EQ(b.Width(), 20);
  EXPECT_EQ(b.Height(), 60);
  EXPECT_EQ(b.Pixel(9, 9), clBlack);
  EXPECT_EQ(b.Pixel(10, 9), clWhite);
  EXPECT_EQ(b.Pixel(0, 59), clWhite);

  b.SetSize(0, 0);  // an empty picture is fine
  EXPECT_EQ(b.Width(), 0);
  b.Canvas().FillRect(0, 0, 5, 5);
}

}  // namespace
}  // namespace graphics
