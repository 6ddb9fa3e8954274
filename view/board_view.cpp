#include "view/board_view.h"

#include <algorithm>
#include <stdexcept>

#include "cpu/clones.h"
#include "graphics/canvas.h"
#include "life/dead_bits.h"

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

using life::DeadBits;

void DeadWords(const std::int32_t* cells, std::int32_t words, const std::uint8_t* which,
               graphics::TBitWord* out) {
  static_assert(sizeof(graphics::TBitWord) == sizeof(std::uint32_t) &&
                graphics::kWordBits == life::kWordCells);
  life::DeadWords(cells, words, which, out);
}

// Each of the 16 low bits twice, side by side.
constexpr graphics::TBitWord Doubled(graphics::TBitWord x) {
  x = (x | x << 8) & 0x00ff00ffu;
  x = (x | x << 4) & 0x0f0f0f0fu;
  x = (x | x << 2) & 0x33333333u;
  x = (x | x << 1) & 0x55555555u;
  return x * 3;
}

// A column of `rows` cells as bits, a cell a bit, made a column of two bits a cell, in place: from
// the last word back, so that nothing is overwritten before it is read.
[[gnu::always_inline]] inline void DoubleBits(std::int32_t rows, graphics::TBitWord* out) {
  constexpr std::int32_t kBits = graphics::kWordBits;
  const std::int32_t cellWords = (rows + kBits - 1) / kBits, words = (2 * rows + kBits - 1) / kBits;
  for (std::int32_t i = cellWords - 1; i >= 0; --i) {
    const graphics::TBitWord cells = out[i];
    if (2 * i + 1 < words) out[2 * i + 1] = Doubled(cells >> 16);
    out[2 * i] = Doubled(cells & 0xffffu);
  }
}

// A column of `rows` cells as a black and white bitmap's column of cellSize rows a cell (kSize:
// the cell size known to the compiler, 0 when it is not); `out` has room for it, and its bits
// below the last row are left 0. At one pixel a cell, where `which` is given, only the words i
// whose which[i] is not 0.
template <std::int32_t kSize>
struct TColumnBits {
  CPU_CLONES static void Make(const std::int32_t* column, std::int32_t rows, std::int32_t cellSize,
                              const std::uint8_t* which, graphics::TBitWord* out) {
    constexpr std::int32_t kBits = graphics::kWordBits;
    if constexpr (kSize == 1 || kSize == 2) {
      // A bit a cell, then for 2 px cells each bit doubled.
      const std::int32_t whole = rows / kBits, cellWords = (rows + kBits - 1) / kBits;
      if (kSize != 1) which = nullptr;
      DeadWords(column, whole, which, out);
      if (whole < cellWords && (which == nullptr || which[whole] != 0))
        out[whole] = DeadBits(column + whole * kBits, rows - whole * kBits);
      if constexpr (kSize == 2) DoubleBits(rows, out);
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
// With `changes`, the bitmap shows the generation before the board's: a column whose tiles did
// not change is left as it is, and at one pixel a cell, where a tile is a word of the column,
// only the words of the tiles that changed are made and put. At one or two pixels a cell the
// bits the step made (life::TTileActivity::DeadBits) are taken where it made them, so that the
// cells are not read again.
template <std::int32_t kSize>
void PaintBits(const life::TBoard& board, graphics::TCanvas& canvas, std::int32_t cellSize,
               const life::TTileActivity* changes) {
  static_assert(life::kTileRows == graphics::kWordBits, "at one pixel a cell a tile is a word");
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  graphics::TBitWord* const bits = canvas.BitColumn();
  for (std::int32_t col = 0; col < columns; ++col) {
    const std::uint8_t* which = nullptr;
    if (changes != nullptr) {
      const std::int32_t tileColumn = col / life::kTileColumns;
      if (!changes->ColumnChanged(tileColumn)) continue;
      if (kSize == 1) which = changes->ChangedDown(tileColumn);
    }
    const std::uint32_t* made = kSize == 1 || kSize == 2 ? board.Changes().DeadBits(col) : nullptr;
    if (made == nullptr) {
      TColumnBits<kSize>::Make(cells[static_cast<std::size_t>(col)], rows, cellSize, which, bits);
      canvas.PutBitColumn(col * cellSize, cellSize, which);
    } else if constexpr (kSize == 1) {
      canvas.PutBitColumn(col * cellSize, cellSize, made, which);
    } else if constexpr (kSize == 2) {
      const std::int32_t cellWords = (rows + graphics::kWordBits - 1) / graphics::kWordBits;
      std::copy(made, made + cellWords, bits);
      DoubleBits(rows, bits);
      canvas.PutBitColumn(col * cellSize, cellSize);
    }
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
