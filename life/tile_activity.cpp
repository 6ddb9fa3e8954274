#include "life/tile_activity.h"

#include <algorithm>
#include <cstddef>

#include "cpu/clones.h"
#include "life/cell_rule.h"
#include "life/dead_bits.h"
#include "life/step_columns.h"

namespace life {
namespace {

// What a run of tiles down a column of tiles learns as it is computed, one entry per tile: its
// outputs all equal what their places held, two generations back (repeats, kept at 1 only then),
// and one differs from its cell one generation back (changed, set to 1 then).
struct TNotes {
  std::uint8_t* repeats;
  std::uint8_t* changed;
};

// `seen`: bit 0 set if an output differs from two generations back, bit 1 from one back.
[[gnu::always_inline]] inline void Note(TNotes notes, std::ptrdiff_t tile, TCell seen) {
  notes.repeats[tile] &= static_cast<std::uint8_t>((seen & 1) == 0);
  notes.changed[tile] |= static_cast<std::uint8_t>((seen & 2) != 0);
}

// StepFour (step_columns.h) over one tile's rows, from `top`: kRows of them, or `count` where
// kRows is 0. A whole tile's rows are a loop of a known count, which the compiler unrolls into a
// few full vectors. The arithmetic is StepFour's written again: a helper returning the four cells
// to both stops GCC vectorising the general step (NextGeneration/planned five times slower).
template <std::ptrdiff_t kRows>
[[gnu::always_inline]] inline void FourBand(const TCell* __restrict p0, const TCell* __restrict p1,
                                            const TCell* __restrict p2, const TCell* __restrict p3,
                                            const TCell* __restrict p4, const TCell* __restrict p5,
                                            TCell* __restrict o0, TCell* __restrict o1,
                                            TCell* __restrict o2, TCell* __restrict o3,
                                            std::ptrdiff_t count, TNotes notes,
                                            std::ptrdiff_t tile) {
  const std::ptrdiff_t rows = kRows != 0 ? kRows : count;
  TCell seen = 0;  // bit 0: an output differs from two generations back; bit 1: from one back
  for (std::ptrdiff_t i = 0; i < rows; ++i) {
    const TCell v0 = Triple(p0, i);
    const TCell v1 = Triple(p1, i);
    const TCell v2 = Triple(p2, i);
    const TCell v3 = Triple(p3, i);
    const TCell v4 = Triple(p4, i);
    const TCell v5 = Triple(p5, i);
    const TCell v12 = v1 + v2;
    const TCell v34 = v3 + v4;
    const TCell n0 = LivesNext(v0 + v12, p1[i]);
    const TCell n1 = LivesNext(v12 + v3, p2[i]);
    const TCell n2 = LivesNext(v2 + v34, p3[i]);
    const TCell n3 = LivesNext(v34 + v5, p4[i]);
    // After Resize or Forget the outputs' places may hold anything, not just 0 or 1: only bit 0
    // of what they differ by may be taken.
    seen |= (((n0 ^ o0[i]) | (n1 ^ o1[i]) | (n2 ^ o2[i]) | (n3 ^ o3[i])) & 1) |
            ((n0 ^ p1[i]) | (n1 ^ p2[i]) | (n2 ^ p3[i]) | (n3 ^ p4[i])) << 1;
    o0[i] = n0;
    o1[i] = n1;
    o2[i] = n2;
    o3[i] = n3;
  }
  Note(notes, tile, seen);
}

// FourBand down `rows` rows, tile by tile.
[[gnu::always_inline]] inline void FourNoting(const TCell* p0, const TCell* p1, const TCell* p2,
                                              const TCell* p3, const TCell* p4, const TCell* p5,
                                              TCell* o0, TCell* o1, TCell* o2, TCell* o3,
                                              std::ptrdiff_t rows, TNotes notes) {
  std::ptrdiff_t top = 0, tile = 0;
  for (; top + kTileRows <= rows; top += kTileRows, ++tile) {
    FourBand<kTileRows>(p0 + top, p1 + top, p2 + top, p3 + top, p4 + top, p5 + top, o0 + top,
                        o1 + top, o2 + top, o3 + top, kTileRows, notes, tile);
  }
  if (top < rows) {
    FourBand<0>(p0 + top, p1 + top, p2 + top, p3 + top, p4 + top, p5 + top, o0 + top, o1 + top,
                o2 + top, o3 + top, rows - top, notes, tile);
  }
}

// StepOne (step_columns.h) over `rows` rows, noting each tile's kTileRows.
[[gnu::always_inline]] inline void OneNoting(const TCell* __restrict l, const TCell* __restrict c,
                                             const TCell* __restrict r, TCell* __restrict out,
                                             std::ptrdiff_t rows, TNotes notes) {
  for (std::ptrdiff_t top = 0, tile = 0; top < rows; top += kTileRows, ++tile) {
    const std::ptrdiff_t end = std::min<std::ptrdiff_t>(rows, top + kTileRows);
    TCell seen = 0;
    for (std::ptrdiff_t i = top; i < end; ++i) {
      const TCell n = LivesNext(Triple(l, i) + Triple(c, i) + Triple(r, i), c[i]);
      seen |= ((n ^ out[i]) & 1) | (n ^ c[i]) << 1;  // bit 0 alone: as FourBand
      out[i] = n;
    }
    Note(notes, tile, seen);
  }
}

static_assert(kTileRows == kWordCells, "a tile's column is a word of bits");

struct TTiles {
  std::ptrdiff_t columns, rows;  // cells
  std::ptrdiff_t across, down;
  const std::uint8_t* quiet;
  std::uint8_t* repeats;
  std::uint8_t* changed;
  std::uint32_t* dead;  // the bits of `next`: `down` words a column
};

// The bits of `rows` cells of a column from a tile's first row on, into its words.
void WriteDeadBits(const TCell* cells, std::ptrdiff_t rows, std::uint32_t* out) {
  const std::ptrdiff_t whole = rows / kWordCells;
  DeadWords(cells, whole, nullptr, out);
  if (whole * kWordCells < rows) {
    out[whole] = DeadBits(cells + whole * kWordCells, static_cast<std::int32_t>(rows % kWordCells));
  }
}

// Computes every tile that is not quiet, a run of them down a column of tiles at a time, four
// columns at a time as the general step does, the leftovers one at a time.
// Returns the number of tiles computed.
CPU_CLONES std::int64_t StepTiles(TCell* const* cells, TCell* const* next, const TTiles& t) {
  std::int64_t computed = 0;
  const std::ptrdiff_t w = t.columns, h = t.rows;
  // Wraps the columns a step reaches, -1 <= c <= w.
  auto at = [cells, w](std::ptrdiff_t c) { return cells[c < 0 ? c + w : (c >= w ? c - w : c)]; };
  for (std::ptrdiff_t tx = 0; tx < t.across; ++tx) {
    const std::ptrdiff_t first = tx * kTileColumns, last = std::min(w, first + kTileColumns);
    const std::uint8_t* quiet = t.quiet + tx * t.down;
    for (std::ptrdiff_t ty = 0; ty < t.down;) {
      if (quiet[ty] != 0) {
        ++ty;
        continue;
      }
      std::ptrdiff_t end = ty + 1;
      while (end < t.down && quiet[end] == 0) ++end;
      // The first and the last row read the ghost rows of the columns around; refreshing one
      // twice does no harm, since nothing writes `cells` during a step.
      if (ty == 0 || end == t.down) {
        for (std::ptrdiff_t c = first - 1; c <= last; ++c) RefreshGhostRows(at(c), h);
      }
      const std::ptrdiff_t top = ty * kTileRows, rows = std::min(h, end * kTileRows) - top;
      const TNotes notes{t.repeats + tx * t.down + ty, t.changed + tx * t.down + ty};
      std::fill(notes.repeats, notes.repeats + (end - ty), std::uint8_t{1});
      std::fill(notes.changed, notes.changed + (end - ty), std::uint8_t{0});
      std::ptrdiff_t c = first;
      for (; c + 4 <= last; c += 4) {
        FourNoting(at(c - 1) + top, cells[c] + top, cells[c + 1] + top, cells[c + 2] + top,
                   cells[c + 3] + top, at(c + 4) + top, next[c] + top, next[c + 1] + top,
                   next[c + 2] + top, next[c + 3] + top, rows, notes);
      }
      for (; c < last; ++c) {
        OneNoting(at(c - 1) + top, cells[c] + top, at(c + 1) + top, next[c] + top, rows, notes);
      }
      // While the run's outputs are in the nearest cache.
      for (c = first; c < last; ++c) WriteDeadBits(next[c] + top, rows, t.dead + c * t.down + ty);
      computed += end - ty;
      ty = end;
    }
  }
  return computed;
}

}  // namespace

void TTileActivity::Resize(std::int32_t columns, std::int32_t rows) {
  columns_ = columns;
  rows_ = rows;
  across_ = (columns + kTileColumns - 1) / kTileColumns;
  down_ = (rows + kTileRows - 1) / kTileRows;
  const std::size_t tiles = static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_);
  repeats_.assign(tiles, 0);
  changed_.assign(tiles, 1);
  quiet_.assign(tiles, 0);
  vertical_.assign(tiles, 0);
  columnChanged_.assign(static_cast<std::size_t>(across_), 1);
  for (auto& plane : dead_)
    plane.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(down_), 0);
  deadWhole_ = {false, false};
  current_ = 0;
  nextIsTwoBack_ = false;
}

void TTileActivity::Forget() {
  std::fill(repeats_.begin(), repeats_.end(), std::uint8_t{0});
  std::fill(changed_.begin(), changed_.end(), std::uint8_t{1});
  std::fill(quiet_.begin(), quiet_.end(), std::uint8_t{0});
  std::fill(columnChanged_.begin(), columnChanged_.end(), std::uint8_t{1});
  deadWhole_ = {false, false};
  nextIsTwoBack_ = false;
}

// A tile is quiet when it and its eight neighbours (wrapping around the board) repeat: down each
// column of tiles first, then across three columns of that.
void TTileActivity::MarkQuiet() {
  const std::size_t across = static_cast<std::size_t>(across_),
                    down = static_cast<std::size_t>(down_);
  for (std::size_t tx = 0; tx < across; ++tx) {
    const std::uint8_t* repeats = repeats_.data() + tx * down;
    std::uint8_t* vertical = vertical_.data() + tx * down;
    for (std::size_t ty = 0; ty < down; ++ty) {
      const std::size_t up = ty == 0 ? down - 1 : ty - 1, below = ty + 1 == down ? 0 : ty + 1;
      vertical[ty] = repeats[up] & repeats[ty] & repeats[below];
    }
  }
  for (std::size_t tx = 0; tx < across; ++tx) {
    const std::uint8_t* left = vertical_.data() + (tx == 0 ? across - 1 : tx - 1) * down;
    const std::uint8_t* own = vertical_.data() + tx * down;
    const std::uint8_t* right = vertical_.data() + (tx + 1 == across ? 0 : tx + 1) * down;
    std::uint8_t* quiet = quiet_.data() + tx * down;
    for (std::size_t ty = 0; ty < down; ++ty) quiet[ty] = left[ty] & own[ty] & right[ty];
  }
}

void TTileActivity::Step(TCell* const* cells, TCell* const* next) {
  const std::size_t target = 1 - current_;  // the plane of `next`
  current_ = target;
  computed_ = StepTiles(cells, next,
                        {columns_, rows_, across_, down_, quiet_.data(), repeats_.data(),
                         changed_.data(), dead_[target].data()});
  // The tiles left alone keep their bits of two generations back, which are theirs again. The
  // first two steps after Resize or Forget leave none alone (nothing repeats yet), so both planes
  // are soon whole.
  deadWhole_[target] = deadWhole_[target] || computed_ == static_cast<std::int64_t>(quiet_.size());
  // What `next` held was not two generations back: no comparison with it means anything.
  if (!nextIsTwoBack_) std::fill(repeats_.begin(), repeats_.end(), std::uint8_t{0});
  nextIsTwoBack_ = true;
  const std::size_t down = static_cast<std::size_t>(down_);
  for (std::size_t tx = 0; tx < static_cast<std::size_t>(across_); ++tx) {
    const std::uint8_t* changed = changed_.data() + tx * down;
    columnChanged_[tx] =
        static_cast<std::uint8_t>(std::any_of(changed, changed + down, [](auto c) { return c; }));
  }
  MarkQuiet();  // for the next step
}

}  // namespace life
