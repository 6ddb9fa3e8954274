// The step on bytes with plain loops, which the compiler vectorises for any processor.
#include "life/step_bytes.h"

#include "cpu/clones.h"
#include "life/cell_rule.h"

namespace life {
namespace {

struct TPlainBytes {
  [[gnu::always_inline]] static void Narrow(const TCell* __restrict from, TByte* __restrict to,
                                            std::ptrdiff_t count, const TCell* upcoming) {
    if (upcoming != nullptr) {
      // Sixteen 4-byte cells fill a 64-byte cache line, so one fetch per 16 cells is enough.
      for (std::ptrdiff_t i = 0; i < count; i += 16) __builtin_prefetch(upcoming + i);
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) to[i] = static_cast<TByte>(from[i]);
  }

  [[gnu::always_inline]] static void Triples(const TByte* __restrict bytes,
                                             TByte* __restrict triples, std::ptrdiff_t n) {
    // Reads n + 2 bytes. As bytes[0] is row -1, triples[i] is centred on row i: bytes 1, 1, 0, 1
    // give triples 2, 2 for n = 2.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      triples[i] = static_cast<TByte>(bytes[i] + bytes[i + 1] + bytes[i + 2]);
    }
  }

  [[gnu::always_inline]] static void Rule(const TByte* __restrict left,
                                          const TByte* __restrict centre,
                                          const TByte* __restrict right,
                                          const TByte* __restrict self, TCell* __restrict out,
                                          std::ptrdiff_t n, const TCell* upcoming) {
    if (upcoming != nullptr) {
      for (std::ptrdiff_t i = 0; i < n; i += 16) __builtin_prefetch(upcoming + i, 1);
    }
    // Three triples of at most 3 each sum to at most 9, so the cast back from int loses nothing
    // and keeps the rule on bytes. The caller passes self one byte into its column, past the ghost
    // row, so that self[i] and the triples mean the same row.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      out[i] = LivesNext(static_cast<TByte>(left[i] + centre[i] + right[i]), self[i]);
    }
  }
};

}  // namespace

// Needs at least two columns, as StepOnBytes sums column 1 unconditionally. The ghost rows of
// `cells` are rewritten on the way.
CPU_CLONES void StepBytes(TCell* const* cells, TCell* const* next, std::int32_t columns,
                          std::int32_t rows) {
  StepOnBytes<TPlainBytes>(cells, next, columns, rows);
}

}  // namespace life
