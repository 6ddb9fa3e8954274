#include "ui/board_description.h"

#include <gtest/gtest.h>

namespace ui {

namespace {

TEST(BoardDescription, SaysTheSizeAndTheLiveCellsInItalian) {
  struct TCase {
    std::int32_t columns, rows;
    std::int64_t live;
    const char* text;
  } const cases[] = {
      {60, 60, 1734, "60 × 60 celle, 1.734 vive"},
      {60, 60, 0, "60 × 60 celle, 0 vive"},
      {20, 10, 1, "20 × 10 celle, 1 viva"},
      {1, 1, 1, "1 × 1 cella, 1 viva"},
      {1, 1, 0, "1 × 1 cella, 0 vive"},
      {1, 7, 999, "1 × 7 celle, 999 vive"},
      {874, 607, 264712, "874 × 607 celle, 264.712 vive"},
      {100000, 100000, 5000000000, "100.000 × 100.000 celle, 5.000.000.000 vive"},
      {2147483647, 1, 1000, "2.147.483.647 × 1 celle, 1.000 vive"},
      {0, 0, 0, "Nessuna griglia"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(BoardDescription(c.columns, c.rows, c.live), c.text)
        << c.columns << " x " << c.rows << ", " << c.live;
}

TEST(DescribeBoard, CountsTheLiveCellsOfEveryColumn) {
  life::TBoard board;
  EXPECT_EQ(DescribeBoard(board), "Nessuna griglia");
  // Live cells in the first and last column and row: a count that skips an edge is caught.
  board.LoadCells({{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}});
  EXPECT_EQ(DescribeBoard(board), "3 × 4 celle, 4 vive");
  // Every cell of a full 3 x 3 torus has eight live neighbours: the next generation is empty.
  board.LoadCells({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(DescribeBoard(board), "3 × 3 celle, 9 vive");
  board.NextGeneration();
  EXPECT_EQ(DescribeBoard(board), "3 × 3 celle, 0 vive");
}

}  // namespace

}  // namespace ui
