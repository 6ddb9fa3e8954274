#include "graphics/tile_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace graphics {
namespace {

// A picture of 3 x 2 whole tiles and a column and a row of tiles cut short by its edges.
constexpr std::int32_t kWidth = 3 * kTileWidth + 5, kHeight = 2 * kTileHeight + 7;

// Tile (tx, ty) as a rectangle of the picture.
TRect Tile(std::int32_t tx, std::int32_t ty) {
  return {tx * kTileWidth, ty * kTileHeight, std::min((tx + 1) * kTileWidth, kWidth),
          std::min((ty + 1) * kTileHeight, kHeight)};
}

TEST(TileGrid, MarksEveryTileARectangleTouches) {
  struct TCase {
    const char* what;
    TRect r;
    std::vector<TRect> runs;
  };
  const TCase cases[] = {
      {"one pixel", {kTileWidth + 3, 5, kTileWidth + 4, 6}, {Tile(1, 0)}},
      {"across a tile corner",
       {kTileWidth - 1, kTileHeight - 1, kTileWidth + 1, kTileHeight + 1},
       {{0, 0, 2 * kTileWidth, kTileHeight}, {0, kTileHeight, 2 * kTileWidth, 2 * kTileHeight}}},
      {"the edge tiles, cut short", {kWidth - 1, kHeight - 1, kWidth, kHeight}, {Tile(3, 2)}},
      {"partly outside the picture", {-10, 2 * kTileHeight + 1, 1, 1000}, {Tile(0, 2)}},
      {"wholly outside", {kWidth, 0, kWidth + 5, 5}, {}},
      {"empty", {20, 20, 20, 40}, {}},
      {"the whole picture",
       {0, 0, kWidth, kHeight},
       {{0, 0, kWidth, kTileHeight},
        {0, kTileHeight, kWidth, 2 * kTileHeight},
        {0, 2 * kTileHeight, kWidth, kHeight}}},
  };
  for (const TCase& c : cases) {
    TTileGrid grid(kWidth, kHeight);
    EXPECT_EQ(grid.Across(), 4);
    EXPECT_EQ(grid.Down(), 3);
    grid.Mark(c.r);
    EXPECT_EQ(grid.Any(), !c.runs.empty()) << c.what;
    EXPECT_EQ(grid.TakeRuns(), c.runs) << c.what;
    EXPECT_FALSE(grid.Any()) << c.what << ": taking the runs leaves a tile marked";
  }
}

// Runs break where a tile in the row is not marked, and never join two tile rows.
TEST(TileGrid, RunsOfNeighboursBecomeOneRectangle) {
  TTileGrid grid(kWidth, kHeight);
  grid.Mark(Tile(0, 0));
  grid.Mark(Tile(1, 0));
  grid.Mark(Tile(3, 0));
  grid.Mark(Tile(2, 1));
  grid.Mark(Tile(3, 1));
  const std::vector<TRect> expected = {{0, 0, 2 * kTileWidth, kTileHeight},
                                       Tile(3, 0),
                                       {2 * kTileWidth, kTileHeight, kWidth, 2 * kTileHeight}};
  EXPECT_EQ(grid.Runs(), expected);
  EXPECT_EQ(grid.Runs(), expected) << "Runs() alone changed the marks";
}

// Only tiles a rectangle covers whole are cleared: clearing one a rectangle only touches would
// lose the part of it outside the rectangle.
TEST(TileGrid, UnmarksOnlyTilesCoveredWhole) {
  struct TCase {
    const char* what;
    TRect r;
    std::vector<std::pair<int, int>> left;  // tiles still marked
  };
  const TCase cases[] = {
      {"one whole tile", Tile(1, 1), {}},
      {"a pixel short of the tile",
       {kTileWidth, kTileHeight, 2 * kTileWidth - 1, 2 * kTileHeight},
       {{1, 1}}},
      {"a pixel over each side",
       {kTileWidth - 1, kTileHeight - 1, 2 * kTileWidth + 1, 2 * kTileHeight + 1},
       {}},
      {"an edge tile, reaching the edge", Tile(3, 2), {}},
      {"an edge tile, reaching past the edge", {3 * kTileWidth, 2 * kTileHeight, 999, 999}, {}},
      {"an edge tile, short of the edge",
       {3 * kTileWidth, 2 * kTileHeight, kWidth - 1, kHeight},
       {{3, 2}}},
  };
  for (const TCase& c : cases) {
    TTileGrid grid(kWidth, kHeight);
    grid.Mark({0, 0, kWidth, kHeight});
    grid.Unmark(c.r);
    for (std::int32_t ty = 0; ty < grid.Down(); ++ty)
      for (std::int32_t tx = 0; tx < grid.Across(); ++tx) {
        const TRect tile = Tile(tx, ty);
        const bool inside = Intersect(tile, c.r) == tile;
        bool expected = !inside;
        for (const auto& [x, y] : c.left) expected = expected || (x == tx && y == ty);
        EXPECT_EQ(grid.Marked(tx, ty), expected) << c.what << ": tile " << tx << ',' << ty;
      }
  }
}

TEST(TileGrid, EmptyPicture) {
  TTileGrid grid(0, 0);
  grid.Mark({0, 0, 10, 10});
  EXPECT_FALSE(grid.Any());
  EXPECT_TRUE(grid.Runs().empty());
}

}  // namespace
}  // namespace graphics
