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
// The same body is compiled for AVX-512, AVX2 and the baseline x86-64 (which steps four columns
// with SSE2 written by hand, tall boards on bytes and columns of up to 64 rows on bits: see
// StepFourSse2, StepBoardBytes and StepBoardBits), and the fastest one the CPU supports is picked
// at run time; a wide build hands boards whose shape does not profit from its width to a narrower
// one, and boards far larger than the caches to a step that spares memory traffic (see
// StepFourStreaming). This file is built with -O3 because GCC only vectorises the loops at that
// level.
#include <emmintrin.h>
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>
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

// StepFour for the baseline build, in SSE2 by hand. The compiler's own vectorisation of it
// steps a pointer for each of the ten columns at every row; this walks them with one index, and
// loads each centre cell once for its triple and its rule: measured 11% faster on 60 x 60.
[[gnu::always_inline]] inline void StepFourSse2(
    const Cell* __restrict p0, const Cell* __restrict p1, const Cell* __restrict p2,
    const Cell* __restrict p3, const Cell* __restrict p4, const Cell* __restrict p5,
    Cell* __restrict o0, Cell* __restrict o1, Cell* __restrict o2, Cell* __restrict o3,
    std::ptrdiff_t rows) {
  const __m128i three = _mm_set1_epi32(3);
  const __m128i one = _mm_set1_epi32(1);
  auto load = [](const Cell* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  auto rule = [&](__m128i around, __m128i me) {
    return _mm_and_si128(_mm_cmpeq_epi32(_mm_or_si128(_mm_sub_epi32(around, me), me), three), one);
  };
  auto store = [](Cell* at, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
  };
  std::ptrdiff_t i = 0;
  for (; i + 4 <= rows; i += 4) {
    const __m128i m1 = load(p1 + i), m2 = load(p2 + i), m3 = load(p3 + i), m4 = load(p4 + i);
    const __m128i v0 =
        _mm_add_epi32(_mm_add_epi32(load(p0 + i - 1), load(p0 + i + 1)), load(p0 + i));
    const __m128i v1 = _mm_add_epi32(_mm_add_epi32(load(p1 + i - 1), load(p1 + i + 1)), m1);
    const __m128i v2 = _mm_add_epi32(_mm_add_epi32(load(p2 + i - 1), load(p2 + i + 1)), m2);
    const __m128i v3 = _mm_add_epi32(_mm_add_epi32(load(p3 + i - 1), load(p3 + i + 1)), m3);
    const __m128i v4 = _mm_add_epi32(_mm_add_epi32(load(p4 + i - 1), load(p4 + i + 1)), m4);
    const __m128i v5 =
        _mm_add_epi32(_mm_add_epi32(load(p5 + i - 1), load(p5 + i + 1)), load(p5 + i));
    const __m128i v12 = _mm_add_epi32(v1, v2);
    const __m128i v34 = _mm_add_epi32(v3, v4);
    store(o0 + i, rule(_mm_add_epi32(v0, v12), m1));
    store(o1 + i, rule(_mm_add_epi32(v12, v3), m2));
    store(o2 + i, rule(_mm_add_epi32(v2, v34), m3));
    store(o3 + i, rule(_mm_add_epi32(v34, v5), m4));
  }
  // The last rows, fewer than a vector.
  StepFour(p0 + i, p1 + i, p2 + i, p3 + i, p4 + i, p5 + i, o0 + i, o1 + i, o2 + i, o3 + i,
           rows - i);
}

// StepFour for boards far larger than the caches, in AVX2 by hand. There every cell comes from
// memory and goes back to it, and the step is bound by how fast memory moves them: with ordinary
// stores each line of results is first read from memory, and the four new columns read at once
// are each a stream the processor must see coming. So the results are written around the caches
// (streaming stores) and the new columns are fetched 2 KiB ahead. Measured on 4096 x 4096: 1.0
// to 1.2 times a plain copy of the board, against 1.3 to 1.5 for StepFour. The streaming stores
// need the results on a 32-byte boundary: row 0 of a column taller than a cache line starts a
// line, and i steps by 8 cells.
constexpr std::ptrdiff_t kFetchAheadCells = 512;

__attribute__((target("avx2"), always_inline)) inline __m256i LoadEight(const Cell* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"), always_inline)) inline __m256i TripleOfEight(const Cell* at) {
  return _mm256_add_epi32(_mm256_add_epi32(LoadEight(at - 1), LoadEight(at + 1)), LoadEight(at));
}

__attribute__((target("avx2"), always_inline)) inline void StreamRule(Cell* at, __m256i around,
                                                                      __m256i me) {
  const __m256i lives =
      _mm256_cmpeq_epi32(_mm256_or_si256(_mm256_sub_epi32(around, me), me), _mm256_set1_epi32(3));
  _mm256_stream_si256(reinterpret_cast<__m256i*>(at),
                      _mm256_and_si256(lives, _mm256_set1_epi32(1)));
}

__attribute__((target("avx2"))) void StepFourStreaming(
    const Cell* __restrict p0, const Cell* __restrict p1, const Cell* __restrict p2,
    const Cell* __restrict p3, const Cell* __restrict p4, const Cell* __restrict p5,
    Cell* __restrict o0, Cell* __restrict o1, Cell* __restrict o2, Cell* __restrict o3,
    std::ptrdiff_t rows) {
  auto misaligned = [](const Cell* at) { return reinterpret_cast<std::uintptr_t>(at) % 32 != 0; };
  if (misaligned(o0) || misaligned(o1) || misaligned(o2) || misaligned(o3)) {
    return StepFour(p0, p1, p2, p3, p4, p5, o0, o1, o2, o3, rows);  // not a board's columns
  }
  auto fetch = [](const Cell* at) { _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0); };
  std::ptrdiff_t i = 0;
  for (; i + 8 <= rows; i += 8) {
    if (i % 16 == 0 && i + kFetchAheadCells < rows) {  // once a cache line
      fetch(p2 + i + kFetchAheadCells);
      fetch(p3 + i + kFetchAheadCells);
      fetch(p4 + i + kFetchAheadCells);
      fetch(p5 + i + kFetchAheadCells);
    }
    const __m256i v0 = TripleOfEight(p0 + i), v1 = TripleOfEight(p1 + i);
    const __m256i v2 = TripleOfEight(p2 + i), v3 = TripleOfEight(p3 + i);
    const __m256i v4 = TripleOfEight(p4 + i), v5 = TripleOfEight(p5 + i);
    const __m256i v12 = _mm256_add_epi32(v1, v2);
    const __m256i v34 = _mm256_add_epi32(v3, v4);
    StreamRule(o0 + i, _mm256_add_epi32(v0, v12), LoadEight(p1 + i));
    StreamRule(o1 + i, _mm256_add_epi32(v12, v3), LoadEight(p2 + i));
    StreamRule(o2 + i, _mm256_add_epi32(v2, v34), LoadEight(p3 + i));
    StreamRule(o3 + i, _mm256_add_epi32(v34, v5), LoadEight(p4 + i));
  }
  StepFour(p0 + i, p1 + i, p2 + i, p3 + i, p4 + i, p5 + i, o0 + i, o1 + i, o2 + i, o3 + i,
           rows - i);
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

// How StepBoard steps four columns at a time.
enum class Four { kCompiled, kSse2, kStreaming };

template <Four kFour = Four::kCompiled>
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
    if constexpr (kFour == Four::kStreaming) {
      StepFourStreaming(at(c - 1), cells[c], cells[c + 1], cells[c + 2], cells[c + 3], at(c + 4),
                        next[c], next[c + 1], next[c + 2], next[c + 3], h);
    } else if constexpr (kFour == Four::kSse2) {
      StepFourSse2(at(c - 1), cells[c], cells[c + 1], cells[c + 2], cells[c + 3], at(c + 4),
                   next[c], next[c + 1], next[c + 2], next[c + 3], h);
    } else {
      StepFour(at(c - 1), cells[c], cells[c + 1], cells[c + 2], cells[c + 3], at(c + 4), next[c],
               next[c + 1], next[c + 2], next[c + 3], h);
    }
  }
  for (; c < w; ++c) {
    refresh_through(c + 1);
    StepOne(at(c - 1), cells[c], at(c + 1), next[c], h);
  }
}

// The same step on bytes, for the baseline build. A 128-bit vector holds 4 cells but 16 bytes, so
// the step copies the cells it needs into bytes, sums and applies the rule there, and widens only
// the result. Per column of a tile of rows: the cells are narrowed once and their vertical
// triples summed once, and the column's results come from the triples of the columns left,
// centre and right of it. Tiles of at most 4096 rows keep these byte columns in the caches next
// to the core however tall the board is. Shorter tiles were slower on 4096 x 4096, where the cells
// come from memory: a column read in short pieces is not seen as a stream soon enough to be fetched
// ahead (1.25 and 1.1 times the 256-bit step's time with 1024 and 2048 rows, 1.02 with 4096).
// The loops are written with SSE2, which every x86-64 has: the compiler, not
// knowing that cells are 0 or 1, narrows with a shuffle per byte, and leaves the last few rows of
// every column to a scalar loop, which on a short column costs more than the rest.
using Byte = std::uint8_t;
constexpr std::ptrdiff_t kVectorBytes = 16;
constexpr std::ptrdiff_t kTileRows = 4096;

[[gnu::always_inline]] inline __m128i Load(const void* from) {
  return _mm_loadu_si128(static_cast<const __m128i*>(from));
}

[[gnu::always_inline]] inline void Store(void* to, __m128i value) {
  _mm_storeu_si128(static_cast<__m128i*>(to), value);
}

// Calls body(i) for i = 0, 16, 32, ... and, for what is left, once more at count - 16: that last
// vector overlaps one already done, which is harmless because no loop here reads what it writes.
// count must be at least 16.
template <class Body>
[[gnu::always_inline]] inline void ForEachVector(std::ptrdiff_t count, Body body) {
  std::ptrdiff_t i = 0;
  for (; i + kVectorBytes <= count; i += kVectorBytes) body(i);
  if (i < count) body(count - kVectorBytes);
}

// count cells from `from` to bytes; cells are 0 or 1, so the saturating packs narrow them
// exactly. A single column read alone would wait on memory line by line, so the column to be
// read next (if any) is fetched meanwhile.
[[gnu::always_inline]] inline void Narrow(const Cell* __restrict from, Byte* __restrict to,
                                          std::ptrdiff_t count, const Cell* upcoming) {
  ForEachVector(count, [=](std::ptrdiff_t i) {
    if (upcoming != nullptr) _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    const __m128i low = _mm_packs_epi32(Load(from + i), Load(from + i + 4));
    const __m128i high = _mm_packs_epi32(Load(from + i + 8), Load(from + i + 12));
    Store(to + i, _mm_packus_epi16(low, high));
  });
}

// triples[i] = the sum of bytes[i], bytes[i+1] and bytes[i+2]: with bytes starting at row -1 of
// the tile, the column's cells above, at and below row i.
[[gnu::always_inline]] inline void VerticalTriples(const Byte* __restrict bytes,
                                                   Byte* __restrict triples, std::ptrdiff_t n) {
  ForEachVector(n, [=](std::ptrdiff_t i) {
    Store(triples + i,
          _mm_add_epi8(_mm_add_epi8(Load(bytes + i), Load(bytes + i + 1)), Load(bytes + i + 2)));
  });
}

[[gnu::always_inline]] inline void RuleFromTriples(
    const Byte* __restrict left, const Byte* __restrict centre, const Byte* __restrict right,
    const Byte* __restrict self, Cell* __restrict out, std::ptrdiff_t n, const Cell* upcoming) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i three = _mm_set1_epi8(3);
  const __m128i one = _mm_set1_epi8(1);
  ForEachVector(n, [=](std::ptrdiff_t i) {
    if (upcoming != nullptr) _mm_prefetch(reinterpret_cast<const char*>(upcoming + i), _MM_HINT_T0);
    const __m128i around =
        _mm_add_epi8(_mm_add_epi8(Load(left + i), Load(centre + i)), Load(right + i));
    const __m128i me = Load(self + i);
    const __m128i lives =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(_mm_sub_epi8(around, me), me), three), one);
    const __m128i low = _mm_unpacklo_epi8(lives, zero);
    const __m128i high = _mm_unpackhi_epi8(lives, zero);
    Store(out + i, _mm_unpacklo_epi16(low, zero));
    Store(out + i + 4, _mm_unpackhi_epi16(low, zero));
    Store(out + i + 8, _mm_unpacklo_epi16(high, zero));
    Store(out + i + 12, _mm_unpackhi_epi16(high, zero));
  });
}

// Any board at least two columns wide and 16 rows high. With two columns, the columns left and
// right of a column are the same one, read twice, as the wrapped rule has it.
//
// Each stage reads bytes a stage before it wrote: a load that overlaps a store still on its way
// to the cache waits for it, and on a short column that wait was most of the step. So the stages
// run a column apart: while column c's results are made, the triples of column c+2 are summed
// and column c+3 is narrowed, and the ghost rows of column c+4 are refreshed, a column before the
// wide loads that read them. The byte columns take about 45 KiB of stack.
void StepBoardBytes(Cell* const* cells, Cell* const* next, std::int32_t columns,
                    std::int32_t rows) {
  const std::ptrdiff_t w = columns;
  const std::ptrdiff_t h = rows;
  // Tiles of equal height, so that the last one is as tall as the others, not a few rows.
  const std::ptrdiff_t tiles = (h + kTileRows - 1) / kTileRows;
  const std::ptrdiff_t tile_rows = (h + tiles - 1) / tiles;
  // Column k's bytes and triples, by k modulo 4 (four stages are alive at once). Column 0's
  // triples are kept apart, for when they come round again right of column w-1; column w-1's,
  // read left of column 0, are made first, apart, and again in their turn.
  alignas(64) Byte narrowed[4][kTileRows + 2];
  alignas(64) Byte triples[4][kTileRows];
  alignas(64) Byte first_triples[kTileRows];
  alignas(64) Byte last_narrowed[kTileRows + 2];
  alignas(64) Byte last_triples[kTileRows];
  auto bytes_of = [&](std::ptrdiff_t k) { return k < 0 ? last_narrowed : narrowed[k % 4]; };
  auto triples_of = [&](std::ptrdiff_t k) {
    if (k < 0) return last_triples;
    return k == 0 || k == w ? first_triples : triples[k % 4];
  };
  for (std::ptrdiff_t top = 0; top < h; top += tile_rows) {
    const std::ptrdiff_t n = h - top < tile_rows ? h - top : tile_rows;
    // Ghost rows are refreshed in the first tile, where every column is met before the last
    // tile reads its lower ghost row.
    auto refresh = [&](std::ptrdiff_t k) {
      if (top == 0 && k < w) RefreshGhostRows(cells[k], h);
    };
    auto narrow = [&](std::ptrdiff_t k) {
      const std::ptrdiff_t column = k < 0 ? w - 1 : k;
      const Cell* upcoming = k + 1 < w ? cells[k + 1] + top - 1 : nullptr;
      Narrow(cells[column] + top - 1, bytes_of(k), n + 2, upcoming);
    };
    auto sum = [&](std::ptrdiff_t k) { VerticalTriples(bytes_of(k), triples_of(k), n); };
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
      RuleFromTriples(triples_of(c - 1), triples_of(c), triples_of(c + 1), bytes_of(c) + 1,
                      next[c] + top, n, c + 1 < w ? next[c + 1] + top : nullptr);
    }
  }
}

// Columns of 24 to 64 rows, for the baseline build: each column is packed into the bits of one
// 64-bit word (bit i is row i), the rule is worked out on whole words with logic, and the result
// is spread back into cells. A word holds 64 cells where an SSE2 vector holds 4, so the rule
// costs little; most of the time goes to packing and spreading. On 60 x 60 this took a step from
// 1.00 us with the four-column step (0.94 with the byte step) to 0.6. The wrapped rows are a
// rotation within the column's `rows` bits, so ghost rows are neither read nor written.
using Bits = std::uint64_t;
// PackColumn and SpreadColumn move 16 cells at once, so they need 16 rows; below 24 their groups
// overlap so much that the four-column step is as fast (at 20 rows: 0.36-0.46 us against
// 0.40-0.59 on 60 columns).
constexpr std::ptrdiff_t kMinRowsBits = 24;
constexpr std::ptrdiff_t kMaxRowsBits = 64;

// Calls body(i) for the kGroups groups of 16 rows that cover `rows`: i = 0, 16, ... and, last,
// rows - 16, which overlaps the group before unless rows is a multiple of 16. Unrolled, with every
// offset but the last known to the compiler.
template <int kGroups, class Body>
[[gnu::always_inline]] inline void ForEachGroup(std::ptrdiff_t rows, Body body) {
  [&]<int... kGroup>(std::integer_sequence<int, kGroup...>) {
    (body(std::ptrdiff_t{16} * kGroup), ...);
  }
  (std::make_integer_sequence<int, kGroups - 1>{});
  body(rows - 16);
}

// The column's rows as bits. rows >= 16: the last group of 16 overlaps one already done, which
// sets the same bits again.
template <int kGroups>
[[gnu::always_inline]] inline Bits PackColumn(const Cell* column, std::ptrdiff_t rows) {
  Bits bits = 0;
  ForEachGroup<kGroups>(rows, [&](std::ptrdiff_t i) {
    const __m128i low = _mm_packs_epi32(Load(column + i), Load(column + i + 4));
    const __m128i high = _mm_packs_epi32(Load(column + i + 8), Load(column + i + 12));
    const __m128i bytes = _mm_packs_epi16(low, high);  // 0 or 1 each
    const auto sixteen = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)));
    bits |= static_cast<Bits>(sixteen) << i;
  });
  return bits;
}

// The inverse of PackColumn, sixteen cells at a time. Every lane of four cells gets the sixteen
// bits in its low half; the low half is multiplied so that the lane's own bit lands in its top
// bit (the high half by 0), and a shift brings that bit down. The last sixteen overlap the ones
// before when rows is not a multiple of 16.
[[gnu::always_inline]] inline __m128i RaiseToTop(int first_bit) {
  auto factor = [first_bit](int lane) { return static_cast<short>(1u << (15 - first_bit - lane)); };
  return _mm_setr_epi16(factor(0), 0, factor(1), 0, factor(2), 0, factor(3), 0);
}

template <int kGroups>
[[gnu::always_inline]] inline void SpreadColumn(Bits bits, Cell* column, std::ptrdiff_t rows) {
  const __m128i raise[4] = {RaiseToTop(0), RaiseToTop(4), RaiseToTop(8), RaiseToTop(12)};
  ForEachGroup<kGroups>(rows, [&](std::ptrdiff_t i) {
    const __m128i sixteen = _mm_set1_epi32(static_cast<int>((bits >> i) & 0xffff));
    for (int q = 0; q < 4; ++q) {
      Store(column + i + 4 * q, _mm_srli_epi16(_mm_mullo_epi16(sixteen, raise[q]), 15));
    }
  });
}

// The three cells above, at and below each row of a column, summed as a two-bit number.
struct VerticalSum {
  Bits ones, twos;
};

[[gnu::always_inline]] inline VerticalSum SumVertically(Bits column, std::ptrdiff_t rows) {
  const Bits mask = ~Bits{0} >> (64 - rows);
  const Bits above = ((column << 1) | (column >> (rows - 1))) & mask;  // bit i: row i-1
  const Bits below = ((column >> 1) | (column << (rows - 1))) & mask;  // bit i: row i+1
  const Bits half = above ^ column;
  return {half ^ below, (above & column) | (half & below)};
}

// B3/S23 from the vertical sums of the columns left, centre and right. Their total is the block
// of nine, self included: 3 for a birth or a survival with two neighbours, 4 for a survival with
// three. The three ones bits add up to ones + 2 carry and the three twos bits to
// twos + 2 twos_carry, so the block is ones + 2m with m = twos + carry + 2 twos_carry:
// 3 is ones with m = 1, 4 is no ones with m = 2.
[[gnu::always_inline]] inline Bits RuleOnBits(VerticalSum l, VerticalSum c, VerticalSum r,
                                              Bits self) {
  const Bits ones_half = l.ones ^ c.ones;
  const Bits ones = ones_half ^ r.ones;
  const Bits carry = (l.ones & c.ones) | (ones_half & r.ones);
  const Bits twos_half = l.twos ^ c.twos;
  const Bits twos = twos_half ^ r.twos;
  const Bits twos_carry = (l.twos & c.twos) | (twos_half & r.twos);
  // m is at most 4, so its two low bits tell 1 and 2 from every other value it can take.
  const Bits m_bit0 = twos ^ carry;
  const Bits m_bit1 = twos_carry ^ (twos & carry);
  const Bits m_is_one = m_bit0 & ~m_bit1;
  const Bits m_is_two = ~m_bit0 & m_bit1;
  return (ones & m_is_one) | (~ones & m_is_two & self);
}

// Any board at least two columns wide and 16 to 64 rows high; with two columns, the columns left
// and right of a column are the same one, as the wrapped rule has it.
template <int kGroups>
void StepBoardBits(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  const std::ptrdiff_t w = columns;
  const std::ptrdiff_t h = rows;
  const Bits first = PackColumn<kGroups>(cells[0], h);
  const Bits last = PackColumn<kGroups>(cells[w - 1], h);
  VerticalSum left = SumVertically(last, h);
  VerticalSum centre = SumVertically(first, h);
  Bits self = first;
  // Column c from the columns beside it; the right one packed here unless it is the last or the
  // first column, packed already.
  auto step = [&](std::ptrdiff_t c, Bits right_bits) {
    const VerticalSum right = SumVertically(right_bits, h);
    SpreadColumn<kGroups>(RuleOnBits(left, centre, right, self), next[c], h);
    left = centre;
    centre = right;
    self = right_bits;
  };
  for (std::ptrdiff_t c = 0; c + 2 < w; ++c) step(c, PackColumn<kGroups>(cells[c + 1], h));
  step(w - 2, last);
  step(w - 1, first);
}

// On short columns the bytes gain nothing: at 60 rows the byte step measured no faster than the
// cell-wide one, and slower in runs where its buffers lay a multiple of 4 KiB from the board's
// columns (the processor then holds a load back behind a store to the other address, as if they
// were the same). At 600 rows it was about 1.4 times faster.
constexpr std::int32_t kMinRowsBytes = 128;

void StepPortable(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  if (columns >= 2 && rows >= kMinRowsBytes) return StepBoardBytes(cells, next, columns, rows);
  if (columns >= 2 && rows >= kMinRowsBits && rows <= kMaxRowsBits) {
    switch ((rows + 15) / 16) {
      case 2:
        return StepBoardBits<2>(cells, next, columns, rows);
      case 3:
        return StepBoardBits<3>(cells, next, columns, rows);
      default:
        return StepBoardBits<4>(cells, next, columns, rows);
    }
  }
  StepBoard<Four::kSse2>(cells, next, columns, rows);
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
// the same AVX-512 code runs on 256-bit vectors. Past that size a board is bound by memory, and
// columns taller than a cache line take the streaming step (see StepFourStreaming).
constexpr std::uint64_t kWideVectorMaxBytes = 12u << 20;
constexpr std::int32_t kMinRowsStreaming = 16;

std::uint64_t BoardsBytes(std::int32_t columns, std::int32_t rows) {
  return 2 * sizeof(Cell) * static_cast<std::uint64_t>(columns) *
         (static_cast<std::uint64_t>(rows) + 2);
}

// From 16 rows on, row 0 of every column starts a cache line (see StepFourStreaming).
bool BoundByMemory(std::int32_t columns, std::int32_t rows) {
  return rows >= kMinRowsStreaming && BoardsBytes(columns, rows) > kWideVectorMaxBytes;
}

__attribute__((target("avx2"))) void StepStreaming(Cell* const* cells, Cell* const* next,
                                                   std::int32_t columns, std::int32_t rows) {
  StepBoard<Four::kStreaming>(cells, next, columns, rows);
  _mm_sfence();  // streaming stores are not ordered with later stores without it
}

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
  if (rows == 1) {  // one long run of cells, as long a walk as any column
    StepAvx512Wide(cells, next, columns, rows);
  } else if (rows < kMinRows256) {
    StepPortable(cells, next, columns, rows);
  } else if (BoundByMemory(columns, rows)) {
    StepStreaming(cells, next, columns, rows);
  } else if (rows < kMinRows512 || BoardsBytes(columns, rows) > kWideVectorMaxBytes) {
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
  } else if (BoundByMemory(columns, rows)) {
    StepStreaming(cells, next, columns, rows);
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
