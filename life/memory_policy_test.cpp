// A board under a memory policy: what it asks, what a refusal leaves, and the sizes no policy can
// let through.
#include "life/memory_policy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "life/board.h"
#include "life/test_support.h"

namespace life {
namespace {

using testing::LiteralNext;
using testing::Snapshot;
using testing::TColumns;

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// Admits up to `limit` bytes and keeps every question it was asked.
class TBudget final : public TMemoryPolicy {
 public:
  explicit TBudget(std::uint64_t limitBytes) : limit(limitBytes) {}
  bool MayTake(std::uint64_t bytes) const override {
    asked.push_back(bytes);
    return bytes <= limit;
  }

  std::uint64_t limit;
  mutable std::vector<std::uint64_t> asked;
};

TEST(BoardUnderPolicy, ANewSizeIsAskedForAndARefusalKeepsTheOldBoard) {
  TBudget budget(TBoard::BytesNeeded(2000, 2000));
  TBoard board(budget);
  board.FillRandom(64, 48, 7u);
  EXPECT_EQ(budget.asked, std::vector<std::uint64_t>{TBoard::BytesNeeded(64, 48)});
  const TColumns before = Snapshot(board);
  ASSERT_GT(TBoard::BytesNeeded(2001, 2000), budget.limit);
  EXPECT_THROW(board.FillRandom(2001, 2000, 7u), TBoardTooLarge);
  EXPECT_EQ(budget.asked.back(), TBoard::BytesNeeded(2001, 2000));
  EXPECT_THROW(board.LoadCells(TColumns(2001, std::vector<std::int32_t>(2000, 0))), TBoardTooLarge);
  EXPECT_EQ(budget.asked.size(), 3u);
  EXPECT_EQ(Snapshot(board), before);
  board.NextGeneration();
  EXPECT_EQ(Snapshot(board), LiteralNext(before));
  // The whole budget may be taken.
  board.FillRandom(2000, 2000, 7u);
  EXPECT_EQ(board.BoardWidth(), 2000);
}

TEST(BoardUnderPolicy, ARefillOfTheSameSizeAsksNothing) {
  TBudget budget(TBoard::BytesNeeded(300, 200));
  TBoard board(budget);
  board.FillRandom(300, 200, 1u);
  board.NextGeneration();
  budget.limit = 0;
  budget.asked.clear();
  board.FillRandom(300, 200, 2u);
  TBoard fresh;
  fresh.FillRandom(300, 200, 2u);
  EXPECT_EQ(Snapshot(board), Snapshot(fresh));
  board.LoadCells(Snapshot(fresh));
  EXPECT_EQ(Snapshot(board), Snapshot(fresh));
  EXPECT_TRUE(budget.asked.empty());
  EXPECT_THROW(board.FillRandom(300, 201, 2u), TBoardTooLarge);
  EXPECT_EQ(budget.asked.size(), 1u);
}

// Sizes whose byte count overflows, or comes near it, reach the policy saturated rather than
// wrapped round to a small number; the refusal comes before anything is allocated (under
// AddressSanitizer an allocation of these sizes would abort the test) and names the size asked.
TEST(BoardUnderPolicy, HugeSizesAreRefusedBeforeAnyAllocationAndNamed) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {100000, 100000}, {kMaxInt, kMaxInt}, {kMaxInt, 1},   {1, kMaxInt},
      {kMaxInt, 2},     {2, kMaxInt},       {65536, 65536}, {kMaxInt / 3, 3}};
  const TBudget budget(std::uint64_t{1} << 30);
  TBoard board(budget);
  board.FillRandom(9, 7, 2024u);
  const TColumns before = Snapshot(board);
  for (const auto& [columns, rows] : sizes) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    try {
      board.FillRandom(columns, rows, 1u);
      ADD_FAILURE() << "no BoardTooLarge";
    } catch (const TBoardTooLarge& e) {
      EXPECT_EQ(e.Columns(), columns);
      EXPECT_EQ(e.Rows(), rows);
    }
    EXPECT_EQ(board.BoardWidth(), 9);
    EXPECT_EQ(board.BoardHeight(), 7);
    EXPECT_EQ(Snapshot(board), before);
  }
  // The kept board is still a working board.
  board.NextGeneration();
  EXPECT_EQ(Snapshot(board), LiteralNext(before));
}

// Where size_t has 32 bits, a system with more than 4 GiB of memory has room for boards whose
// size in bytes does not fit in a pointer: they are refused all the same, before any size is
// computed in size_t, by a board that asks no policy at all.
TEST(BoardUnderPolicy, BoardsBeyondWhatAPointerReachesAreRefusedWithoutOne) {
  TBoard board;
  board.FillRandom(5, 6, 3u);
  const TColumns before = Snapshot(board);
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {kMaxInt, kMaxInt}, {46341, 46341}, {kMaxInt, 1}, {1, kMaxInt}, {300000, 3000}};
  int checked = 0;
  for (const auto& [columns, rows] : sizes) {
    if (TBoard::BytesNeeded(columns, rows) <=
        static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
      continue;  // a pointer reaches it here: it would be allocated
    }
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    ++checked;
    EXPECT_THROW(board.FillRandom(columns, rows, 1u), TBoardTooLarge);
    EXPECT_EQ(Snapshot(board), before);
  }
  EXPECT_GE(checked, 1);  // INT32_MAX x INT32_MAX exceeds a 64-bit pointer too
}

}  // namespace
}  // namespace life
