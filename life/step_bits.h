// The step on bits, for columns of up to 64 rows, whatever packs and spreads them: each column is
// packed into one 64-bit word (bit i is row i), the rule is worked out on whole words with logic,
// and the result is spread back into cells. A word holds 64 cells where a vector holds 4 to 16, so
// the rule costs little; most of the time goes to packing and spreading. The wrapped rows are a
// rotation within the column's `rows` bits, so ghost rows are neither read nor written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "life/cell_rule.h"
#include "life/step.h"

namespace life {

using TBits = std::uint64_t;

[[gnu::always_inline]] inline TVerticalSum SumVertically(TBits column, std::ptrdiff_t rows) {
  const TBits mask = ~TBits{0} >> (64 - rows);
  const TBits above = ((column << 1) | (column >> (rows - 1))) & mask;  // bit i: row i-1
  const TBits below = ((column >> 1) | (column << (rows - 1))) & mask;  // bit i: row i+1
  const TBits half = above ^ column;
  return {half ^ below, (above & column) | (half & below)};
}

// Column::Pack(const Cell* column, rows) gives the column's bits; Column::Spread(Bits, Cell*
// column, rows) writes them back as cells. With two columns, the columns left and right of a
// column are the same one, as the wrapped rule has it.
template <class Column>
[[gnu::always_inline]] inline void StepOnBits(TCell* const* cells, TCell* const* next,
                                              std::int32_t columns, std::int32_t rows) {
  const std::ptrdiff_t w = columns;
  const std::ptrdiff_t h = rows;
  const TBits first = Column::Pack(cells[0], h);
  const TBits last = Column::Pack(cells[w - 1], h);
  TVerticalSum left = SumVertically(last, h);
  TVerticalSum centre = SumVertically(first, h);
  TBits self = first;
  // Column c from the columns beside it; the right one packed here unless it is the last or the
  // first column, packed already.
  auto step = [&](std::ptrdiff_t c, TBits rightBits) {
    const TVerticalSum right = SumVertically(rightBits, h);
    Column::Spread(LivesNextOnBits(left, centre, right, self), next[c], h);
    left = centre;
    centre = right;
    self = rightBits;
  };
  for (std::ptrdiff_t c = 0; c + 2 < w; ++c) step(c, Column::Pack(cells[c + 1], h));
  step(w - 2, last);
  step(w - 1, first);
}

}  // namespace life
