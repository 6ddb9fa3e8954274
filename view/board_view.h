// Paints a Life board into a picture: one square per cell, white for dead, black for alive,
// as large as fits the control that shows it.
#pragma once

#include <cstdint>

#include "graphics/bitmap.h"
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

}  // namespace view
