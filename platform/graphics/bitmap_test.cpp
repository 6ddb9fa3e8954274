/*
 * Checks the bitmap by painting through its canvas and then looking at two things: the pixels it
 * holds and the changes it announced. A small recorder installs itself as the change callback and
 * keeps each announcement, so a test can count the calls and ask whether the latest one covers a
 * point. Tests attach it after the initial sizing, which keeps that setup out of the record. Most
 * then paint inside an update bracket, where changes are held back until the outermost end.
 */
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Records every announcement of the bitmap.
struct Announcements {
  std::vector<TBitmapChange> calls;
  // The callback holds this object's address, so the recorder must not be moved or copied
  // elsewhere, and must outlive the bitmap's last change.
  explicit Announcements(TBitmap& b) {
    b.OnChange = [this](const TBitmapChange& c) { calls.push_back(c); };
  }
  static bool Inside(const TRect& r, std::int32_t x, std::int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
  }
  // Looks at the latest announcement only and needs at least one: back() on an empty vector is
  // undefined, hence the ASSERT_EQ on the count before it is used.
  bool Covers(std::int32_t x, std::int32_t y) const {
    for (const TRect& r : calls.back().repaint)
      if (Inside(r, x, y)) return true;
    for (const auto& [r, color] : calls.back().solid)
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
      // Clipping leaves columns 0 to 2 of rows 2 and 3, and columns 8 and 9 of rows 6 and 7.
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
  // This point lies between the two painted pixels, so announcing one box around both would fail
  // here.
  EXPECT_FALSE(seen.Covers(150, 40)) << "an unchanged area was announced";

  // Painting the same picture again announces nothing.
  b.BeginUpdate();
  // The brush is still black and so is the pixel, so nothing is marked as changed.
  b.Canvas().FillRect(200, 70, 201, 71);
  b.EndUpdate();
  EXPECT_EQ(seen.calls.size(), 1u);
}

// A change is offered as a solid fill only where the picture is now of that one colour.
TEST(Bitmap, SolidChangesAreUniformInTheFinalPicture) {
  TBitmap b;
  b.SetSize(40, 40);
  Announcements seen(b);
  b.BeginUpdate();
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(0, 0, 10, 10);
  b.Canvas().FillRect(20, 20, 21, 21);
  b.Canvas().Brush.Color = RGBToColor(1, 2, 3);
  b.Canvas().FillRect(5, 5, 15, 15);  // covers part of the first square
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  const TBitmapChange& change = seen.calls.back();
  for (const auto& [r, color] : change.solid)
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
      for (std::int32_t x = r.Left; x < r.Right; ++x) ASSERT_EQ(b.Pixel(x, y), color);
  // The later fill recoloured (5, 5)-(10, 10), leaving the first square in two colours, so it has
  // to be copied; the other two fills stay uniform.
  EXPECT_EQ(change.repaint, (std::vector<TRect>{{0, 0, 10, 10}}));
  EXPECT_EQ(change.solid.size(), 2u);
  EXPECT_TRUE(seen.Covers(20, 20));
  EXPECT_TRUE(seen.Covers(14, 14));
}

// Past many changes the bitmap offers tiles to copy instead of a long list of fills.
TEST(Bitmap, ManyChangesBecomeTiles) {
  TBitmap b;
  b.SetSize(256, 256);
  Announcements seen(b);
  b.BeginUpdate();
  b.Canvas().Brush.Color = clBlack;
  // Every second pixel both ways: 128 x 128 = 16384 separate fills.
  for (std::int32_t y = 0; y < 256; y += 2)
    for (std::int32_t x = 0; x < 256; x += 2) b.Canvas().FillRect(x, y, x + 1, y + 1);
  b.EndUpdate();
  ASSERT_EQ(seen.calls.size(), 1u);
  EXPECT_TRUE(seen.calls.back().solid.empty());
  for (std::int32_t y = 0; y < 256; y += 2)
    for (std::int32_t x = 0; x < 256; x += 2) ASSERT_TRUE(seen.Covers(x, y)) << x << ',' << y;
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
  // The larger of each side: width from the old 50, height from the new 60.
  EXPECT_EQ(seen.calls.back().repaint, (std::vector<TRect>{{0, 0, 50, 60}}));
  EXPECT_TRUE(seen.calls.back().solid.empty());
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
}  // namespace platform
