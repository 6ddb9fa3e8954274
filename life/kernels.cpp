// The generation step, the one hot loop of the program.
//
// Every cell reads its 8 neighbours with wrapped coordinates. Instead of wrapping each index,
// each column carries a copy of its last row above row 0 (ghost row -1) and of its first row
// below the last (ghost row `rows`), refreshed at the start of every generation, and the
// columns left and right of a column are chosen once per column. The inner loop is then a plain
// walk down a few columns that the compiler vectorises. This also gives the right answer on
// boards one or two cells wide or high: there the ghost rows and the neighbouring columns are
// the same cells again, which is exactly how often a wrapped read sees them.
//
// Columns are stepped four at a time: the vertical sums of three cells of the six columns
// involved are each computed once and shared by the outputs beside them, which takes a cell from
// 9 loads to 4.5. Leftover columns (and boards under 4 wide) go one at a time.
//
// With cells 0 and 1 the rule B3/S23 is branch-free: with n live neighbours, the cell lives next
// if n == 3, or if n == 2 and it lives now; that is (n | self) == 3.
//
// The same body is compiled for AVX-512, AVX2 and the baseline x86-64, and the fastest one the
// CPU supports is picked at run time; a wide build hands boards whose shape does not profit
// from its width to a narrower one (see below). This file is built with -O3 because GCC only
// vectorises the loops at that level.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "life/board.h"

namespace life {
namespace {

using Cell = std::int32_t;

[[gnu::always_inline]] inline void RefreshGhostRows(Cell* column, std::ptrdiff_t rows) {
  column[-1] = column[rows - 1];
  column[rows] = column[0];
}

// `around` is the sum of the 3x3 block centred on the cell, the cell included.
[[gnu::always_inline]] inline Cell Rule(Cell around, Cell self) {
  return static_cast<Cell>(((around - self) | self) == 3);
}

[[gnu::always_inline]] inline Cell Triple(const Cell* column, std::ptrdiff_t i) {
  return column[i - 1] + column[i] + column[i + 1];
}

// One column: out from the columns left, centre and right of it.
[[gnu::always_inline]] inline void StepOne(const Cell* __restrict l, const Cell* __restrict c,
                                           const Cell* __restrict r, Cell* __restrict out,
                                           std::ptrdiff_t rows) {
  for (std::ptrdiff_t i = 0; i < rows; ++i) {
    out[i] = Rule(Triple(l, i) + Triple(c, i) + Triple(r, i), c[i]);
  }
}

// Four adjacent columns at once, from the six columns p0..p5 they and their neighbours span.
// Each vertical triple is summed once and used by up to three outputs, so a cell costs 4.5 loads
// instead of 9.
[[gnu::always_inline]] inline void StepFour(const Cell* __restrict p0, const Cell* __restrict p1,
                                            const Cell* __restrict p2, const Cell* __restrict p3,
                                            const Cell* __restrict p4, const Cell* __restrict p5,
                                            Cell* __restrict o0, Cell* __restrict o1,
                                            Cell* __restrict o2, Cell* __restrict o3,
                                            std::ptrdiff_t rows) {
  for (std::ptrdiff_t i = 0; i < rows; ++i) {
    const Cell v0 = Triple(p0, i);
    const Cell v1 = Triple(p1, i);
    const Cell v2 = Triple(p2, i);
    const Cell v3 = Triple(p3, i);
    const Cell v4 = Triple(p4, i);
    const Cell v5 = Triple(p5, i);
    const Cell v12 = v1 + v2;
    const Cell v34 = v3 + v4;
    o0[i] = Rule(v0 + v12, p1[i]);
    o1[i] = Rule(v12 + v3, p2[i]);
    o2[i] = Rule(v2 + v34, p3[i]);
    o3[i] = Rule(v34 + v5, p4[i]);
  }
}

// On a board one cell wide or high, a cell's three-cell line across the board (left, itself,
// right; or above, itself, below) is all its block of nine, counted three times: with s live
// cells in the line, n = 3s - self. Then B3/S23 leaves exactly the cells whose line holds one
// live cell: a dead cell with one live neighbour in the line (n = 3), or a live cell alone in
// it (n = 2); s = 2 gives n = 6 or 5, s = 3 gives 8.
[[gnu::always_inline]] inline Cell LineRule(Cell line) {
  return static_cast<Cell>(line == 1);
}

// A board one column wide: the column is its own left and right neighbour, and a step reads 3
// cells instead of 9.
[[gnu::always_inline]] inline void StepColumn(Cell* __restrict c, Cell* __restrict out,
                                              std::ptrdiff_t rows) {
  RefreshGhostRows(c, rows);
  for (std::ptrdiff_t i = 0; i < rows; ++i) out[i] = LineRule(Triple(c, i));
}

// A board one row high: every cell is its own row above and below. Such a board keeps its one-cell
// columns back to back, each between its two ghost rows, kRowStride cells apart: one run of 3 x
// columns cells, in which the cells three before and three after any cell are those of the columns
// left and right of its column. The whole run is stepped as one long column, a walk the compiler
// vectorises. A cell's result reads cells only; a ghost row's reads the ghost rows beside it, so
// ghost rows that hold their cell (as a fill leaves them) give ghost rows that hold their cell,
// and the next step finds them fresh without a walk over every column. The sums are unsigned, so
// that ghost rows holding anything else (a caller's own boards) cannot overflow them.
constexpr std::ptrdiff_t kRowStride = 3;

[[gnu::always_inline]] inline void StepRow(const Cell* __restrict run, Cell* __restrict out,
                                           std::ptrdiff_t columns) {
  const std::ptrdiff_t n = columns * kRowStride, s = kRowStride;
  auto step = [](Cell l, Cell c, Cell r) {
    return static_cast<Cell>(static_cast<std::uint32_t>(l) + static_cast<std::uint32_t>(c) +
                                 static_cast<std::uint32_t>(r) ==
                             1u);
  };
  // The first and the last column wrap; row 0 of column c is at index s * c + 1.
  out[1] = step(run[n - s + 1], run[1], run[s + 1]);
  out[n - s + 1] = step(run[n - 2 * s + 1], run[n - s + 1], run[1]);
  for (std::ptrdiff_t i = s; i < n - s; ++i) out[i] = step(run[i - s], run[i], run[i + s]);
  RefreshGhostRows(out + 1, 1);
  RefreshGhostRows(out + n - s + 1, 1);
}

[[gnu::always_inline]] inline void StepBoard(Cell* const* cells, Cell* const* next,
                                             std::int32_t columns, std::int32_t rows) {
  const std::ptrdiff_t w = columns;
  const std::ptrdiff_t h = rows;
  if (w == 1) return StepColumn(cells[0], next[0], h);
  if (h == 1 && w >= 3 && cells[1] - cells[0] == kRowStride && next[1] - next[0] == kRowStride) {
    return StepRow(cells[0] - 1, next[0] - 1, w);
  }
  // Wraps the columns a step reaches, -1 <= c <= w.
  auto at = [cells, w](std::ptrdiff_t c) { return cells[c < 0 ? c + w : (c >= w ? c - w : c)]; };
  // A column's ghost rows must be fresh before it is first read. Column w-1 is read first (left
  // of column 0) and column 0 last (right of column w-1); the others are refreshed just ahead of
  // the step, while they are about to be read anyway.
  RefreshGhostRows(cells[0], h);
  RefreshGhostRows(cells[w - 1], h);
  std::ptrdiff_t stale = 1;  // first column not yet refreshed
  auto refresh_through = [&](std::ptrdiff_t last) {
    for (; stale <= last && stale < w - 1; ++stale) RefreshGhostRows(cells[stale], h);
  };
  std::ptrdiff_t c = 0;
  for (; c + 4 <= w; c += 4) {
    refresh_through(c + 4);
    StepFour(at(c - 1), cells[c], cells[c + 1], cells[c + 2], cells[c + 3], at(c + 4), next[c],
             next[c + 1], next[c + 2], next[c + 3], h);
  }
  for (; c < w; ++c) {
    refresh_through(c + 1);
    StepOne(at(c - 1), cells[c], at(c + 1), next[c], h);
  }
}

void StepPortable(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  StepBoard(cells, next, columns, rows);
}

// The vector loops run down a column, so a column shorter than a few vectors spends its time in
// the loop's scalar remainder and set-up; there the plain build is faster (measured: below 8
// rows for 256-bit vectors, below 64 rows for 512-bit ones against 256-bit ones).
constexpr std::int32_t kMinRows256 = 8;
constexpr std::int32_t kMinRows512 = 64;

// AVX-512 at full width is the fastest while the board stays in cache, but when every cell
// comes from main memory the 512-bit loads at rows i-1 and i+1, which always straddle two cache
// lines, stall more than they gain: measured on a 4096 x 4096 board the full-width step was
// about 1.5 times slower than the 256-bit one, and on 874 x 607 about 10% faster; a 1024 x 1024
// board still gained from the width and a 1448 x 1448 one no longer did. So when both boards
// together pass 12 MiB, about where they stop fitting in the last-level cache share of one core,
// the same AVX-512 code runs on 256-bit vectors.
constexpr std::uint64_t kWideVectorMaxBytes = 12u << 20;

__attribute__((target("avx512f,avx512bw"))) void StepAvx512Wide(Cell* const* cells,
                                                                Cell* const* next,
                                                                std::int32_t columns,
                                                                std::int32_t rows) {
  StepBoard(cells, next, columns, rows);
}

__attribute__((target("avx512f,avx512bw,avx512vl,prefer-vector-width=256"))) void StepAvx512Narrow(
    Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  StepBoard(cells, next, columns, rows);
}

void StepAvx512(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  const std::uint64_t bytes = 2 * sizeof(Cell) * static_cast<std::uint64_t>(columns) *
                              (static_cast<std::uint64_t>(rows) + 2);
  if (rows == 1) {  // one long run of cells, as long a walk as any column
    StepAvx512Wide(cells, next, columns, rows);
  } else if (rows < kMinRows256) {
    StepPortable(cells, next, columns, rows);
  } else if (rows < kMinRows512 || bytes > kWideVectorMaxBytes) {
    StepAvx512Narrow(cells, next, columns, rows);
  } else {
    StepAvx512Wide(cells, next, columns, rows);
  }
}

__attribute__((target("avx2"))) void StepAvx2Body(Cell* const* cells, Cell* const* next,
                                                  std::int32_t columns, std::int32_t rows) {
  StepBoard(cells, next, columns, rows);
}

void StepAvx2(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  if (rows < kMinRows256 && rows != 1) {
    StepPortable(cells, next, columns, rows);
  } else {
    StepAvx2Body(cells, next, columns, rows);
  }
}

std::vector<StepKernel> DetectKernels() {
  std::vector<StepKernel> kernels;
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl")) {
    kernels.push_back({"avx512", &StepAvx512});
  }
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", &StepAvx2});
  kernels.push_back({"portable", &StepPortable});
  return kernels;
}

}  // namespace

std::span<const StepKernel> availableKernels() {
  static const std::vector<StepKernel> kernels = DetectKernels();
  return kernels;
}

}  // namespace life
