// The step on bytes in SSE2, which every x86-64 has, for processors with no wider vectors. There
// the compiler's vectorisation of the plain loops falls short: not knowing that cells are 0 or 1,
// it narrows with a shuffle per byte, and it leaves the last few rows of every column to a scalar
// loop, which on a short column costs more than the rest. Here the saturating packs narrow the
// cells exactly, and the last vector of a column overlaps the one before (`make bench`: bytesSse2
// against bytes and columns on 874x607 at 128 bits).
#include <emmintrin.h>

#include "life/cell_rule.h"
#include "life/step_bytes.h"

namespace life {
namespace {

constexpr std::ptrdiff_t kVectorBytes = 16;
using TByteVector = TByte __attribute__((vector_size(kVectorBytes)));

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

struct TSse2Bytes {
  [[gnu::always_inline]] static void Narrow(const TCell* __restrict from, TByte* __restrict to,
                                            std::ptrdiff_t count, const TCell* upcoming) {
    ForEachVector(count, [=](std::ptrdiff_t i) {
      if (upcoming != nullptr) __builtin_prefetch(upcoming + i);
      const __m128i low = _mm_packs_epi32(Load(from + i), Load(from + i + 4));
      const __m128i high = _mm_packs_epi32(Load(from + i + 8), Load(from + i + 12));
      Store(to + i, _mm_packus_epi16(low, high));
    });
  }

  [[gnu::always_inline]] static void Triples(const TByte* __restrict bytes,
                                             TByte* __restrict triples, std::ptrdiff_t n) {
    ForEachVector(n, [=](std::ptrdiff_t i) {
      Store(triples + i,
            _mm_add_epi8(_mm_add_epi8(Load(bytes + i), Load(bytes + i + 1)), Load(bytes + i + 2)));
    });
  }

  [[gnu::always_inline]] static void Rule(const TByte* __restrict left,
                                          const TByte* __restrict centre,
                                          const TByte* __restrict right,
                                          const TByte* __restrict self, TCell* __restrict out,
                                          std::ptrdiff_t n, const TCell* upcoming) {
    const __m128i zero = _mm_setzero_si128();
    ForEachVector(n, [=](std::ptrdiff_t i) {
      if (upcoming != nullptr) __builtin_prefetch(upcoming + i, 1);
      const __m128i around =
          _mm_add_epi8(_mm_add_epi8(Load(left + i), Load(centre + i)), Load(right + i));
      const auto lives = reinterpret_cast<__m128i>(LivesNext(
          reinterpret_cast<TByteVector>(around), reinterpret_cast<TByteVector>(Load(self + i))));
      const __m128i low = _mm_unpacklo_epi8(lives, zero);
      const __m128i high = _mm_unpackhi_epi8(lives, zero);
      Store(out + i, _mm_unpacklo_epi16(low, zero));
      Store(out + i + 4, _mm_unpackhi_epi16(low, zero));
      Store(out + i + 8, _mm_unpacklo_epi16(high, zero));
      Store(out + i + 12, _mm_unpackhi_epi16(high, zero));
    });
  }
};

}  // namespace

void StepBytesSse2(TCell* const* cells, TCell* const* next, std::int32_t columns,
                   std::int32_t rows) {
  StepOnBytes<TSse2Bytes>(cells, next, columns, rows);
}

}  // namespace life
