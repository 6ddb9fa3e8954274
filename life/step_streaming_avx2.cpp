// The general step for boards far larger than the caches, in AVX2 (this file is built for
// processors that have it; the plan takes it only on those). There every cell comes from memory and
// goes back to it, and the step is bound by how fast memory moves them: with ordinary stores each
// line of results is first read from memory, and the four new columns read at once are each a
// stream the processor must see coming. So the results are written around the caches (streaming
// stores, which plain C++ cannot ask for) and the new columns are fetched 2 KiB ahead. The
// streaming stores need the results on a 32-byte boundary: row 0 of a column of kMinRowsOnLines
// rows or more starts a cache line (board_layout.h), and i steps by 8 cells.
#include <immintrin.h>

#include "life/step_columns.h"

namespace life {
namespace {

using TEightCells = TCell __attribute__((vector_size(32)));
constexpr std::ptrdiff_t kFetchAheadCells = 512;

[[gnu::always_inline]] inline TEightCells LoadEight(const TCell* at) {
  TEightCells cells;
  __builtin_memcpy(&cells, at, sizeof cells);
  return cells;
}

[[gnu::always_inline]] inline TEightCells TripleOfEight(const TCell* at) {
  return LoadEight(at - 1) + LoadEight(at) + LoadEight(at + 1);
}

[[gnu::always_inline]] inline void StreamRule(TCell* at, TEightCells around, TEightCells self) {
  _mm256_stream_si256(reinterpret_cast<__m256i*>(at),
                      reinterpret_cast<__m256i>(LivesNext(around, self)));
}

void StepFourStreaming(const TCell* __restrict p0, const TCell* __restrict p1,
                       const TCell* __restrict p2, const TCell* __restrict p3,
                       const TCell* __restrict p4, const TCell* __restrict p5, TCell* __restrict o0,
                       TCell* __restrict o1, TCell* __restrict o2, TCell* __restrict o3,
                       std::ptrdiff_t rows) {
  auto misaligned = [](const TCell* at) { return reinterpret_cast<std::uintptr_t>(at) % 32 != 0; };
  if (misaligned(o0) || misaligned(o1) || misaligned(o2) || misaligned(o3)) {
    return StepFour(p0, p1, p2, p3, p4, p5, o0, o1, o2, o3, rows);  // not a board's columns
  }
  std::ptrdiff_t i = 0;
  for (; i + 8 <= rows; i += 8) {
    if (i % 16 == 0 && i + kFetchAheadCells < rows) {  // once a cache line
      __builtin_prefetch(p2 + i + kFetchAheadCells);
      __builtin_prefetch(p3 + i + kFetchAheadCells);
      __builtin_prefetch(p4 + i + kFetchAheadCells);
      __builtin_prefetch(p5 + i + kFetchAheadCells);
    }
    const TEightCells v0 = TripleOfEight(p0 + i), v1 = TripleOfEight(p1 + i);
    const TEightCells v2 = TripleOfEight(p2 + i), v3 = TripleOfEight(p3 + i);
    const TEightCells v4 = TripleOfEight(p4 + i), v5 = TripleOfEight(p5 + i);
    const TEightCells v12 = v1 + v2;
    const TEightCells v34 = v3 + v4;
    StreamRule(o0 + i, v0 + v12, LoadEight(p1 + i));
    StreamRule(o1 + i, v12 + v3, LoadEight(p2 + i));
    StreamRule(o2 + i, v2 + v34, LoadEight(p3 + i));
    StreamRule(o3 + i, v34 + v5, LoadEight(p4 + i));
  }
  StepFour(p0 + i, p1 + i, p2 + i, p3 + i, p4 + i, p5 + i, o0 + i, o1 + i, o2 + i, o3 + i,
           rows - i);
}

}  // namespace

void StepStreamingAvx2(TCell* const* cells, TCell* const* next, std::int32_t columns,
                       std::int32_t rows) {
  ForEachFourColumns(cells, next, columns, rows, [](auto... args) { StepFourStreaming(args...); });
  _mm_sfence();  // streaming stores are not ordered with later stores without it
}

}  // namespace life
