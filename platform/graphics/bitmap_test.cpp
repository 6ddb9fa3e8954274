#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Records every announcement of the bitmap.
struct Announcements {
  std::vector<std::vector<TRect>> calls;
  explicit Announcements(TBitmap& b) {
    b.OnChange = [this](const std::vector<TRect>& r) { calls.push_back(r); };
  }
  bool Covers(std::int32_t x, std::int32_t y) const {
    for (const TRect& r : calls.back())
      if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
  }
};

TEST(Bitmap, FillRectIsClippedAndExclusive) {
  TBitmap b;
  b.SetSize(10, 8);
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(-5, 2, 3, 4);  // clipped on the left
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
  EXPECT_EQ(seen.calls.back(), (std::vector<TRect>{{0, 0, 50, 60}}));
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
