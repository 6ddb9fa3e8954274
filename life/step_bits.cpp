// The step on bits with plain loops, for any processor.
#include "life/step_bits.h"

#include "cpu/clones.h"

namespace life {
namespace {

struct PlainColumn {
  [[gnu::always_inline]] static Bits Pack(const Cell* __restrict column, std::ptrdiff_t rows) {
    Bits bits = 0;
    for (std::ptrdiff_t i = 0; i < rows; ++i) bits |= static_cast<Bits>(column[i] & 1) << i;
    return bits;
  }

  [[gnu::always_inline]] static void Spread(Bits bits, Cell* __restrict column,
                                            std::ptrdiff_t rows) {
    for (std::ptrdiff_t i = 0; i < rows; ++i) column[i] = static_cast<Cell>((bits >> i) & 1);
  }
};

}  // namespace

CPU_CLONES void StepBits(Cell* const* cells, Cell* const* next, std::int32_t columns,
                         std::int32_t rows) {
  StepOnBits<PlainColumn>(cells, next, columns, rows);
}

}  // namespace life
