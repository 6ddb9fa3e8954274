// The step on bytes, whatever moves the bytes. A vector holds four times as many bytes as cells,
// so the step copies the cells it needs into bytes, sums and applies the rule there, and widens
// only the result. Per column of a tile of rows: the cells are narrowed once and their vertical
// triples summed once, and the column's results come from the triples of the columns left,
// centre and right of it. Tiles of at most 4096 rows keep these byte columns in the caches next
// to the core however tall the board is. Shorter tiles were slower on 4096 x 4096 in `make bench`
// (bytes against columns), where the cells come from memory: a column read in short pieces is not
// seen as a stream soon enough to be fetched ahead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "life/board_layout.h"
#include "life/step.h"

namespace life {

using TByte = std::uint8_t;
constexpr std::ptrdiff_t kTileRows = 4096;

// The three stages, as Bytes provides them for count (or n) rows:
//   Bytes::Narrow(const Cell* from, Byte* to, count, const Cell* upcoming): cells to bytes,
//     fetching the column `upcoming` (if not null) meanwhile;
//   Bytes::Triples(const Byte* bytes, Byte* triples, n): triples[i] = bytes[i] + bytes[i+1] +
//     bytes[i+2], with bytes starting at row -1 of the tile;
//   Bytes::Rule(left, centre, right, self, Cell* out, n, const Cell* upcoming): out[i] = the
//     rule from the triples of the three columns, fetching `upcoming` for writing meanwhile.
//
// With two columns, the columns left and right of a column are the same one, read twice, as the
// wrapped rule has it.
//
// Each stage reads bytes a stage before it wrote: a load that overlaps a store still on its way
// to the cache waits for it, and on a short column that wait was most of the step. So the stages
// run a column apart: while column c's results are made, the triples of column c+2 are summed
// and column c+3 is narrowed, and the ghost rows of column c+4 are refreshed, a column before the
// wide loads that read them. The byte columns take about 45 KiB of stack.
template <class Bytes>
[[gnu::always_inline]] inline void StepOnBytes(TCell* const* cells, TCell* const* next,
                                               std::int32_t columns, std::int32_t rows) {
  const std::ptrdiff_t w = columns;
  const std::ptrdiff_t h = rows;
  // Tiles of equal height, so that the last one is as tall as the others, not a few rows.
  const std::ptrdiff_t tiles = (h + kTileRows - 1) / kTileRows;
  const std::ptrdiff_t tileRows = (h + tiles - 1) / tiles;
  // Column k's bytes and triples, by k modulo 4 (four stages are alive at once). Column 0's
  // triples are kept apart, for when they come round again right of column w-1; column w-1's,
  // read left of column 0, are made first, apart, and again in their turn.
  alignas(64) TByte narrowed[4][kTileRows + 2];
  alignas(64) TByte triples[4][kTileRows];
  alignas(64) TByte firstTriples[kTileRows];
  alignas(64) TByte lastNarrowed[kTileRows + 2];
  alignas(64) TByte lastTriples[kTileRows];
  auto bytesOf = [&](std::ptrdiff_t k) { return k < 0 ? lastNarrowed : narrowed[k % 4]; };
  auto triplesOf = [&](std::ptrdiff_t k) {
    if (k < 0) return lastTriples;
    return k == 0 || k == w ? firstTriples : triples[k % 4];
  };
  for (std::ptrdiff_t top = 0; top < h; top += tileRows) {
    const std::ptrdiff_t n = h - top < tileRows ? h - top : tileRows;
    // Ghost rows are refreshed in the first tile, where every column is met before the last
    // tile reads its lower ghost row.
    auto refresh = [&](std::ptrdiff_t k) {
      if (top == 0 && k < w) RefreshGhostRows(cells[k], h);
    };
    auto narrow = [&](std::ptrdiff_t k) {
      const std::ptrdiff_t column = k < 0 ? w - 1 : k;
      const TCell* upcoming = k + 1 < w ? cells[k + 1] + top - 1 : nullptr;
      Bytes::Narrow(cells[column] + top - 1, bytesOf(k), n + 2, upcoming);
    };
    auto sum = [&](std::ptrdiff_t k) { Bytes::Triples(bytesOf(k), triplesOf(k), n); };
    refresh(w - 1);
    for (std::ptrdiff_t k = 0; k < 4; ++k) refresh(k);
    narrow(-1);
    for (std::ptrdiff_t k = 0; k < 3 && k < w; ++k) narrow(k);
    sum(-1);
    sum(0);
    sum(1);  // w >= 2
    for (std::ptrdiff_t c = 0; c < w; ++c) {
      refresh(c + 4);
      if (c + 3 < w) narrow(c + 3);
      if (c + 2 < w) sum(c + 2);
      Bytes::Rule(triplesOf(c - 1), triplesOf(c), triplesOf(c + 1), bytesOf(c) + 1, next[c] + top,
                  n, c + 1 < w ? next[c + 1] + top : nullptr);
    }
  }
}

}  // namespace life
