#include "view/board_view.h"

#include <algorithm>
#include <stdexcept>

#include "cpu/clones.h"
#include "graphics/canvas.h"

#if CPU_X86_64
#include "view/dead_bits.h"
#endif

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

// Bit j set where cells[j] is dead (white), j below `count` (at most 32). With a count the
// compiler knows, a compare and a gathering of the lanes' bits on vectors.
[[gnu::always_inline]] inline graphics::TBitWord DeadBits(const std::int32_t* cells,
                                                          std::int32_t count) {
  graphics::TBitWord bits = 0;
  for (std::int32_t j = 0; j < count; ++j)
    bits |= static_cast<graphics::TBitWord>(cells[j] != 1) << j;
  return bits;
}

// DeadBits for `words` whole words: in intrinsics for the widest vectors this processor runs on
// x86-64, the plain loop elsewhere.
#if CPU_X86_64
TDeadBitsLoop ChooseDeadBits() {
  switch (cpu::ClonesRun()) {
    case cpu::TVectors::kAvx512:
      return DeadBitsAvx512;
    case cpu::TVectors::kAvx2:
      return DeadBitsAvx2;
    case cpu::TVectors::kBaseline:
      break;
  }
  return DeadBitsSse2;
}

void DeadWords(const std::int32_t* cells, std::int32_t words, graphics::TBitWord* out) {
  static_assert(sizeof(graphics::TBitWord) == sizeof(std::uint32_t) && graphics::kWordBits == 32);
  static const TDeadBitsLoop kLoop = ChooseDeadBits();
  kLoop(cells, words, out);
}
#else
void DeadWords(const std::int32_t* cells, std::int32_t words, graphics::TBitWord* out) {
  for (std::int32_t i = 0; i < words; ++i)
    out[i] = DeadBits(cells + i * graphics::kWordBits, graphics::kWordBits);
}
#endif

// Each of the 16 low bits twice, side by side.
constexpr graphics::TBitWord Doubled(graphics::TBitWord x) {
  x = (x | x << 8) & 0x00ff00ffu;
  x = (x | x << 4) & 0x0f0f0f0fu;
  x = (x | x << 2) & 0x33333333u;
  x = (x | x << 1) & 0x55555555u;
  return x * 3;
}

// A column of `rows` cells as a black and white bitmap's column of cellSize rows a cell (kSize:
// the cell size known to the compiler, 0 when it is not); `out` has room for it, and its bits
// below the last row are left 0.
template <std::int32_t kSize>
struct TColumnBits {
  CPU_CLONES static void Make(const std::int32_t* column, std::int32_t rows, std::int32_t cellSize,
                              graphics::TBitWord* out) {
    constexpr std::int32_t kBits = graphics::kWordBits;
    if constexpr (kSize == 1 || kSize == 2) {
      // A bit a cell, then for 2 px cells each bit doubled, from the last word back so that
      // nothing is overwritten before it is read.
      const std::int32_t whole = rows / kBits, cellWords = (rows + kBits - 1) / kBits;
      DeadWords(column, whole, out);
      if (whole < cellWords) out[whole] = DeadBits(column + whole * kBits, rows - whole * kBits);
      if constexpr (kSize == 2) {
        const std::int32_t words = (2 * rows + kBits - 1) / kBits;
        for (std::int32_t i = cellWords - 1; i >= 0; --i) {
          const graphics::TBitWord cells = out[i];
          if (2 * i + 1 < words) out[2 * i + 1] = Doubled(cells >> 16);
          out[2 * i] = Doubled(cells & 0xffffu);
        }
      }
    } else {
      // White, then the live cells' squares black.
      const std::int32_t height = rows * cellSize, words = (height + kBits - 1) / kBits;
      for (std::int32_t i = 0; i < words; ++i) out[i] = graphics::RowsAbove(i * kBits, height);
      for (std::int32_t row = 0; row < rows; ++row) {
        if (column[row] != 1) continue;
        for (std::int32_t y = row * cellSize, end = y + cellSize; y < end;) {
          const std::int32_t top = y / kBits * kBits, next = std::min(end, top + kBits);
          out[y / kBits] &= ~graphics::RowsAbove(top, next) | graphics::RowsAbove(top, y);
          y = next;
        }
      }
    }
  }
};

// The cells, a column of bits each, put over the cell's columns of a black and white bitmap.
// Paints the columns into the bitmap's bits. With `changes`, the bitmap shows the generation
// before the board's, and a column whose tiles did not change is left as it is. A column that
// did is made and put whole: making its bits a tile at a time costs more in calls than it saves
// in reading, and putting compares every word anyway.
template <std::int32_t kSize>
void PaintBits(const life::TBoard& board, graphics::TCanvas& canvas, std::int32_t cellSize,
               const life::TTileActivity* changes) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  graphics::TBitWord* const bits = canvas.BitColumn();
  for (std::int32_t col = 0; col < columns; ++col) {
    if (changes != nullptr && !changes->ColumnChanged(col / life::kTileColumns)) continue;
    TColumnBits<kSize>::Make(cells[static_cast<std::size_t>(col)], rows, cellSize, bits);
    canvas.PutBitColumn(col * cellSize, cellSize);
  }
}

}  // namespace

std::int32_t FitCellSize(std::int32_t columns, std::int32_t rows, std::int32_t width,
                         std::int32_t height) {
  if (columns < 1 || rows < 1) throw std::logic_error("FitCellSize: no board");
  return std::min(std::max(width, 0) / columns, std::max(height, 0) / rows);
}

std::int32_t DrawBoard(const life::TBoard& board, graphics::TBitmap& bitmap,
                       std::int32_t controlWidth, std::int32_t controlHeight) {
  TBoardPicture picture(bitmap);
  return DrawBoard(board, picture, controlWidth, controlHeight);
}

std::int32_t DrawBoard(const life::TBoard& board, TBoardPicture& picture, std::int32_t controlWidth,
                       std::int32_t controlHeight) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  graphics::TCanvas& canvas = picture.canvas_;
  graphics::TBitmap& bitmap = canvas.Bitmap();
  const std::int32_t cellSize = FitCellSize(columns, rows, controlWidth, controlHeight);
  const bool showsTheGenerationBefore =
      picture.shows_ != 0 && picture.shows_ == board.StampBeforeStep() &&
      picture.cellSize_ == cellSize && picture.revision_ == bitmap.Revision();
  const life::TTileActivity* changes = showsTheGenerationBefore ? &board.Changes() : nullptr;
  bitmap.BeginUpdate();
  bitmap.SetWidth(columns * cellSize);
  bitmap.SetHeight(rows * cellSize);
  // Black and white: a column of bits a cell column, put over the cell's columns.
  // One or two pixels per cell: stores straight into the picture, noting what each changed.
  // Larger squares: one column of them at a time, copied over the cell's columns.
  if (bitmap.BlackWhite()) {
    if (cellSize == 1)
      PaintBits<1>(board, canvas, 1, changes);
    else if (cellSize == 2)
      PaintBits<2>(board, canvas, 2, changes);
    else if (cellSize > 2)
      PaintBits<0>(board, canvas, cellSize, changes);
  } else if (cellSize == 1) {
    TPainter<graphics::TCanvas::TPixels, 1>::Paint(board, canvas.Pixels(), 1);
  } else if (cellSize == 2) {
    TPainter<graphics::TCanvas::TPixels, 2>::Paint(board, canvas.Pixels(), 2);
  } else if (cellSize > 1) {
    TPainter<graphics::TCanvas::TSquares>::Paint(board, canvas.Squares(), cellSize);
  }
  bitmap.EndUpdate();
  picture.shows_ = board.Stamp();
  picture.cellSize_ = cellSize;
  picture.revision_ = bitmap.Revision();
  return cellSize;
}

}  // namespace view
