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
// The same through `canvas`, kept from one picture to the next with its bitmap: it keeps its
// room for a column between them, where a canvas of its own for each picture would make it anew.
std::int32_t DrawBoard(const life::TBoard& board, graphics::TCanvas& canvas,
                       std::int32_t controlWidth, std::int32_t controlHeight);

}  // namespace view
