// Boards one cell wide or high, where a cell's block of nine is its line across the board counted
// three times (cell_rule.h): a step reads 3 cells instead of 9.
#include <cstdint>

#include "cpu/clones.h"
#include "life/board_layout.h"
#include "life/cell_rule.h"
#include "life/step.h"

namespace life {

namespace {

// The column is its own left and right neighbour.
[[gnu::always_inline]] inline void StepLine(TCell* __restrict c, TCell* __restrict out,
                                            std::ptrdiff_t rows) {
  RefreshGhostRows(c, rows);
  for (std::ptrdiff_t i = 0; i < rows; ++i) out[i] = LivesNextOnLine(c[i - 1] + c[i] + c[i + 1]);
}

}  // namespace

CPU_CLONES void StepOneColumn(TCell* const* cells, TCell* const* next, std::int32_t /*columns*/,
                              std::int32_t rows) {
  StepLine(cells[0], next[0], rows);
}

// Every cell is its own row above and below. The board keeps its one-cell columns back to back,
// each between its two ghost rows, kOneRowStride cells apart: one run of 3 x columns cells, in
// which the cells three before and three after any cell are those of the columns left and right
// of its column. The whole run is stepped as one long column, a walk the compiler vectorises. A
// cell's result reads cells only; a ghost row's reads the ghost rows beside it, so ghost rows that
// hold their cell (as a fill leaves them) give ghost rows that hold their cell, and the next step
// finds them fresh without a walk over every column. The sums are unsigned, so that ghost rows
// holding anything else (a caller's own boards) cannot overflow them.
CPU_CLONES void StepOneRow(TCell* const* cells, TCell* const* next, std::int32_t columns,
                           std::int32_t rows) {
  const std::ptrdiff_t s = kOneRowStride;
  if (columns < 3 || cells[1] - cells[0] != s || next[1] - next[0] != s) {
    return StepColumns(cells, next, columns, rows);
  }
  const TCell* __restrict run = cells[0] - 1;
  TCell* __restrict out = next[0] - 1;
  const std::ptrdiff_t n = columns * s;
  auto step = [](TCell l, TCell c, TCell r) {
    return static_cast<TCell>(LivesNextOnLine(static_cast<std::uint32_t>(l) +
                                              static_cast<std::uint32_t>(c) +
                                              static_cast<std::uint32_t>(r)));
  };
  // The first and the last column wrap; row 0 of column c is at index s * c + 1.
  out[1] = step(run[n - s + 1], run[1], run[s + 1]);
  out[n - s + 1] = step(run[n - 2 * s + 1], run[n - s + 1], run[1]);
  for (std::ptrdiff_t i = s; i < n - s; ++i) out[i] = step(run[i - s], run[i], run[i + s]);
  RefreshGhostRows(out + 1, 1);
  RefreshGhostRows(out + n - s + 1, 1);
}

}  // namespace life
