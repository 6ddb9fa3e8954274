#include "life/board.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <utility>

#include "life/board_layout.h"
#include "life/kernels.h"
#include "life/step.h"

namespace life {
namespace {

void RefreshAllGhostRows(const std::vector<TCell*>& grid, std::int32_t rows) {
  for (TCell* column : grid) RefreshGhostRows(column, rows);
}

// On a 32-bit system two boards that fit in memory (more than 4 GiB of it) can still take more
// bytes than a pointer reaches: no size of them may be computed in size_t.
bool Addressable(std::uint64_t bytes) {
  return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// A large board is walked whole at every step: in 4 KiB pages that is a TLB miss every few
// columns, and its first fill takes a page fault per 4 KiB. Asked for huge pages (where the
// system leaves them to the program's choice), both become rare. Only advice: where it is
// refused, the board works the same.
void AdviseHugePages(void* block, std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (bytes < 2 * kHugePage) return;  // nothing to gain below one whole aligned huge page
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// A number no cells have had before; 0 stands for none.
std::uint64_t NewStamp() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

TBoardTooLarge::TBoardTooLarge(std::int32_t columns, std::int32_t rows)
    : std::runtime_error("a board of " + std::to_string(columns) + " x " + std::to_string(rows) +
                         " cells does not fit in memory"),
      columns_(columns),
      rows_(rows) {}

void TBoard::TAlignedFree::operator()(std::int32_t* block) const noexcept {
  ::operator delete[](block, std::align_val_t{kLineBytes});
}

TBoard::TBoard() : kernel_(&AvailableKernels().front()), memory_(nullptr) {}

TBoard::TBoard(const TMemoryPolicy& memory)
    : kernel_(&AvailableKernels().front()), memory_(&memory) {}

std::uint64_t TBoard::BytesNeeded(std::int32_t columns, std::int32_t rows) {
  return TwoBoardsBytes(columns, rows);
}

TBoard::~TBoard() = default;

std::span<const std::int32_t* const> TBoard::Cells() const {
  return {cells_.columns.data(), cells_.columns.size()};
}

// The cells are left as they come: a fill writes every cell and ghost row of the board it fills,
// and a step writes every cell of the board it computes and, before reading them, the ghost rows
// of the board it reads (a one-row board's step keeps them fresh as it goes). Nothing ever reads
// the padding. Writing zeros first would only cost time: on a fresh block, a page fault per page.
TBoard::TGrid TBoard::MakeGrid(std::int32_t columns, std::int32_t rows) {
  // The caller has checked that both boards fit in memory and in a ptrdiff_t, so every size below
  // does too.
  const TColumnLayout layout = LayoutFor(rows);
  const auto stride = static_cast<std::size_t>(layout.stride);
  const std::size_t count = static_cast<std::size_t>(columns) * stride;
  TGrid grid;
  void* raw = ::operator new[](count * sizeof(TCell), std::align_val_t{kLineBytes});
  grid.block.reset(static_cast<TCell*>(raw));
  AdviseHugePages(raw, count * sizeof(TCell));
  grid.columns.resize(static_cast<std::size_t>(columns));
  TCell* column = grid.block.get() + layout.rowZero;
  for (auto& start : grid.columns) {
    start = column;
    column += stride;
  }
  return grid;
}

// A board of the size it already has is filled in place: nothing to allocate, nothing that can
// fail. Otherwise the new boards are built off to the side and only then swapped in, so that a
// failure (too large, out of memory) leaves the current board untouched.
template <class FillColumns>
void TBoard::Replace(std::int32_t columns, std::int32_t rows, FillColumns fill) {
  if (columns == width_ && rows == height_) {
    fill(cells_.columns);
    RefreshAllGhostRows(cells_.columns, rows);
    activity_.Forget();
    Restamp(0);
    return;
  }
  const std::uint64_t bytes = TwoBoardsBytes(columns, rows);
  if (!Addressable(bytes) || (memory_ != nullptr && !memory_->MayTake(bytes))) {
    throw TBoardTooLarge(columns, rows);
  }
  TGrid cells;
  TGrid next;
  TTileActivity activity;
  try {
    cells = MakeGrid(columns, rows);
    next = MakeGrid(columns, rows);
    activity.Resize(columns, rows);
  } catch (const std::bad_alloc&) {
    throw TBoardTooLarge(columns, rows);
  }
  fill(cells.columns);
  RefreshAllGhostRows(cells.columns, rows);
  std::swap(cells_, cells);
  std::swap(next_, next);
  std::swap(activity_, activity);
  width_ = columns;
  height_ = rows;
  // Where the plan would take the general step, the same step skips what cannot change; the
  // other steps are ahead only while most of the board changes, or serve boards too narrow or
  // too short for tiles to pay.
  skipsTiles_ = stepping_ == TStepping::kTiles ||
                (stepping_ == TStepping::kPlan && &PlannedStep(columns, rows) == &kColumns);
  Restamp(0);
}

void TBoard::Restamp(std::uint64_t before) {
  stampBeforeStep_ = before;
  stamp_ = NewStamp();
}

void TBoard::FillRandom(std::int32_t columns, std::int32_t rows, std::uint32_t seed) {
  if (columns < 1 || rows < 1) {
    throw std::invalid_argument("Board::FillRandom: the board needs at least one column and row");
  }
  Replace(columns, rows, [rows, seed](const std::vector<TCell*>& grid) {
    std::mt19937 generator(seed);
    for (TCell* column : grid) {
      for (std::int32_t row = 0; row < rows; ++row) {
        column[row] = static_cast<TCell>(generator() >> 31);
      }
    }
  });
}

void TBoard::LoadCells(const std::vector<std::vector<std::int32_t>>& columns) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (columns.empty() || columns.size() > kMax) {
    throw std::invalid_argument("Board::LoadCells: need between 1 and INT32_MAX columns");
  }
  const std::size_t rows = columns.front().size();
  if (rows == 0 || rows > kMax) {
    throw std::invalid_argument("Board::LoadCells: need between 1 and INT32_MAX rows");
  }
  for (const auto& column : columns) {
    if (column.size() != rows) {
      throw std::invalid_argument("Board::LoadCells: columns of different lengths");
    }
    for (const TCell cell : column) {
      if (cell != 0 && cell != 1) {
        throw std::invalid_argument("Board::LoadCells: a cell is neither 0 nor 1");
      }
    }
  }
  Replace(static_cast<std::int32_t>(columns.size()), static_cast<std::int32_t>(rows),
          [&columns, rows](const std::vector<TCell*>& grid) {
            for (std::size_t col = 0; col < grid.size(); ++col) {
              std::memcpy(grid[col], columns[col].data(), rows * sizeof(TCell));
            }
          });
}

void TBoard::NextGeneration() {
  if (IsEmpty()) return;
  if (skipsTiles_) {
    activity_.Step(cells_.columns.data(), next_.columns.data());
  } else {
    kernel_->step(cells_.columns.data(), next_.columns.data(), width_, height_);
    activity_.Forget();
  }
  std::swap(cells_, next_);
  Restamp(stamp_);
}

}  // namespace life
