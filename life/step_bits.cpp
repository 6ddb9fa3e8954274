// The step on bits with plain loops, for any processor.
#include "life/step_bits.h"

#include "cpu/clones.h"

namespace life {
namespace {

struct TPlainColumn {
  [[gnu::always_inline]] static TBits Pack(const TCell* __restrict column, std::ptrdiff_t rows) {
    TBits bits = 0;
    // The cast to 64 bits comes before the shift, as i can reach 63. Cells 1, 0, 1 give 1 | 4 = 5.
    for (std::ptrdiff_t i = 0; i < rows; ++i) bits |= static_cast<TBits>(column[i] & 1) << i;
    return bits;
  }

  [[gnu::always_inline]] static void Spread(TBits bits, TCell* __restrict column,
                                            std::ptrdiff_t rows) {
    for (std::ptrdiff_t i = 0; i < rows; ++i) column[i] = static_cast<TCell>((bits >> i) & 1);
  }
};

}  // namespace

// Needs 1 to 64 rows, since SumVertically shifts by 64 - rows, and at least two columns, since
// StepOnBits ends with columns w - 2 and w - 1.
CPU_CLONES void StepBits(TCell* const* cells, TCell* const* next, std::int32_t columns,
                         std::int32_t rows) {
  StepOnBits<TPlainColumn>(cells, next, columns, rows);
}

}  // namespace life
