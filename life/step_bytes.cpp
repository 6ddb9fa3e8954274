// The step on bytes with plain loops, which the compiler vectorises for any processor.
#include "life/step_bytes.h"

#include "cpu/clones.h"
#include "life/cell_rule.h"

namespace life {
namespace {

struct PlainBytes {
  [[gnu::always_inline]] static void Narrow(const Cell* __restrict from, Byte* __restrict to,
                                            std::ptrdiff_t count, const Cell* upcoming) {
    if (upcoming != nullptr) {
      for (std::ptrdiff_t i = 0; i < count; i += 16) __builtin_prefetch(upcoming + i);
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) to[i] = static_cast<Byte>(from[i]);
  }

  [[gnu::always_inline]] static void Triples(const Byte* __restrict bytes, Byte* __restrict triples,
                                             std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      triples[i] = static_cast<Byte>(bytes[i] + bytes[i + 1] + bytes[i + 2]);
    }
  }

  [[gnu::always_inline]] static void Rule(const Byte* __restrict left,
                                          const Byte* __restrict centre,
                                          const Byte* __restrict right, const Byte* __restrict self,
                                          Cell* __restrict out, std::ptrdiff_t n,
                                          const Cell* upcoming) {
    if (upcoming != nullptr) {
      for (std::ptrdiff_t i = 0; i < n; i += 16) __builtin_prefetch(upcoming + i, 1);
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      out[i] = LivesNext(static_cast<Byte>(left[i] + centre[i] + right[i]), self[i]);
    }
  }
};

}  // namespace

CPU_CLONES void StepBytes(Cell* const* cells, Cell* const* next, std::int32_t columns,
                          std::int32_t rows) {
  StepOnBytes<PlainBytes>(cells, next, columns, rows);
}

}  // namespace life
