// Paints a Life board into a picture: one square per cell, white for dead, black for alive,
// as large as fits the control that shows it.
#pragma once

#include <cstdint>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "life/board.h"

namespace view {

// The side of a cell square that fits a board of columns x rows into width x height pixels:
// squares only, never larger than fits, 0 when the board has more cells than pixels across or
// down. Requires columns and rows of at least 1.
std::int32_t FitCellSize(std::int32_t columns, std::int32_t rows, std::int32_t width,
                         std::int32_t height);

// Resizes `bitmap` to the board at the fitted cell size and paints every cell, announcing the
// change once. Requires a board (after a fill). Returns the cell size.
std::int32_t DrawBoard(const life::TBoard& board, graphics::TBitmap& bitmap,
                       std::int32_t controlWidth, std::int32_t controlHeight);
// A board's picture kept from one picture to the next: its canvas, which keeps its room for a
// column between them, and what the picture shows, so that the picture of the next generation
// paints again only what the step changed (life/tile_activity.h).
class TBoardPicture {
 public:
  explicit TBoardPicture(graphics::TBitmap& bitmap) : canvas_(bitmap) {}
  graphics::TCanvas& Canvas() { return canvas_; }

 private:
  friend std::int32_t DrawBoard(const life::TBoard& board, TBoardPicture& picture,
                                std::int32_t controlWidth, std::int32_t controlHeight);
  graphics::TCanvas canvas_;
  // The board's Stamp() the bitmap shows at this cell size, while the bitmap's Revision() is
  // still this; 0: nothing known.
  std::uint64_t shows_ = 0;
  std::int32_t cellSize_ = 0;
  std::uint64_t revision_ = 0;
};

// The same into `picture`. Where it shows the generation before this one, unchanged since,
// only the tiles that may have changed are painted (black and white bitmaps); anything else (a
// fill, a new cell size, a bitmap written by other hands, a step not shown) paints every cell.
std::int32_t DrawBoard(const life::TBoard& board, TBoardPicture& picture, std::int32_t controlWidth,
                       std::int32_t controlHeight);

}  // namespace view
