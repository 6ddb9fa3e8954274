// Board set-up: the random fill, loading cells and where the cells lie.
#include "life/board.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "life/board_layout.h"
#include "life/test_support.h"

namespace life {
namespace {

using testing::FromRows;
using testing::Snapshot;
using testing::TColumns;

// MT19937 written out from its published definition, independent of <random>, to check the fill
// against.
class TReferenceMt19937 {
 public:
  explicit TReferenceMt19937(std::uint32_t seed) {
    state_[0] = seed;
    for (std::uint32_t i = 1; i < kN; ++i) {
      state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
    }
    index_ = kN;
  }

  std::uint32_t operator()() {
    if (index_ == kN) Twist();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  static constexpr std::uint32_t kN = 624;
  static constexpr std::uint32_t kM = 397;

  void Twist() {
    for (std::uint32_t i = 0; i < kN; ++i) {
      const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % kN] & 0x7fffffffu);
      state_[i] = state_[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }
    index_ = 0;
  }

  std::array<std::uint32_t, kN> state_{};
  std::uint32_t index_;
};

TEST(Mt19937, TenThousandthOutputOfTheDefaultSeedIsTheKnownValue) {
  // 4123659995 is the value the generator's definition gives for this position; both the
  // reference above and the library generator the board uses must produce it.
  TReferenceMt19937 reference(5489u);
  std::mt19937 library;
  for (int i = 1; i < 10000; ++i) {
    reference();
    library();
  }
  EXPECT_EQ(reference(), 4123659995u);
  EXPECT_EQ(library(), 4123659995u);
}

TEST(Board, StartsEmpty) {
  TBoard board;
  EXPECT_TRUE(board.IsEmpty());
  EXPECT_EQ(board.BoardWidth(), 0);
  EXPECT_EQ(board.BoardHeight(), 0);
  EXPECT_TRUE(board.Cells().empty());
}

TEST(FillRandom, TakesTheTopBitOfOneOutputPerCellColumnByColumn) {
  struct TCase {
    std::int32_t columns;
    std::int32_t rows;
    std::uint32_t seed;
  };
  const TCase cases[] = {
      {1, 1, 0u}, {1, 700, 5489u}, {700, 1, 42u}, {13, 29, 0xffffffffu}, {64, 64, 123456789u}};
  TBoard board;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " seed " +
                 std::to_string(c.seed));
    board.FillRandom(c.columns, c.rows, c.seed);
    ASSERT_EQ(board.BoardWidth(), c.columns);
    ASSERT_EQ(board.BoardHeight(), c.rows);
    ASSERT_EQ(board.Cells().size(), static_cast<std::size_t>(c.columns));
    TReferenceMt19937 reference(c.seed);
    int mismatches = 0;
    for (std::int32_t col = 0; col < c.columns; ++col) {
      for (std::int32_t row = 0; row < c.rows; ++row) {
        const auto expected = static_cast<std::int32_t>(reference() >> 31);
        if (board.Cells()[static_cast<std::size_t>(col)][row] != expected) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(FillRandom, SameSeedGivesTheSameBoardAndAnotherSeedAnother) {
  TBoard a;
  TBoard b;
  a.FillRandom(40, 30, 99u);
  b.FillRandom(40, 30, 99u);
  EXPECT_EQ(Snapshot(a), Snapshot(b));
  // The generator is re-seeded by every fill, not continued.
  a.FillRandom(40, 30, 99u);
  EXPECT_EQ(Snapshot(a), Snapshot(b));
  b.FillRandom(40, 30, 100u);
  EXPECT_NE(Snapshot(a), Snapshot(b));
}

TEST(FillRandom, RejectsDimensionsBelowOneAndKeepsTheBoard) {
  TBoard board;
  board.FillRandom(6, 4, 1u);
  const TColumns before = Snapshot(board);
  for (const auto& [columns, rows] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    EXPECT_THROW(board.FillRandom(columns, rows, 1u), std::invalid_argument);
    EXPECT_EQ(Snapshot(board), before);
  }
}

TEST(LoadCells, SetsDimensionsAndCells) {
  const TColumns cells = FromRows({"#..", ".#.", "..#", "##."});
  TBoard board;
  board.LoadCells(cells);
  EXPECT_EQ(board.BoardWidth(), 3);
  EXPECT_EQ(board.BoardHeight(), 4);
  EXPECT_EQ(Snapshot(board), cells);
}

TEST(LoadCells, RejectsMalformedInputAndKeepsTheBoard) {
  struct TCase {
    const char* what;
    TColumns cells;
  };
  const TCase cases[] = {
      {"no columns", {}},
      {"no rows", {{}, {}}},
      {"ragged columns", {{0, 1}, {1}}},
      {"a cell of 2", {{0, 2}, {1, 0}}},
      {"a cell of -1", {{0, 1}, {-1, 0}}},
  };
  TBoard board;
  board.FillRandom(5, 3, 8u);
  const TColumns before = Snapshot(board);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(board.LoadCells(c.cells), std::invalid_argument);
    EXPECT_EQ(board.BoardWidth(), 5);
    EXPECT_EQ(board.BoardHeight(), 3);
    EXPECT_EQ(Snapshot(board), before);
  }
}

TEST(BoardTooLarge, CarriesTheSizeAskedFor) {
  const TBoardTooLarge e(100000, 607);
  EXPECT_EQ(e.Columns(), 100000);
  EXPECT_EQ(e.Rows(), 607);
}

// The steps take their fast paths only where the columns lie as board_layout.h says: a one-row
// board's kOneRowStride cells apart, row 0 of a taller column on a cache line of its own. Laid out
// otherwise, the board would still step right, only slower, and no other test would see it.
TEST(BoardLayout, ColumnsLieWhereTheStepsLookForThem) {
  for (const std::int32_t rows : {1, 2, kMinRowsOnLines - 1, kMinRowsOnLines, 16, 17, 607}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    TBoard board;
    board.FillRandom(6, rows, 5u);
    const auto cells = board.Cells();
    const std::ptrdiff_t stride = cells[1] - cells[0];
    for (std::size_t col = 2; col < cells.size(); ++col) {
      EXPECT_EQ(cells[col] - cells[col - 1], stride) << "column " << col;
    }
    if (rows == 1) {
      EXPECT_EQ(stride, kOneRowStride);
    }
    if (rows < kMinRowsOnLines) {
      EXPECT_EQ(stride, rows + 2);  // packed: the cells and both ghost rows, nothing else
    } else {
      EXPECT_GE(stride, rows + 2);
      for (const std::int32_t* column : cells) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(column) % kLineBytes, 0u);
      }
    }
  }
}

TEST(BoardLayout, BytesNeededCountsBothBoardsAndSaturates) {
  // 874 x 607: a column is a line holding the ghost row -1, then rows 0..607 (ghost row 607
  // included) in 38 lines: 624 cells; as bits, 19 words.
  constexpr std::uint64_t kPointer = sizeof(std::int32_t*);
  EXPECT_EQ(TBoard::BytesNeeded(874, 607), 874u * 2u * (624u * 4u + kPointer + 19u * 4u));
  // Short columns are packed: 3 rows + 2 ghost rows; a word of bits.
  EXPECT_EQ(TBoard::BytesNeeded(10, 3), 10u * 2u * (5u * 4u + kPointer + 4u));
  EXPECT_EQ(TBoard::BytesNeeded(INT32_MAX, INT32_MAX), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace life
