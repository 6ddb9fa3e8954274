#include "graphics/bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/bitmap_test_support.h"
#include "graphics/canvas.h"

namespace graphics {
namespace {

TEST(Bitmap, ResizeAnnouncesOldAndNewExtentAndKeepsPixels) {
  TBitmap b;
  TCanvas canvas(b);
  b.SetSize(50, 40);
  canvas.Brush.Color = clBlack;
  canvas.FillRect(0, 0, 10, 10);
  TAnnouncements seen(b);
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
  canvas.FillRect(0, 0, 5, 5);
}

TEST(Bitmap, AssignReplacesThePictureAndAnnouncesItWhole) {
  TBitmap b;
  b.SetSize(5, 9);
  TAnnouncements seen(b);
  const TColor grey = RGBToColor(1, 2, 3), red = RGBToColor(200, 0, 0);
  // Three by two colours in rows of four: the fourth of each row is not the picture's.
  const TColor colors[] = {clBlack, grey, red, clBlack, red, clWhite, grey, red};
  b.Assign(3, 2, colors, 4);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(b.Pixel(x, y), colors[y * 4 + x]) << x << ',' << y;
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_EQ(seen.calls.back().repaint, (std::vector<TRect>{{0, 0, 5, 9}}));
}

// A black and white bitmap keeps what still fits through a size change and makes new pixels
// white, across words of rows (a height of 45 is a word and a part); Assign takes each colour
// as the nearer of black and white.
TEST(Bitmap, BlackAndWhiteKeepsItsPixelsAndTakesColoursAsTheNearer) {
  TBitmap b(TBitmapFormat::kBlackWhite);
  TCanvas canvas(b);
  EXPECT_TRUE(b.BlackWhite());
  std::vector<std::vector<TColor>> model;  // [x][y]: kept where it fits, new pixels white
  canvas.Brush.Color = clBlack;
  const std::int32_t sizes[][2] = {{20, 45}, {20, 70}, {5, 70}, {9, 31}, {9, 64}, {40, 32}};
  for (const auto& [width, height] : sizes) {
    b.SetSize(width, height);
    model.resize(static_cast<std::size_t>(width));
    for (std::vector<TColor>& column : model)
      column.resize(static_cast<std::size_t>(height), clWhite);
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x)
        ASSERT_EQ(b.Pixel(x, y), model[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)])
            << width << 'x' << height << " at " << x << ',' << y;
    // Black in the last row and across a word's end, for the next size to keep or drop.
    canvas.FillRect(0, height - 1, width, height);
    canvas.FillRect(3, 30, 4, 34);
    for (std::int32_t x = 0; x < width; ++x) model[static_cast<std::size_t>(x)].back() = clBlack;
    for (std::int32_t y = 30; y < std::min(34, height); ++y)
      model[3][static_cast<std::size_t>(y)] = clBlack;
  }

  const TColor colors[] = {clBlack, RGBToColor(200, 200, 200), RGBToColor(100, 20, 255),
                           clWhite, RGBToColor(127, 128, 127), RGBToColor(128, 127, 128)};
  b.Assign(3, 2, colors, 3);
  const TColor nearer[] = {clBlack, clWhite, clBlack, clWhite, clBlack, clWhite};
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(b.Pixel(i % 3, i / 3), nearer[i]) << i;
}

// A painter through the painters' interface alone, which keeps one pixel aside until the
// bitmap has it finish.
struct TPixelAside final : TPendingPaint {
  TBitmap& bitmap;
  std::int32_t x = 0, y = 0;
  TColor color = clWhite;
  int finished = 0;
  explicit TPixelAside(TBitmap& b) : bitmap(b) {}
  void Paint(std::int32_t px, std::int32_t py, TColor c) {
    bitmap.Pend(*this);
    x = px;
    y = py;
    color = c;
  }
  void FinishPaint() override {
    ++finished;
    bitmap.PaintColumn(x)[y] = ColorToPixel(color);
    bitmap.ChangedTiles().Mark({x, y, x + 1, y + 1});
  }
};

// Whatever else happens to the bitmap has the pending painter finish first, once: a reader never
// sees a picture without the work kept aside, a size change keeps it, and it is announced.
TEST(Bitmap, WorkKeptAsideIsFinishedBeforeAnythingElse) {
  struct TCase {
    const char* what;
    std::function<void(TBitmap&, TPixelAside& other)> action;
    bool finishesAtOnce;
  };
  const TCase cases[] = {
      {"a pixel read", [](TBitmap& b, TPixelAside&) { static_cast<void>(b.Pixel(39, 39)); }, true},
      {"the columns read", [](TBitmap& b, TPixelAside&) { static_cast<void>(b.Columns()); }, true},
      {"a size change", [](TBitmap& b, TPixelAside&) { b.SetSize(41, 40); }, true},
      {"another painter", [](TBitmap&, TPixelAside& other) { other.Paint(30, 31, clBlack); }, true},
      {"asked for", [](TBitmap& b, TPixelAside&) { b.FinishPending(); }, true},
      {"the end of the bracket", [](TBitmap&, TPixelAside&) {}, false},
  };
  for (const TCase& c : cases) {
    TBitmap b;
    b.SetSize(40, 40);
    TAnnouncements seen(b);
    TPixelAside painter(b), other(b);
    b.BeginUpdate();
    painter.Paint(5, 6, clBlack);
    EXPECT_EQ(painter.finished, 0) << c.what;
    c.action(b, other);
    EXPECT_EQ(painter.finished, c.finishesAtOnce ? 1 : 0) << c.what;
    b.EndUpdate();
    EXPECT_EQ(painter.finished, 1) << c.what;
    EXPECT_EQ(b.Pixel(5, 6), clBlack) << c.what;
    ASSERT_EQ(seen.calls.size(), 1u) << c.what;
    EXPECT_TRUE(seen.Covers(5, 6)) << c.what;
  }
}

}  // namespace
}  // namespace graphics
