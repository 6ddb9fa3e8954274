#include "view/board_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "life/board_seam.h"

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
    TBoardPicture picture(reused);
    TScreen screen(reused);
    const std::int32_t sizes[][2] = {{874, 607}, {874, 607}, {97, 61},   {97, 61},
                                     {300, 200}, {300, 200}, {200, 130}, {200, 130},
                                     {97, 61},   {874, 607}, {874, 607}};
    for (const auto& size : sizes) {
      board.NextGeneration();
      DrawBoard(board, picture, size[0], size[1]);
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
      TBoardPicture picture(bitmap);
      DrawBoard(board, picture, 70 * cell, 45 * cell);
      std::vector<graphics::TRect> announced;
      bitmap.OnChange = [&](const graphics::TBitmapChange& c) { announced = c.repaint; };
      board.NextGeneration();
      DrawBoard(board, picture, 70 * cell, 45 * cell);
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

// The picture of a run repaints only the columns the step changed; whatever else happened to the
// board or the bitmap since the last picture (a step not shown, a fill, a bitmap written by other
// hands, a new cell size) has it paint every cell. At each point the picture, and a display that
// copies what was announced, must be the board's, as a fresh bitmap shows it.
TEST(DrawBoard, APictureOfARunPaintsWhatChangedAndShowsTheBoard) {
  const std::int32_t columns = 100, rows = 97;
  for (const graphics::TBitmapFormat format : kFormats)
    for (const std::int32_t cell : {1, 2, 3}) {
      SCOPED_TRACE(std::string(Named(format)) + "cells of " + std::to_string(cell));
      life::TBoard board;
      life::BoardSeam::UseTiles(board);  // the run's step, whatever this processor's plan
      board.FillRandom(columns, rows, 77);
      TBitmap bitmap(format);
      TBoardPicture picture(bitmap);
      TScreen screen(bitmap);
      std::int32_t width = columns * cell;
      auto draw = [&] { DrawBoard(board, picture, width, rows * cell); };
      auto expectTheBoard = [&](int generation) {
        TBitmap fresh(format);
        DrawBoard(board, fresh, width, rows * cell);
        ASSERT_EQ(bitmap.Width(), fresh.Width());
        for (std::int32_t y = 0; y < fresh.Height(); ++y)
          for (std::int32_t x = 0; x < fresh.Width(); ++x) {
            ASSERT_EQ(bitmap.Pixel(x, y), Expected(board, cell, x, y))
                << "generation " << generation << ", " << x << ',' << y;
            ASSERT_EQ(fresh.Pixel(x, y), Expected(board, cell, x, y))
                << "a fresh bitmap, generation " << generation << ", " << x << ',' << y;
            ASSERT_EQ(screen.pixels[static_cast<std::size_t>(y * screen.width + x)],
                      fresh.Pixel(x, y))
                << "the display, generation " << generation << ", " << x << ',' << y;
          }
      };
      draw();
      for (int generation = 1; generation <= 1400; ++generation) {
        board.NextGeneration();
        switch (generation) {
          case 1000:  // a step not shown
            board.NextGeneration();
            break;
          case 1100:  // the bitmap written by other hands
            picture.Canvas().Brush.Color = clBlack;
            picture.Canvas().FillRect(0, 0, width, 40);
            break;
          case 1200:  // a fill of the same size
            board.FillRandom(columns, rows, 78);
            break;
          case 1300:  // a new cell size, and back
            width = columns * (cell + 1);
            draw();
            width = columns * cell;
            break;
          default:
            break;
        }
        draw();
        if (generation % 20 == 0 || generation % 100 < 3 || generation > 1380) {
          ASSERT_NO_FATAL_FAILURE(expectTheBoard(generation));
        }
      }
    }
}

// A glider crossing from one column of tiles into the next changes the column it leaves in one
// step and not in the next. When that one step is not shown, the picture must still lose the
// glider's last cells there.
TEST(DrawBoard, AStepNotShownIsPaintedToo) {
  std::vector<std::vector<std::int32_t>> cells(64, std::vector<std::int32_t>(64, 0));
  for (const auto& [x, y] : {std::pair{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}) {
    cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 1;
  }
  // The step that changes a column of tiles the next step leaves alone, found on a twin board.
  life::TBoard twin;
  life::BoardSeam::UseTiles(twin);
  twin.LoadCells(cells);
  int leaving = 0;
  std::vector<bool> changedBefore;
  for (int generation = 1; generation <= 200 && leaving == 0; ++generation) {
    twin.NextGeneration();
    const life::TTileActivity& changes = twin.Changes();
    for (std::int32_t tx = 0; tx < changes.Across(); ++tx) {
      if (!changedBefore.empty() && changedBefore[static_cast<std::size_t>(tx)] &&
          !changes.ColumnChanged(tx))
        leaving = generation - 1;
    }
    changedBefore.clear();
    for (std::int32_t tx = 0; tx < changes.Across(); ++tx)
      changedBefore.push_back(changes.ColumnChanged(tx));
  }
  ASSERT_GT(leaving, 0) << "the glider never left a column of tiles";
  for (const graphics::TBitmapFormat format : kFormats) {
    life::TBoard board;
    life::BoardSeam::UseTiles(board);
    board.LoadCells(cells);
    TBitmap bitmap(format);
    TBoardPicture picture(bitmap);
    DrawBoard(board, picture, 64, 64);
    for (int generation = 1; generation < leaving; ++generation) {
      board.NextGeneration();
      DrawBoard(board, picture, 64, 64);
    }
    board.NextGeneration();  // `leaving`, not shown
    board.NextGeneration();
    DrawBoard(board, picture, 64, 64);
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 64; ++x)
        ASSERT_EQ(bitmap.Pixel(x, y), Expected(board, 1, x, y)) << Named(format) << x << ',' << y;
  }
}

}  // namespace
}  // namespace view
