// How a board's cells lie in memory: what the board allocates and what every step may assume.
// Written here once; the board, the steps and the plan read it from here.
//
// A cell is a 32-bit number, 0 or 1, and the cells are stored column by column. A column is
// [ghost row -1][rows 0 .. rows-1][ghost row `rows`]: the ghost rows hold copies of the last and
// the first row, so that a step reads the wrapped rows without wrapping an index. In a column
// taller than a cache line, row 0 starts on a 64-byte boundary (one line, one 512-bit vector), so
// that the stores of a step are aligned; the ghost row -1 is the last cell of the line before,
// and the column is padded to a whole number of lines. Short columns are packed back to back
// instead: a board a few cells high would otherwise be mostly padding, and a step would stream
// several times the memory its cells take. Each of the two boards (the cells and the next
// generation) is one block aligned to a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace life {

using TCell = std::int32_t;

inline constexpr std::size_t kLineBytes = 64;
inline constexpr std::uint64_t kLineCells = kLineBytes / sizeof(TCell);

struct TColumnLayout {
  std::uint64_t stride;   // cells from the start of one column to the start of the next
  std::uint64_t rowZero;  // cells from the start of a column to its row 0
};

// Exact in 64 bits for any rows >= 1.
constexpr TColumnLayout LayoutFor(std::int32_t rows) {
  const std::uint64_t used = static_cast<std::uint64_t>(rows) + 2;  // with both ghost rows
  if (used <= kLineCells) return {used, 1};
  const std::uint64_t afterRowZero = static_cast<std::uint64_t>(rows) + 1;
  return {kLineCells + (afterRowZero + kLineCells - 1) / kLineCells * kLineCells, kLineCells};
}

// From this many rows on, row 0 of every column starts a cache line: with its two ghost rows a
// column no longer fits in one.
inline constexpr std::int32_t kMinRowsOnLines = static_cast<std::int32_t>(kLineCells) - 1;
static_assert(LayoutFor(kMinRowsOnLines).rowZero == kLineCells);
static_assert(LayoutFor(kMinRowsOnLines - 1).rowZero == 1);

// On a board one row high each column is its cell between its two ghost rows, back to back.
inline constexpr std::ptrdiff_t kOneRowStride = static_cast<std::ptrdiff_t>(LayoutFor(1).stride);

// Bytes of the two boards of this size with their column pointers and their cells as bits (32 a
// word, a whole number of words a column), or the largest number when that does not fit in 64
// bits. Counted per column so that nothing overflows even for INT32_MAX x INT32_MAX: a column of
// both boards is at most about 2 * 8.3 GiB.
constexpr std::uint64_t TwoBoardsBytes(std::int32_t columns, std::int32_t rows) {
  const std::uint64_t bitWords = (static_cast<std::uint64_t>(rows) + 31) / 32;
  const std::uint64_t perColumn = 2 * (LayoutFor(rows).stride * sizeof(TCell) + sizeof(TCell*) +
                                       bitWords * sizeof(std::uint32_t));
  const auto count = static_cast<std::uint64_t>(columns);
  if (count > std::numeric_limits<std::uint64_t>::max() / perColumn) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return count * perColumn;
}

// Copies the last row into ghost row -1 and the first into ghost row `rows`. A fill and every
// step do this before the cells are read.
[[gnu::always_inline]] inline void RefreshGhostRows(TCell* column, std::ptrdiff_t rows) {
  column[-1] = column[rows - 1];
  column[rows] = column[0];
}

}  // namespace life
