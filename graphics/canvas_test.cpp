#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "graphics/bitmap_test_support.h"

namespace graphics {
namespace {

TEST(Canvas, FillRectIsClippedAndExclusive) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(10, 8);
  canvas.Brush.Color = clBlack;
  canvas.FillRect(-5, 2, 3, 4);   // clipped on the left
  canvas.FillRect(8, 6, 20, 20);  // clipped right and bottom
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 10; ++x) {
      const bool black = (x < 3 && y >= 2 && y < 4) || (x >= 8 && y >= 6);
      EXPECT_EQ(b.Pixel(x, y), black ? clBlack : clWhite) << x << ',' << y;
    }
}

TEST(Canvas, UpdateBracketAnnouncesOnceAndOnlyWhatChanged) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(300, 100);
  TAnnouncements seen(b);
  b.BeginUpdate();
  canvas.Brush.Color = clWhite;
  canvas.FillRect(0, 0, 300, 100);  // already white: nothing changes
  canvas.Brush.Color = clBlack;
  canvas.FillRect(200, 70, 201, 71);
  canvas.FillRect(5, 5, 6, 6);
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
  canvas.FillRect(200, 70, 201, 71);
  b.EndUpdate();
  EXPECT_EQ(seen.calls.size(), 1u);
}

// The picture painted the plain way, to hold the bitmap against.
struct TModel {
  std::int32_t width, height;
  std::vector<TColor> pixels;
  TModel(std::int32_t w, std::int32_t h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w * h), clWhite) {}
  TColor& At(std::int32_t x, std::int32_t y) {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
  void Fill(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor color) {
    for (std::int32_t y = std::max(y1, 0); y < std::min(y2, height); ++y)
      for (std::int32_t x = std::max(x1, 0); x < std::min(x2, width); ++x) At(x, y) = color;
  }
};

// What every round of painting must leave: the bitmap holds the model's picture; inside a
// bracket (`bracket`) one announcement when anything changed, and when nothing did at most one
// (a pixel stored over and back again counts as changed); every pixel that changed since
// `before` inside what was announced since `announcedBefore`.
::testing::AssertionResult HoldsAndAnnounces(TBitmap& b, TModel& model,
                                             const std::vector<TColor>& before,
                                             const TAnnouncements& seen,
                                             std::size_t announcedBefore, bool bracket) {
  for (std::int32_t y = 0; y < model.height; ++y)
    for (std::int32_t x = 0; x < model.width; ++x)
      if (b.Pixel(x, y) != model.At(x, y))
        return ::testing::AssertionFailure() << "pixel " << x << ',' << y << " differs";
  const std::size_t calls = seen.calls.size() - announcedBefore;
  if (bracket && (calls > 1 || (calls == 0 && before != model.pixels)))
    return ::testing::AssertionFailure() << calls << " announcements";
  for (std::int32_t y = 0; y < model.height; ++y)
    for (std::int32_t x = 0; x < model.width; ++x) {
      if (before[static_cast<std::size_t>(y * model.width + x)] == model.At(x, y)) continue;
      bool covered = false;
      for (std::size_t call = announcedBefore; call < seen.calls.size(); ++call)
        for (const TRect& r : seen.calls[call].repaint)
          covered = covered || TAnnouncements::Inside(r, x, y);
      if (!covered)
        return ::testing::AssertionFailure() << "change at " << x << ',' << y << " not announced";
    }
  return ::testing::AssertionSuccess();
}

// However a picture is painted (squares column after column as the board painter makes them,
// through the canvas or through Squares(), scattered rectangles, one-pixel stores through
// Pixels(), a mix, fills outside a bracket), the bitmap holds exactly the plain picture, and
// what it announces covers every pixel that changed since the previous announcement. Rounds
// alternate between the ways, so a way that loses track of what the other one changed is caught
// too. A height of whole cache lines leaves a column the least room below it.
template <std::int32_t kW, std::int32_t kH>
void PaintEveryWay() {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(kW, kH);
  TModel model(kW, kH);
  TAnnouncements seen(b);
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
          canvas.Brush.Color = c;
          canvas.FillRect(x, y, x + size, y + size);
          model.Fill(x, y, x + size, y + size, c);
        }
    } else if (way == 5) {  // the same through Squares(), some larger than one store, some
                            // past the edge, and now and then a stray rectangle between them
      TCanvas::TSquares squares = canvas.Squares();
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
        canvas.Brush.Color = c;
        canvas.FillRect(x, y, x2, y2);
        model.Fill(x, y, x2, y2, c);
      }
    } else {  // squares one or two pixels wide through Pixels(), a few columns opened one after
              // the other (now and then partly or wholly outside the picture, or across two
              // tiles), some fills outside the columns opened, the same pixel often painted
              // twice, and a rectangle among them in way 3
      TCanvas::TPixels pixels = canvas.Pixels();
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

    // Outside a bracket every fill that changes something is announced.
    ASSERT_TRUE(HoldsAndAnnounces(b, model, before, seen, announcedBefore, way != 4))
        << "round " << round;
  }
}

TEST(Canvas, AnnouncementsCoverEveryChangeHoweverPainted) {
  PaintEveryWay<70, 45>();
  PaintEveryWay<33, 32>();
}

// The same for a black and white bitmap, painted by rectangles of any colour (each the nearer of
// black and white), inside a bracket and outside, and by columns of bits put over one column or
// several (now and then partly or wholly outside the picture). A bracket announces once when
// something changed, and a column put alone the tiles that hold a change and only those.
// Heights of a word and a part, of one word, and of less than one.
template <std::int32_t kW, std::int32_t kH>
void PaintBlackWhiteEveryWay() {
  TBitmap b(TBitmapFormat::kBlackWhite);
  TCanvas canvas(b);
  b.SetSize(kW, kH);
  TModel model(kW, kH);
  TAnnouncements seen(b);
  std::mt19937 random(20261218);
  auto number = [&](std::int32_t below) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(below));
  };
  const TColor colors[] = {clWhite, clBlack, RGBToColor(10, 200, 30), RGBToColor(200, 250, 90)};
  for (int round = 0; round < 300; ++round) {
    const std::vector<TColor> before = model.pixels;
    const std::size_t announcedBefore = seen.calls.size();
    const int way = round % 3;
    if (way != 2) b.BeginUpdate();
    if (way == 0) {  // a column of bits: random, or white with now and then a black pixel
      TBitWord* bits = canvas.BitColumn();
      std::vector<TColor> column(kH);
      const bool sparse = number(2) == 0;
      for (std::int32_t word = 0; word * kWordBits < kH; ++word) {
        const TBitWord black = !sparse          ? static_cast<TBitWord>(random())
                               : number(4) == 0 ? TBitWord{1} << number(kWordBits)
                                                : 0;
        bits[word] = ~black & RowsAbove(word * kWordBits, kH);
        for (std::int32_t y = word * kWordBits; y < std::min(kH, (word + 1) * kWordBits); ++y)
          column[static_cast<std::size_t>(y)] =
              (bits[word] >> (y % kWordBits) & 1u) != 0 ? clWhite : clBlack;
      }
      const std::int32_t x = number(kW + 6) - 3, count = 1 + number(20);
      canvas.PutBitColumn(x, count);
      for (std::int32_t c = std::max(x, 0); c < std::min(x + count, kW); ++c)
        for (std::int32_t y = 0; y < kH; ++y) model.At(c, y) = column[static_cast<std::size_t>(y)];
    } else {  // rectangles anywhere, partly outside
      for (int i = 0, n = 1 + number(4); i < n; ++i) {
        const std::int32_t x = number(kW + 10) - 5, y = number(kH + 10) - 5;
        const std::int32_t x2 = x + number(20), y2 = y + number(40);
        const TColor c = colors[number(4)];
        canvas.Brush.Color = c;
        canvas.FillRect(x, y, x2, y2);
        model.Fill(x, y, x2, y2, ColorToBit(c) != 0 ? clWhite : clBlack);
      }
    }
    if (way != 2) b.EndUpdate();

    ASSERT_TRUE(HoldsAndAnnounces(b, model, before, seen, announcedBefore, way != 2))
        << "round " << round;
    if (way != 0) continue;
    auto changedAt = [&](std::int32_t x, std::int32_t y) {
      return before[static_cast<std::size_t>(y * kW + x)] != model.At(x, y);
    };
    for (std::size_t call = announcedBefore; call < seen.calls.size(); ++call)
      for (const TRect& r : seen.calls[call].repaint)
        for (std::int32_t ty = r.Top; ty < r.Bottom; ty += kTileHeight)
          for (std::int32_t tx = r.Left; tx < r.Right; tx += kTileWidth) {
            bool any = false;
            for (std::int32_t y = ty; y < std::min(ty + kTileHeight, kH); ++y)
              for (std::int32_t x = tx; x < std::min(tx + kTileWidth, kW); ++x)
                any = any || changedAt(x, y);
            ASSERT_TRUE(any) << "round " << round << ": tile " << tx << ',' << ty
                             << " announced unchanged";
          }
  }
}

TEST(Canvas, BlackAndWhiteAnnouncementsCoverEveryChangeHoweverPainted) {
  PaintBlackWhiteEveryWay<70, 45>();
  PaintBlackWhiteEveryWay<33, 32>();
  PaintBlackWhiteEveryWay<17, 7>();
}

// A black and white bitmap has no pixels to store into: the painters that would are refused.
TEST(Canvas, BlackAndWhiteRefusesThePixelPainters) {
  TBitmap bits(TBitmapFormat::kBlackWhite), colors;
  TCanvas onBits(bits), onColors(colors);
  bits.SetSize(20, 20);
  colors.SetSize(20, 20);
  bits.BeginUpdate();
  EXPECT_THROW(onBits.Pixels(), std::logic_error);
  EXPECT_THROW(onBits.Squares(), std::logic_error);
  bits.EndUpdate();
  EXPECT_THROW(onColors.BitColumn(), std::logic_error);
}

// The smallest case of two ways of painting meeting: a one-pixel store through Pixels() that
// undoes what a fill did in the previous update is a change, and announced.
TEST(Canvas, AStoreUndoingAFillIsAnnounced) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(40, 40);
  TAnnouncements seen(b);
  canvas.Brush.Color = clBlack;
  canvas.FillRect(5, 5, 6, 6);
  ASSERT_EQ(seen.calls.size(), 1u);
  b.BeginUpdate();
  TCanvas::TPixels::TColumns<1> column = canvas.Pixels().Column<1>(5);
  column.Brush.Color = clWhite;
  column.FillRect(5, 5, 6, 6);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 2u);
  EXPECT_TRUE(seen.Covers(5, 5));
}

// Changes all over the picture are announced as runs of tiles, one rectangle per tile row, not
// one per fill.
TEST(Canvas, ManyChangesBecomeRunsOfTiles) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(256, 256);
  TAnnouncements seen(b);
  b.BeginUpdate();
  canvas.Brush.Color = clBlack;
  for (std::int32_t y = 0; y < 256; y += 2)
    for (std::int32_t x = 0; x < 256; x += 2) canvas.FillRect(x, y, x + 1, y + 1);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(seen.calls.back().repaint.size(), std::size_t{256 / kTileHeight});
  for (std::int32_t y = 0; y < 256; y += 2)
    for (std::int32_t x = 0; x < 256; x += 2) ASSERT_TRUE(seen.Covers(x, y)) << x << ',' << y;
}

TEST(Canvas, PaintersOfColumnsAndSquaresRequireAnUpdate) {
  TBitmap b;
  b.SetSize(8, 8);
  TCanvas canvas(b);
  EXPECT_THROW(static_cast<void>(canvas.Pixels()), std::logic_error);
  EXPECT_THROW(static_cast<void>(canvas.Squares()), std::logic_error);
}

// Two canvases painting one bitmap in turns, each keeping work aside (a band, an open column):
// each has the other finish first, so later paint lands over earlier paint whichever canvas made
// it, and the announcement covers both.
TEST(Canvas, TwoCanvasesPaintOneBitmapInTurn) {
  TBitmap b;
  b.SetSize(40, 40);
  TModel model(40, 40);
  TAnnouncements seen(b);
  TCanvas first(b), second(b);
  const TColor grey = RGBToColor(90, 90, 90);
  b.BeginUpdate();
  first.Brush.Color = clBlack;
  first.FillRect(0, 0, 10, 10);
  model.Fill(0, 0, 10, 10, clBlack);
  second.Brush.Color = grey;
  second.FillRect(5, 5, 15, 15);
  model.Fill(5, 5, 15, 15, grey);
  TCanvas::TPixels::TColumns<1> column = first.Pixels().Column<1>(7);
  column.Brush.Color = clWhite;
  column.FillRect(7, 7, 8, 8);
  model.Fill(7, 7, 8, 8, clWhite);
  second.FillRect(5, 15, 15, 30);
  model.Fill(5, 15, 15, 30, grey);
  first.Brush.Color = clBlack;
  first.FillRect(10, 20, 11, 21);
  model.Fill(10, 20, 11, 21, clBlack);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(b.Pixel(x, y), model.At(x, y)) << x << ',' << y;
      if (model.At(x, y) != clWhite) {
        ASSERT_TRUE(seen.Covers(x, y)) << x << ',' << y;
      }
    }
}

// A canvas that goes while it keeps work aside leaves that work in the bitmap, and announced.
TEST(Canvas, WorkKeptAsideLandsWhenTheCanvasGoes) {
  TBitmap b;
  b.SetSize(20, 20);
  TAnnouncements seen(b);
  b.BeginUpdate();
  {
    TCanvas canvas(b);
    canvas.Brush.Color = clBlack;
    canvas.FillRect(3, 4, 6, 9);
  }
  {
    TCanvas canvas(b);
    TCanvas::TPixels::TColumns<2> column = canvas.Pixels().Column<2>(16);
    column.Brush.Color = clBlack;
    column.FillRect(16, 0, 18, 2);
  }
  EXPECT_EQ(b.Pixel(5, 8), clBlack);
  EXPECT_EQ(b.Pixel(17, 1), clBlack);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_TRUE(seen.Covers(3, 4));
  EXPECT_TRUE(seen.Covers(17, 1));
}

}  // namespace
}  // namespace graphics
