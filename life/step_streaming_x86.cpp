// The general step for boards far larger than the caches, on x86-64. There every cell comes from
// memory and goes back to it, and the step is bound by how fast memory moves them: with ordinary
// stores each line of results is first read from memory, and the four new columns read at once
// are each a stream the processor must see coming. So the results are made a block at a time
// into a buffer that stays in the nearest cache, then written around the caches (streaming
// stores, which x86-64 has in every processor), and the new columns are fetched 2 KiB ahead.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "cpu/clones.h"
#include "life/step_columns.h"

namespace life {
namespace {

constexpr std::ptrdiff_t kBlockCells = 512;  // 2 KiB a column, 8 KiB for the four
constexpr std::ptrdiff_t kFetchAheadCells = 512;

// count cells from the buffer to `to`, around the caches where `to` allows it.
void Stream(const Cell* from, Cell* to, std::ptrdiff_t count) {
  std::ptrdiff_t i = 0;
  if (reinterpret_cast<std::uintptr_t>(to) % 16 == 0) {
    for (; i + 4 <= count; i += 4) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
  }
  for (; i < count; ++i) to[i] = from[i];
}

[[gnu::always_inline]] inline void StreamFour(const Cell* p0, const Cell* p1, const Cell* p2,
                                              const Cell* p3, const Cell* p4, const Cell* p5,
                                              Cell* o0, Cell* o1, Cell* o2, Cell* o3,
                                              std::ptrdiff_t rows) {
  alignas(64) Cell block[4][kBlockCells];
  for (std::ptrdiff_t top = 0; top < rows; top += kBlockCells) {
    const std::ptrdiff_t n = rows - top < kBlockCells ? rows - top : kBlockCells;
    for (std::ptrdiff_t i = top; i < top + n && i + kFetchAheadCells < rows; i += 16) {
      // once a cache line
      __builtin_prefetch(p2 + i + kFetchAheadCells);
      __builtin_prefetch(p3 + i + kFetchAheadCells);
      __builtin_prefetch(p4 + i + kFetchAheadCells);
      __builtin_prefetch(p5 + i + kFetchAheadCells);
    }
    StepFour(p0 + top, p1 + top, p2 + top, p3 + top, p4 + top, p5 + top, block[0], block[1],
             block[2], block[3], n);
    Stream(block[0], o0 + top, n);
    Stream(block[1], o1 + top, n);
    Stream(block[2], o2 + top, n);
    Stream(block[3], o3 + top, n);
  }
}

}  // namespace

CPU_CLONES void StepStreaming(Cell* const* cells, Cell* const* next, std::int32_t columns,
                              std::int32_t rows) {
  ForEachFourColumns(cells, next, columns, rows, [](auto... args) { StreamFour(args...); });
  _mm_sfence();  // streaming stores are not ordered with later stores without it
}

}  // namespace life
