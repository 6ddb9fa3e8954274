#include "view/board_view.h"

#include <algorithm>
#include <stdexcept>

#include "cpu/clones.h"
#include "graphics/canvas.h"

namespace view {
namespace {

// Where the squares of a column go: a painter of squares of a size known to the compiler (kSize)
// opens the column first, any other canvas takes them as they come.
template <std::int32_t kSize, class Canvas>
[[gnu::always_inline]] inline decltype(auto) ColumnCanvas(Canvas& canvas, std::int32_t x) {
  if constexpr (requires { canvas.template Column<kSize>(x); })
    return canvas.template Column<kSize>(x);
  else
    return (canvas);
}

// The cells: one square each, column by column, through any canvas.
template <std::int32_t kSize, class Canvas>
[[gnu::always_inline]] inline void PaintCells(const life::TBoard& board, Canvas& canvas,
                                              std::int32_t cellSize) {
  static_assert(graphics::clBlack == 0, "black is chosen by masking white away");
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  for (std::int32_t col = 0; col < columns; ++col) {
    const std::int32_t* column = cells[static_cast<std::size_t>(col)];
    const std::int32_t x = col * cellSize;
    auto&& target = ColumnCanvas<kSize>(canvas, x);
    for (std::int32_t row = 0; row < rows; ++row) {
      // Chosen without a branch: on a young board it would be mispredicted half the time.
      const graphics::TColor color =
          (static_cast<graphics::TColor>(column[row] == 1) - 1u) & graphics::clWhite;
      target.Brush.Color = color;
      const std::int32_t y = row * cellSize;
      target.FillRect(x, y, x + cellSize, y + cellSize);
    }
  }
}

// Through one of the canvas's local painters (a small value nothing else can change, whose
// fields stay in registers), the loop above is a stream of stores, as fast as the vectors it is
// compiled for: the widest this processor runs (cpu/clones.h).
// kSize: the cell size known to the compiler, 0 when it is not.
template <class LocalCanvas, std::int32_t kSize = 0>
struct TPainter {
  CPU_CLONES static void Paint(const life::TBoard& board, const LocalCanvas& local,
                               std::int32_t cellSize) {
    LocalCanvas canvas = local;  // a copy of its own, which no store to the picture can change
    PaintCells<kSize>(board, canvas, kSize != 0 ? kSize : cellSize);
  }
};

}  // namespace

std::int32_t FitCellSize(std::int32_t columns, std::int32_t rows, std::int32_t width,
                         std::int32_t height) {
  if (columns < 1 || rows < 1) throw std::logic_error("FitCellSize: no board");
  return std::min(std::max(width, 0) / columns, std::max(height, 0) / rows);
}

std::int32_t DrawBoard(const life::TBoard& board, graphics::TBitmap& bitmap,
                       std::int32_t controlWidth, std::int32_t controlHeight) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  graphics::TCanvas canvas(bitmap);
  bitmap.BeginUpdate();
  const std::int32_t cellSize = FitCellSize(columns, rows, controlWidth, controlHeight);
  bitmap.SetWidth(columns * cellSize);
  bitmap.SetHeight(rows * cellSize);
  // One or two pixels per cell: stores straight into the picture, noting what each changed.
  // Larger squares: one column of them at a time, copied over the cell's columns.
  if (cellSize == 1) {
    TPainter<graphics::TCanvas::TPixels, 1>::Paint(board, canvas.Pixels(), 1);
  } else if (cellSize == 2) {
    TPainter<graphics::TCanvas::TPixels, 2>::Paint(board, canvas.Pixels(), 2);
  } else if (cellSize > 1) {
    TPainter<graphics::TCanvas::TSquares>::Paint(board, canvas.Squares(), cellSize);
  }
  bitmap.EndUpdate();
  return cellSize;
}

}  // namespace view
