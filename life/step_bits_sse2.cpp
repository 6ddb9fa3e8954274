// The step on bits with SSE2, which every x86-64 has, for processors with no wider vectors: the
// column is packed and spread sixteen cells at a time, where the plain loops take one (`make
// bench`: bitsSse2 against bits and columns on 60x60 at 128 bits).
#include <emmintrin.h>

#include <utility>

#include "life/step_bits.h"

namespace life {
namespace {

[[gnu::always_inline]] inline __m128i Load(const TCell* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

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

// The inverse of Pack, sixteen cells at a time. Every lane of four cells gets the sixteen bits in
// its low half; the low half is multiplied so that the lane's own bit lands in its top bit (the
// high half by 0), and a shift brings that bit down.
[[gnu::always_inline]] inline __m128i RaiseToTop(int firstBit) {
  auto factor = [firstBit](int lane) { return static_cast<short>(1u << (15 - firstBit - lane)); };
  return _mm_setr_epi16(factor(0), 0, factor(1), 0, factor(2), 0, factor(3), 0);
}

// Columns of 16 * (kGroups - 1) + 1 to 16 * kGroups rows.
template <int kGroups>
struct TSse2Column {
  [[gnu::always_inline]] static TBits Pack(const TCell* column, std::ptrdiff_t rows) {
    TBits bits = 0;
    ForEachGroup<kGroups>(rows, [&](std::ptrdiff_t i) {
      const __m128i low = _mm_packs_epi32(Load(column + i), Load(column + i + 4));
      const __m128i high = _mm_packs_epi32(Load(column + i + 8), Load(column + i + 12));
      const __m128i bytes = _mm_packs_epi16(low, high);  // 0 or 1 each
      const auto sixteen = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)));
      bits |= static_cast<TBits>(sixteen) << i;
    });
    return bits;
  }

  [[gnu::always_inline]] static void Spread(TBits bits, TCell* column, std::ptrdiff_t rows) {
    const __m128i raise[4] = {RaiseToTop(0), RaiseToTop(4), RaiseToTop(8), RaiseToTop(12)};
    ForEachGroup<kGroups>(rows, [&](std::ptrdiff_t i) {
      const __m128i sixteen = _mm_set1_epi32(static_cast<int>((bits >> i) & 0xffff));
      for (int q = 0; q < 4; ++q) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column + i + 4 * q),
                         _mm_srli_epi16(_mm_mullo_epi16(sixteen, raise[q]), 15));
      }
    });
  }
};

}  // namespace

void StepBitsSse2(TCell* const* cells, TCell* const* next, std::int32_t columns,
                  std::int32_t rows) {
  switch ((rows + 15) / 16) {
    case 1:
      return StepOnBits<TSse2Column<1>>(cells, next, columns, rows);
    case 2:
      return StepOnBits<TSse2Column<2>>(cells, next, columns, rows);
    case 3:
      return StepOnBits<TSse2Column<3>>(cells, next, columns, rows);
    default:
      return StepOnBits<TSse2Column<4>>(cells, next, columns, rows);
  }
}

}  // namespace life
