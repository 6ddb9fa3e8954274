#include "view/board_view.h"

#include <algorithm>
#include <stdexcept>

namespace view {
namespace {

// Step 4 of the picture: one square per cell, column by column, through any canvas.
template <class Canvas>
[[gnu::always_inline]] inline void PaintCells(const life::Board& board, Canvas& canvas,
                                              std::int32_t cellSize) {
  static_assert(platform::clBlack == 0, "black is chosen by masking white away");
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  for (std::int32_t col = 0; col < columns; ++col) {
    const std::int32_t* column = cells[static_cast<std::size_t>(col)];
    const std::int32_t x = col * cellSize;
    for (std::int32_t row = 0; row < rows; ++row) {
      // Chosen without a branch: on a young board it would be mispredicted half the time.
      const platform::TColor color =
          (static_cast<platform::TColor>(column[row] == 1) - 1u) & platform::clWhite;
      canvas.Brush.Color = color;
      const std::int32_t y = row * cellSize;
      canvas.FillRect(x, y, x + cellSize, y + cellSize);
    }
  }
}

// At one pixel per cell the loop above is a stream of stores, as fast as the vectors it is
// compiled for: the widest this CPU runs.
// A local copy of the canvas: nothing else can change it, so its fields stay in registers.
[[gnu::always_inline]] inline void PaintPixels(const life::Board& board,
                                               const platform::TCanvas::TPixels& pixels) {
  platform::TCanvas::TPixels canvas = pixels;
  PaintCells(board, canvas, 1);
}

using PixelPainter = void (*)(const life::Board& board, platform::TCanvas::TPixels canvas);

void PaintPixelsPortable(const life::Board& board, platform::TCanvas::TPixels canvas) {
  PaintPixels(board, canvas);
}

__attribute__((target("avx2"))) void PaintPixelsAvx2(const life::Board& board,
                                                     platform::TCanvas::TPixels canvas) {
  PaintPixels(board, canvas);
}

__attribute__((target("avx512f,avx512bw,prefer-vector-width=512"))) void PaintPixelsAvx512(
    const life::Board& board, platform::TCanvas::TPixels canvas) {
  PaintPixels(board, canvas);
}

PixelPainter ChoosePixelPainter() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    return PaintPixelsAvx512;
  if (__builtin_cpu_supports("avx2")) return PaintPixelsAvx2;
  return PaintPixelsPortable;
}

}  // namespace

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
  if (cellSize == 1) {
    static const PixelPainter paint = ChoosePixelPainter();
    paint(board, canvas.Pixels());
  } else if (cellSize > 1) {
    PaintCells(board, canvas, cellSize);
  }
  bitmap.EndUpdate();
  return cellSize;
}

}  // namespace view
