#include "view/board_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace view {
namespace {

using graphics::clBlack;
using graphics::clWhite;
using graphics::TBitmap;

TEST(FitCellSize, LargestSquareThatFits) {
  struct TCase {
    std::int32_t columns, rows, width, height, expected;
  };
  const TCase cases[] = {
      {60, 60, 874, 607, 10},   // the default board in the window at its design size
      {1000, 60, 874, 607, 0},  // more columns than pixels: nothing visible
      {1, 1, 874, 607, 607},        {200, 10, 874, 607, 4}, {874, 607, 874, 607, 1},
      {60, 60, 0, 607, 0},          {60, 60, -5, 607, 0},  // a control squeezed to nothing
      {2147483647, 1, 874, 607, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FitCellSize(c.columns, c.rows, c.width, c.height), c.expected)
        << c.columns << 'x' << c.rows << " in " << c.width << 'x' << c.height;
}

// Pixel (x, y) as the board says it must be, for cell size `size`.
graphics::TColor Expected(const life::TBoard& board, std::int32_t size, std::int32_t x,
                          std::int32_t y) {
  return board.Cells()[static_cast<std::size_t>(x / size)][y / size] == 1 ? clBlack : clWhite;
}

constexpr graphics::TBitmapFormat kFormats[] = {graphics::TBitmapFormat::kColors,
                                                graphics::TBitmapFormat::kBlackWhite};

const char* Named(graphics::TBitmapFormat format) {
  return format == graphics::TBitmapFormat::kColors ? "colours: " : "black and white: ";
}

// Cells of one pixel, two, three, and 33 (a square across a column's words).
TEST(DrawBoard, PaintsSquaresEdgeToEdge) {
  life::TBoard board;
  board.LoadCells({{1, 0}, {0, 1}, {1, 1}});  // 3 columns, 2 rows
  const std::int32_t controls[][3] = {{11, 7, 3}, {3, 2, 1}, {7, 5, 2}, {100, 70, 33}};
  for (const graphics::TBitmapFormat format : kFormats)
    for (const auto& [width, height, cell] : controls) {
      TBitmap bitmap(format);
      int announcements = 0;
      bitmap.OnChange = [&](const graphics::TBitmapChange&) { ++announcements; };
      EXPECT_EQ(DrawBoard(board, bitmap, width, height), cell);
      EXPECT_EQ(announcements, 1);
      ASSERT_EQ(bitmap.Width(), 3 * cell);
      ASSERT_EQ(bitmap.Height(), 2 * cell);
      for (std::int32_t y = 0; y < bitmap.Height(); ++y)
        for (std::int32_t x = 0; x < bitmap.Width(); ++x)
          ASSERT_EQ(bitmap.Pixel(x, y), Expected(board, cell, x, y))
              << Named(format) << "cells of " << cell << ", " << x << ',' << y;
    }
}

TEST(DrawBoard, TooManyCellsGiveAnEmptyPicture) {
  life::TBoard board;
  board.FillRandom(1000, 60, 7);
  for (const graphics::TBitmapFormat format : kFormats) {
    TBitmap bitmap(format);
    bitmap.SetSize(600, 600);
    EXPECT_EQ(DrawBoard(board, bitmap, 874, 607), 0);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
  }
}

// What a display showing the bitmap holds: it copies the announced areas, and only those.
struct TScreen {
  std::int32_t width = 0, height = 0;
  std::vector<graphics::TColor> pixels;
  explicit TScreen(TBitmap& bitmap) {
    bitmap.OnChange = [this, &bitmap](const graphics::TBitmapChange& change) {
      width = bitmap.Width();
      height = bitmap.Height();
      pixels.resize(static_cast<std::size_t>(width * height));
      for (const graphics::TRect& r : change.repaint)
        for (std::int32_t y = r.Top; y < std::min(r.Bottom, height); ++y)
          for (std::int32_t x = r.Left; x < std::min(r.Right, width); ++x)
            pixels[static_cast<std::size_t>(y * width + x)] = bitmap.Pixel(x, y);
    };
  }
};

// Repainting into the same bitmap through the same canvas, generation after generation and
// across control sizes (cells of 9, 1, 3, 2, 1 and 9 pixels), gives exactly the picture a
// fresh bitmap gets, the board's: nothing of an earlier picture survives. A display that copies
// only what was announced shows it too. The board's 61 rows make a column of bits two words and
// a part, at any of these sizes a part.
TEST(DrawBoard, RepaintEqualsAFreshPaint) {
  for (const graphics::TBitmapFormat format : kFormats) {
    life::TBoard board;
    board.FillRandom(97, 61, 12345);
    TBitmap reused(format);
    graphics::TCanvas canvas(reused);
    TScreen screen(reused);
    const std::int32_t sizes[][2] = {{874, 607}, {874, 607}, {97, 61},   {97, 61},
                                     {300, 200}, {300, 200}, {200, 130}, {200, 130},
                                     {97, 61},   {874, 607}, {874, 607}};
    for (const auto& size : sizes) {
      board.NextGeneration();
      DrawBoard(board, canvas, size[0], size[1]);
      ASSERT_EQ(screen.width, reused.Width());
      for (std::int32_t y = 0; y < reused.Height(); ++y)
        for (std::int32_t x = 0; x < reused.Width(); ++x)
          ASSERT_EQ(screen.pixels[static_cast<std::size_t>(y * screen.width + x)],
                    reused.Pixel(x, y))
              << Named(format) << "the display misses a change at " << x << ',' << y;
      TBitmap fresh(format);
      const std::int32_t cell = DrawBoard(board, fresh, size[0], size[1]);
      ASSERT_EQ(reused.Width(), fresh.Width());
      ASSERT_EQ(reused.Height(), fresh.Height());
      ASSERT_EQ(fresh.Width(), 97 * cell);
      for (std::int32_t y = 0; y < fresh.Height(); ++y)
        for (std::int32_t x = 0; x < fresh.Width(); ++x) {
          ASSERT_EQ(fresh.Pixel(x, y), Expected(board, cell, x, y))
              << Named(format) << x << ',' << y;
          ASSERT_EQ(reused.Pixel(x, y), fresh.Pixel(x, y)) << Named(format) << x << ',' << y;
        }
    }
  }
}

// A settled board changes few cells: only the tiles holding them are announced, in either form.
TEST(DrawBoard, AnnouncesTheTilesOfTheCellsThatChanged) {
  for (const graphics::TBitmapFormat format : kFormats)
    for (const std::int32_t cell : {1, 2, 5}) {
      life::TBoard board;
      // A blinker in an empty 70 x 45 board: three cells change each generation.
      std::vector<std::vector<std::int32_t>> cells(70, std::vector<std::int32_t>(45, 0));
      for (std::size_t x = 40; x < 43; ++x) cells[x][36] = 1;
      board.LoadCells(cells);
      TBitmap bitmap(format);
      graphics::TCanvas canvas(bitmap);
      DrawBoard(board, canvas, 70 * cell, 45 * cell);
      std::vector<graphics::TRect> announced;
      bitmap.OnChange = [&](const graphics::TBitmapChange& c) { announced = c.repaint; };
      board.NextGeneration();
      DrawBoard(board, canvas, 70 * cell, 45 * cell);
      ASSERT_FALSE(announced.empty()) << Named(format) << cell;
      // Every announced tile holds a changed cell; the cells are 35 to 37 down, 40 to 42 across.
      for (const graphics::TRect& r : announced) {
        EXPECT_LT(r.Left, 43 * cell) << Named(format) << cell;
        EXPECT_GT(r.Right, 40 * cell) << Named(format) << cell;
        EXPECT_LT(r.Top, 38 * cell) << Named(format) << cell;
        EXPECT_GT(r.Bottom, 35 * cell) << Named(format) << cell;
      }
    }
}

}  // namespace
}  // namespace view
