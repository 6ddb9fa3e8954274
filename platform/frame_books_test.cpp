#include "platform/frame_books.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

using graphics::kTileHeight;
using graphics::kTileWidth;
using graphics::TRect;

// A picture of 3 x 2 tiles, the last column of them cut short.
constexpr std::int32_t kWidth = 3 * kTileWidth - 4, kHeight = 2 * kTileHeight;
constexpr TRect kPicture{0, 0, kWidth, kHeight};

TRect Tile(std::int32_t tx, std::int32_t ty) {
  return {tx * kTileWidth, ty * kTileHeight, std::min((tx + 1) * kTileWidth, kWidth),
          (ty + 1) * kTileHeight};
}

// Which tiles `parts` cover, as a 3 x 2 map.
std::vector<bool> TilesOf(const std::vector<TRect>& parts) {
  std::vector<bool> covered(6, false);
  for (std::int32_t ty = 0; ty < 2; ++ty)
    for (std::int32_t tx = 0; tx < 3; ++tx)
      for (const TRect& r : parts)
        if (graphics::Intersect(r, Tile(tx, ty)) == Tile(tx, ty))
          covered[static_cast<std::size_t>(ty * 3 + tx)] = true;
  return covered;
}

TEST(ImagePair, APictureGoesIntoTheCurrentImageOnceTheServerIsDoneWithIt) {
  TImagePair pair(kWidth, kHeight);
  EXPECT_EQ(pair.Current(), 0);
  EXPECT_FALSE(pair.MustTurn());
  pair.Sent();
  pair.Sent();
  EXPECT_TRUE(pair.MustTurn());
  pair.Completed(0);
  EXPECT_TRUE(pair.MustTurn()) << "one of two batches is still read";
  pair.Completed(1);  // none in flight there: ignored
  EXPECT_FALSE(pair.Busy(1));
  pair.Completed(0);
  EXPECT_FALSE(pair.MustTurn());
  EXPECT_EQ(pair.Current(), 0);
}

// Each image gets, when it becomes current, exactly the tiles that changed in the other since,
// less those the next picture overwrites anyway.
TEST(ImagePair, ATurnCopiesWhatTheOtherImageLacks) {
  TImagePair pair(kWidth, kHeight);
  pair.Took({&kPicture, 1});  // the first picture, whole, into image 0
  pair.Sent();

  const TRect first = Tile(1, 0);
  ASSERT_TRUE(pair.MustTurn());
  std::vector<TRect> lacking = pair.Turn({&first, 1});
  EXPECT_EQ(pair.Current(), 1);
  EXPECT_EQ(TilesOf(lacking), (std::vector<bool>{true, false, true, true, true, true}));
  pair.Took({&first, 1});
  pair.Sent();

  // Image 1 is read now, image 0 is free: the next picture goes there, and takes the one tile it
  // lacks, unless that picture overwrites it.
  pair.Completed(0);
  const TRect elsewhere = Tile(2, 1);
  lacking = pair.Turn({&elsewhere, 1});
  EXPECT_EQ(pair.Current(), 0);
  EXPECT_EQ(lacking, (std::vector<TRect>{first}));
  pair.Took({&elsewhere, 1});
  pair.Sent();
  pair.Completed(1);
  // Image 1 lacks only the tile the next picture overwrites: nothing to copy.
  EXPECT_TRUE(pair.Turn({&elsewhere, 1}).empty());
  EXPECT_EQ(pair.Current(), 1);
}

TEST(ImagePair, NoTurnToAnImageTheServerStillReads) {
  TImagePair pair(kWidth, kHeight);
  pair.Sent();
  pair.Turn({});
  pair.Sent();
  ASSERT_TRUE(pair.Busy(0));
  ASSERT_TRUE(pair.Busy(1));
  EXPECT_THROW(pair.Turn({}), std::logic_error);
  pair.AllCompleted();
  EXPECT_FALSE(pair.MustTurn());
  EXPECT_NO_THROW(pair.Turn({}));
}

// A sequence of frames sent, each row one step: what is then to be polled for or waited for.
TEST(BytesInFlight, WaitsOnlyWhileTheFramesBeforeTheLastExceedTheBudget) {
  struct TStep {
    enum { kSent, kHandled } what;
    std::size_t bytes;
    std::optional<unsigned> oldest;
    bool overBudget;
  };
  const TStep steps[] = {
      {TStep::kSent, 60, std::nullopt, false},  // the frame last sent is never waited for
      {TStep::kSent, 60, 1u, false},            // 60 before it: within 100
      {TStep::kSent, 60, 1u, true},             // 120 before it
      {TStep::kHandled, 0, 2u, false},          // 60 before it again
      {TStep::kHandled, 0, std::nullopt, false},
      {TStep::kSent, 5000, 3u, false},  // however large, the last frame alone is no wait
      {TStep::kSent, 1, 3u, true},
      {TStep::kHandled, 0, 4u, true},  // 5000 before the last
      {TStep::kHandled, 0, std::nullopt, false},
  };
  TBytesInFlight books(100);
  unsigned answer = 0;
  int index = 0;
  for (const TStep& step : steps) {
    if (step.what == TStep::kSent)
      books.Sent(++answer, step.bytes);
    else
      books.Handled();
    EXPECT_EQ(books.Oldest(), step.oldest) << "step " << index;
    EXPECT_EQ(books.OverBudget(), step.overBudget) << "step " << index;
    ++index;
  }
  EXPECT_EQ(books.Awaited(), (std::vector<unsigned>{5}));
}

TEST(RequestBytes, RowsArePaddedTo32Bits) {
  struct TCase {
    TRect r;
    int bitsPerPixel;
    std::size_t bytes;
  };
  const TCase cases[] = {
      {{0, 0, 874, 607}, 32, 874u * 4 * 607},
      {{0, 0, 874, 607}, 1, 112u * 607},  // 874 bits in 28 words
      {{8, 3, 9, 5}, 1, 4u * 2},          // a single pixel a row still takes a word
      {{0, 0, 3, 1}, 24, 12u},            // 72 bits in three words
      {{0, 0, 5, 2}, 16, 12u * 2},
      {{5, 5, 5, 9}, 32, 0u},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RequestBytes(c.r, c.bitsPerPixel), c.bytes)
        << c.r.Width() << " x " << c.r.Height() << " at " << c.bitsPerPixel;
}

}  // namespace
}  // namespace platform
