// The general step's pieces, shared with the step that writes around the caches.
#pragma once

#include <cstddef>

#include "life/board_layout.h"
#include "life/cell_rule.h"
#include "life/step.h"

namespace life {

[[gnu::always_inline]] inline TCell Triple(const TCell* column, std::ptrdiff_t i) {
  return column[i - 1] + column[i] + column[i + 1];
}

// One column: out from the columns left, centre and right of it.
[[gnu::always_inline]] inline void StepOne(const TCell* __restrict l, const TCell* __restrict c,
                                           const TCell* __restrict r, TCell* __restrict out,
                                           std::ptrdiff_t rows) {
  for (std::ptrdiff_t i = 0; i < rows; ++i) {
    out[i] = LivesNext(Triple(l, i) + Triple(c, i) + Triple(r, i), c[i]);
  }
}

// Four adjacent columns at once, from the six columns p0..p5 they and their neighbours span.
// Each vertical triple is summed once and used by up to three outputs, so a cell costs 4.5 loads
// instead of 9.
[[gnu::always_inline]] inline void StepFour(const TCell* __restrict p0, const TCell* __restrict p1,
                                            const TCell* __restrict p2, const TCell* __restrict p3,
                                            const TCell* __restrict p4, const TCell* __restrict p5,
                                            TCell* __restrict o0, TCell* __restrict o1,
                                            TCell* __restrict o2, TCell* __restrict o3,
                                            std::ptrdiff_t rows) {
  for (std::ptrdiff_t i = 0; i < rows; ++i) {
    const TCell v0 = Triple(p0, i);
    const TCell v1 = Triple(p1, i);
    const TCell v2 = Triple(p2, i);
    const TCell v3 = Triple(p3, i);
    const TCell v4 = Triple(p4, i);
    const TCell v5 = Triple(p5, i);
    const TCell v12 = v1 + v2;
    const TCell v34 = v3 + v4;
    o0[i] = LivesNext(v0 + v12, p1[i]);
    o1[i] = LivesNext(v12 + v3, p2[i]);
    o2[i] = LivesNext(v2 + v34, p3[i]);
    o3[i] = LivesNext(v34 + v5, p4[i]);
  }
}

// Walks the board four columns at a time with `four` (StepFour's signature), the leftovers one
// at a time. A column's ghost rows must be fresh before it is first read. Column w-1 is read
// first (left of column 0) and column 0 last (right of column w-1); the others are refreshed just
// ahead of the step, while they are about to be read anyway.
template <class Four>
[[gnu::always_inline]] inline void ForEachFourColumns(TCell* const* cells, TCell* const* next,
                                                      std::int32_t columns, std::int32_t rows,
                                                      Four four) {
  const std::ptrdiff_t w = columns;
  const std::ptrdiff_t h = rows;
  // Wraps the columns a step reaches, -1 <= c <= w.
  auto at = [cells, w](std::ptrdiff_t c) { return cells[c < 0 ? c + w : (c >= w ? c - w : c)]; };
  RefreshGhostRows(cells[0], h);
  RefreshGhostRows(cells[w - 1], h);
  std::ptrdiff_t stale = 1;  // first column not yet refreshed
  auto refreshThrough = [&](std::ptrdiff_t last) {
    for (; stale <= last && stale < w - 1; ++stale) RefreshGhostRows(cells[stale], h);
  };
  std::ptrdiff_t c = 0;
  for (; c + 4 <= w; c += 4) {
    refreshThrough(c + 4);
    four(at(c - 1), cells[c], cells[c + 1], cells[c + 2], cells[c + 3], at(c + 4), next[c],
         next[c + 1], next[c + 2], next[c + 3], h);
  }
  for (; c < w; ++c) {
    refreshThrough(c + 1);
    StepOne(at(c - 1), cells[c], at(c + 1), next[c], h);
  }
}

}  // namespace life
