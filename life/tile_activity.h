// A board's step that leaves alone what cannot change. The board is cut into tiles; a tile whose
// cells and whose neighbours' cells are the same as two generations back will be the same as two
// generations back again. The step writes into the board that holds the generation before the
// current one, so such a tile already holds its next state there and is skipped. Still lifes and
// the oscillators of period two (blinkers, toads, beacons), most of what a random board settles
// into, cost nothing once settled; a tile near a glider or a growing pattern is computed.
//
// The step also notes which tiles changed since the generation before, for a painter that redraws
// only those. That record is kept for a skipped tile too: whatever it did one step ago, it does
// again now. And it writes the cells it computes as bits too (dead_bits.h), while they are at
// hand: a painter that reads those need not read the cells again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "life/board_layout.h"

namespace life {

// Eight columns: two of the general step's groups of four. Thirty-two rows: a word of the
// picture's bits at one pixel a cell.
inline constexpr std::int32_t kTileColumns = 8;
inline constexpr std::int32_t kTileRows = 32;

class TTileActivity {
 public:
  // Makes room for a board of this size (both at least 1) and forgets everything: every tile
  // counts as changed, and none as repeating. The only call that allocates.
  void Resize(std::int32_t columns, std::int32_t rows);

  // Forgets everything, as when the board has been written by other means.
  void Forget();

  // One generation of `cells` into `next`, laid out as board_layout.h says, of the size last
  // given to Resize. `next` must hold what `cells` held before the last step, unless nothing is
  // known (after Resize or Forget), when it may hold anything.
  void Step(TCell* const* cells, TCell* const* next);

  // Whether any cell of tile (tileColumn, tileRow) may differ from the generation before the
  // last step: the tile of columns kTileColumns * tileColumn onwards and rows kTileRows * tileRow
  // onwards. True when nothing is known.
  bool Changed(std::int32_t tileColumn, std::int32_t tileRow) const {
    return changed_[Index(tileColumn, tileRow)] != 0;
  }
  // Changed for each tile down that column of tiles, one entry a tile, not 0 where it changed.
  const std::uint8_t* ChangedDown(std::int32_t tileColumn) const {
    return changed_.data() + Index(tileColumn, 0);
  }
  // Whether any tile of that column of tiles Changed.
  bool ColumnChanged(std::int32_t tileColumn) const {
    return columnChanged_[static_cast<std::size_t>(tileColumn)] != 0;
  }

  // Column `column`'s cells as DeadBits words (dead_bits.h): bit j of word i for row 32 i + j,
  // the bits below the last row 0. Null unless the last step was a step of tiles that left them
  // whole.
  const std::uint32_t* DeadBits(std::int32_t column) const {
    return deadWhole_[current_] ? dead_[current_].data() + static_cast<std::size_t>(column) *
                                                               static_cast<std::size_t>(down_)
                                : nullptr;
  }

  // The tiles the last step computed; the others it left alone.
  std::int64_t ComputedTiles() const { return computed_; }

  std::int32_t Across() const { return across_; }
  std::int32_t Down() const { return down_; }

 private:
  std::size_t Index(std::int32_t tileColumn, std::int32_t tileRow) const {
    return static_cast<std::size_t>(tileColumn) * static_cast<std::size_t>(down_) +
           static_cast<std::size_t>(tileRow);
  }
  void MarkQuiet();

  std::int32_t columns_ = 0, rows_ = 0;
  std::int32_t across_ = 0, down_ = 0;  // tiles
  // What `next` holds is the generation before the current one: false after Resize and Forget,
  // whose `next` holds anything, until the next Step has written it whole.
  bool nextIsTwoBack_ = false;
  std::int64_t computed_ = 0;
  // Per tile, column by column of tiles: its cells equal those of two generations back (repeats_),
  // they may differ from one generation back (changed_), and it can be left alone in the next step
  // (quiet_, from the repeats of its own and its eight neighbours; none after Resize and Forget).
  std::vector<std::uint8_t> repeats_, changed_, quiet_;
  std::vector<std::uint8_t> vertical_;       // MarkQuiet's: the repeats of each tile and the two
                                             // above and below it
  std::vector<std::uint8_t> columnChanged_;  // per column of tiles
  // The cells as bits, a plane for each of the two boards, as they swap at each step; current_ is
  // that of the cells, the other that of `next`. Down_ words a column. Whole: every word is that
  // of its cells.
  std::array<std::vector<std::uint32_t>, 2> dead_;
  std::array<bool, 2> deadWhole_ = {false, false};
  std::size_t current_ = 0;
};

}  // namespace life
