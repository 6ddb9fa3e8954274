#include "view/board_view.h"

#include <algorithm>
#include <stdexcept>

namespace view {

std::int32_t FitCellSize(std::int32_t columns, std::int32_t rows, std::int32_t width,
                         std::int32_t height) {
  if (columns < 1 || rows < 1) throw std::logic_error("FitCellSize: no board");
  return std::min(std::max(width, 0) / columns, std::max(height, 0) / rows);
}

std::int32_t DrawBoard(const life::Board& board, platform::TBitmap& bitmap,
                       std::int32_t controlWidth, std::int32_t controlHeight) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  platform::TCanvas& canvas = bitmap.Canvas();
  bitmap.BeginUpdate();
  const std::int32_t cellSize = FitCellSize(columns, rows, controlWidth, controlHeight);
  bitmap.SetWidth(columns * cellSize);
  bitmap.SetHeight(rows * cellSize);
  if (cellSize > 0) {
    static_assert(platform::clBlack == 0, "black is chosen by masking white away");
    const auto cells = board.Cells();
    for (std::int32_t col = 0; col < columns; ++col) {
      const std::int32_t* column = cells[static_cast<std::size_t>(col)];
      const std::int32_t x = col * cellSize;
      for (std::int32_t row = 0; row < rows; ++row) {
        // Chosen without a branch: on a random board it would be mispredicted half the time.
        const platform::TColor color =
            (static_cast<platform::TColor>(column[row] == 1) - 1u) & platform::clWhite;
        canvas.Pen.Color = color;
        canvas.Brush.Color = color;
        const std::int32_t y = row * cellSize;
        canvas.FillRect(x, y, x + cellSize, y + cellSize);
      }
    }
  }
  bitmap.EndUpdate();
  return cellSize;
}

}  // namespace view
