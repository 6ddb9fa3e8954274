// Each column of a board carries a copy of its last row above row 0 (ghost row -1) and of its
// first row below the last (ghost row `rows`), so that a step reads the wrapped rows without
// wrapping an index. A fill and every step refresh them before the cells are read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace life {

[[gnu::always_inline]] inline void RefreshGhostRows(std::int32_t* column, std::ptrdiff_t rows) {
  column[-1] = column[rows - 1];
  column[rows] = column[0];
}

}  // namespace life
