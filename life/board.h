// The Life board: a toroidal rectangle of cells playing B3/S23.
//
// Cells are stored column by column: Cells()[col][row], column 0 at the left, row 0 at the top.
// A cell holds 0 (dead) or 1 (alive). Neighbours wrap: column -1 is the last column and row -1
// the last row. Before the first fill the board has no cells and both dimensions are 0.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "life/memory_policy.h"
#include "life/tile_activity.h"

namespace life {

// Raised by FillRandom and LoadCells when the two boards cannot fit in memory. It carries the
// size asked for; telling the user is the windows' business.
class TBoardTooLarge : public std::runtime_error {
 public:
  TBoardTooLarge(std::int32_t columns, std::int32_t rows);
  std::int32_t Columns() const { return columns_; }
  std::int32_t Rows() const { return rows_; }

 private:
  std::int32_t columns_, rows_;
};

struct TStepKernel;

class TBoard {
 public:
  // A board that asks no one: a new size is refused only when a pointer cannot reach it or its
  // allocation fails.
  TBoard();
  // A board that asks `memory`, which must outlive it, before it takes a new size.
  explicit TBoard(const TMemoryPolicy& memory);
  ~TBoard();
  TBoard(const TBoard&) = delete;
  TBoard& operator=(const TBoard&) = delete;

  // Sets the dimensions (both at least 1) and gives every cell one output of MT19937 seeded with
  // `seed`, column by column, taking the output's most significant bit. A board of the size it
  // already has is filled in place and cannot fail. A new size throws BoardTooLarge before
  // allocating anything if the board's memory policy refuses the two boards or a pointer of this
  // system cannot reach them, or when the allocation fails; on any failure the previous board is
  // left exactly as it was. Throws std::invalid_argument for a dimension < 1.
  void FillRandom(std::int32_t columns, std::int32_t rows, std::uint32_t seed);

  // Replaces Cells by the next generation, computed synchronously. Does nothing on an empty
  // board. Never allocates.
  void NextGeneration();

  std::int32_t BoardWidth() const { return width_; }
  std::int32_t BoardHeight() const { return height_; }
  // Cells()[col][row], read-only. Valid until the next NextGeneration, FillRandom or LoadCells.
  std::span<const std::int32_t* const> Cells() const;
  bool IsEmpty() const { return width_ == 0; }

  // Which tiles of Cells the last step may have changed (tile_activity.h): every one after a fill
  // or a load. For a painter that redraws only what changed.
  const TTileActivity& Changes() const { return activity_; }
  // A number that names the cells as they are now, never given to other cells of any board (0
  // before the first fill), and the one they had before the last step (0 when they come from a
  // fill or a load): the picture of Stamp() is that of StampBeforeStep() where Changes() says no.
  std::uint64_t Stamp() const { return stamp_; }
  std::uint64_t StampBeforeStep() const { return stampBeforeStep_; }

  // Bytes the two boards of this size take (board_layout.h), saturated at the largest 64-bit
  // number.
  static std::uint64_t BytesNeeded(std::int32_t columns, std::int32_t rows);

  // Replaces the board by the given columns (all of one length, cells 0 or 1): how tests and
  // benchmarks set up a known board. Same memory check and guarantee as FillRandom; throws
  // std::invalid_argument (changing nothing) for no columns, no rows, ragged columns or a cell
  // other than 0 and 1.
  void LoadCells(const std::vector<std::vector<std::int32_t>>& columns);

 private:
  // Chooses the step, for tests (board_seam.h).
  friend class BoardSeam;

  struct TAlignedFree {
    void operator()(std::int32_t* block) const noexcept;
  };
  // One generation: a block holding every column as board_layout.h lays them out, and a pointer
  // to row 0 of each column inside it.
  struct TGrid {
    std::unique_ptr<std::int32_t[], TAlignedFree> block;
    std::vector<std::int32_t*> columns;
  };

  static TGrid MakeGrid(std::int32_t columns, std::int32_t rows);
  // New cells, which were `before` one step ago (0: from a fill or a load).
  void Restamp(std::uint64_t before);
  template <class FillColumns>
  void Replace(std::int32_t columns, std::int32_t rows, FillColumns fill);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TGrid cells_;
  TGrid next_;
  const TStepKernel* kernel_;  // the plan's step unless a test chose another
  // How NextGeneration steps: the plan's way, or a way a test chose (board_seam.h).
  enum class TStepping { kPlan, kKernel, kTiles };
  TStepping stepping_ = TStepping::kPlan;
  bool skipsTiles_ = false;  // steps through activity_ (tile_activity.h)
  TTileActivity activity_;
  std::uint64_t stamp_ = 0, stampBeforeStep_ = 0;
  const TMemoryPolicy* memory_;  // none: only the allocation can refuse
};

}  // namespace life
