// The generation step, run on every kernel: the plan's choice and each step on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "cpu/clones.h"
#include "life/board.h"
#include "life/test_support.h"

namespace life {

// Names the kernel in test output instead of printing its address.
static void PrintTo(const TStepKernel* kernel, std::ostream* out) {
  *out << kernel->name;
}

namespace {

using testing::FromRows;
using testing::LiteralNext;
using testing::Render;
using testing::Snapshot;
using testing::TColumns;

// NOLINTNEXTLINE(readability-identifier-naming): the test suite's name, as ctest lists it
class KernelTest : public ::testing::TestWithParam<const TStepKernel*> {
 protected:
  KernelTest() { BoardSeam::UseKernel(board_, *GetParam()); }
  TBoard board_;
};

std::vector<const TStepKernel*> AllKernels() {
  std::vector<const TStepKernel*> out;
  for (const TStepKernel& kernel : AvailableKernels()) out.push_back(&kernel);
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllKernels, KernelTest, ::testing::ValuesIn(AllKernels()),
                         [](const ::testing::TestParamInfo<const TStepKernel*>& param_info) {
                           return std::string(param_info.param->name);
                         });

TEST(AvailableKernels, StartWithWhatABoardUsesAndHaveDistinctNames) {
  const auto kernels = AvailableKernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(std::string_view(kernels.front().name), "planned");
  std::set<std::string_view> names;
  for (const TStepKernel& kernel : kernels) {
    EXPECT_NE(kernel.step, nullptr) << kernel.name;
    EXPECT_TRUE(names.insert(kernel.name).second) << kernel.name;
  }
}

// The suite runs again under an emulated processor of each level the steps are built for (see
// cpu/CMakeLists.txt), which names the level it must find; without this the run could test the
// host's copies again and pass unseen.
TEST(AvailableKernels, RunTheCopiesOfTheProcessorAskedFor) {
  const char* expected = std::getenv("CPU_EXPECT_VECTORS");
  if (expected == nullptr) GTEST_SKIP() << "not run under an emulated processor";
  const char* names[] = {"baseline", "avx2", "avx512"};
  EXPECT_STREQ(names[static_cast<int>(cpu::ClonesRun())], expected);
}

struct TRuleCase {
  const char* what;
  TColumns before;
  TColumns after;
};

// Worked out by hand from the wrapped-read rule. On narrow boards the same cell is several of
// the 8 neighbours: on 1 x 1 a cell is all 8 of its own; on a single column the cells above and
// below count 3 times each and the cell itself twice; on 2 wide the other column counts twice.
const std::vector<TRuleCase>& RuleCases() {
  static const std::vector<TRuleCase> kCases = {
      {"1x1 live cell is its own 8 neighbours and dies", FromRows({"#"}), FromRows({"."})},
      {"1x1 dead cell stays dead", FromRows({"."}), FromRows({"."})},
      {"one column, middle cell: it survives (n=2), both neighbours are born (n=3)",
       FromRows({".", ".", "#", ".", "."}), FromRows({".", "#", "#", "#", "."})},
      {"one column, two cells: both die (n=5), the cells beside them are born (n=3)",
       FromRows({".", "#", "#", ".", "."}), FromRows({"#", ".", ".", "#", "."})},
      {"one row, middle cell", FromRows({"..#.."}), FromRows({".###."})},
      {"2 wide: a lone cell dies and nothing is born (at most n=2)",
       FromRows({"..", "#.", "..", ".."}), FromRows({"..", "..", "..", ".."})},
      {"2 wide: a full row grows to three rows", FromRows({"..", "##", "..", ".."}),
       FromRows({"##", "##", "##", ".."})},
      {"2 high: a full column grows to three columns", FromRows({".#..", ".#.."}),
       FromRows({"###.", "###."})},
      {"2x2 with one full row is still (each live cell sees the other twice)",
       FromRows({"##", ".."}), FromRows({"##", ".."})},
      {"full 2x2 dies (n=8)", FromRows({"##", "##"}), FromRows({"..", ".."})},
      {"full 3x3 dies (n=8)", FromRows({"###", "###", "###"}), FromRows({"...", "...", "..."})},
      {"blinker on 5x5", FromRows({".....", ".....", ".###.", ".....", "....."}),
       FromRows({".....", "..#..", "..#..", "..#..", "....."})},
      {"block on 4x4 is still", FromRows({"....", ".##.", ".##.", "...."}),
       FromRows({"....", ".##.", ".##.", "...."})},
      {"empty board stays empty", FromRows({"....", "....", "...."}),
       FromRows({"....", "....", "...."})},
  };
  return kCases;
}

TEST_P(KernelTest, SmallBoardsGiveTheirKnownNextState) {
  for (const TRuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.what);
    board_.LoadCells(c.before);
    board_.NextGeneration();
    ASSERT_EQ(board_.BoardWidth(), static_cast<std::int32_t>(c.after.size()));
    ASSERT_EQ(board_.BoardHeight(), static_cast<std::int32_t>(c.after.front().size()));
    EXPECT_EQ(Snapshot(board_), c.after)
        << "got" << Render(Snapshot(board_)) << "\nexpected" << Render(c.after);
  }
}

// Oscillators and spaceships come back to their first state after exactly their period (the
// glider moves one cell diagonally every 4 generations, so on an 8x8 torus it is back after 32)
// and not before.
TEST_P(KernelTest, PatternsReturnAfterExactlyTheirPeriod) {
  struct TPattern {
    const char* what;
    TColumns start;
    int period;
  };
  const TPattern patterns[] = {
      {"blinker on 5x5", FromRows({".....", ".....", ".###.", ".....", "....."}), 2},
      {"glider on 8x8",
       FromRows({".#......", "..#.....", "###.....", "........", "........", "........", "........",
                 "........"}),
       32},
  };
  for (const TPattern& p : patterns) {
    SCOPED_TRACE(p.what);
    board_.LoadCells(p.start);
    for (int generation = 1; generation < p.period; ++generation) {
      board_.NextGeneration();
      ASSERT_NE(Snapshot(board_), p.start) << "back already after " << generation;
    }
    board_.NextGeneration();
    EXPECT_EQ(Snapshot(board_), p.start) << "got" << Render(Snapshot(board_));
  }
}

TEST_P(KernelTest, EmptyBoardStaysEmptyOnAStep) {
  board_.NextGeneration();
  EXPECT_TRUE(board_.IsEmpty());
  EXPECT_EQ(board_.BoardWidth(), 0);
  EXPECT_EQ(board_.BoardHeight(), 0);
  EXPECT_TRUE(board_.Cells().empty());
}

// The shapes where a fast step could go wrong: 1 and 2 wide or high (neighbours that are the
// same cell); widths that leave 0 to 3 columns after the groups of four, and every height
// across the first vector widths and cache lines (where short columns stop being packed), with
// heights around 64 and 128 cells; odd sizes; large boards, one of them larger than the caches
// and three columns past its last group of four; columns taller than 4096 cells, which the byte
// step takes in several tiles of rows.
std::vector<std::pair<std::int32_t, std::int32_t>> DifferentialShapes() {
  std::vector<std::pair<std::int32_t, std::int32_t>> shapes;
  std::vector<std::int32_t> lengths;
  for (std::int32_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (std::int32_t n : {47, 63, 64, 65, 127, 128, 129, 200}) lengths.push_back(n);
  for (std::int32_t narrow : {1, 2, 3, 4, 5, 9}) {
    for (std::int32_t n : lengths) {
      shapes.emplace_back(narrow, n);
      shapes.emplace_back(n, narrow);
    }
  }
  for (auto shape : {std::pair{5, 7},
                     {17, 33},
                     {33, 17},
                     {31, 47},
                     {64, 64},
                     {129, 257},
                     {300, 500},
                     {1203, 1401},
                     {2, 4097},
                     {5, 8193}}) {
    shapes.push_back(shape);
  }
  return shapes;
}

TEST_P(KernelTest, MatchesTheLiteralRuleGenerationByGeneration) {
  constexpr int kGenerations = 6;
  std::uint32_t seed = 1;
  // One board for every shape, so each fill also replaces a board of another shape.
  for (const auto& [columns, rows] : DifferentialShapes()) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    board_.FillRandom(columns, rows, seed++);
    TColumns expected = Snapshot(board_);
    for (int generation = 1; generation <= kGenerations; ++generation) {
      expected = LiteralNext(expected);
      board_.NextGeneration();
      ASSERT_EQ(Snapshot(board_), expected) << "generation " << generation;
    }
  }
}

// Random boards at 50% soon settle into a few kinds of neighbourhoods; sparse and dense boards
// reach the others (births from few cells, deaths from crowding).
TEST_P(KernelTest, MatchesTheLiteralRuleAtOtherDensities) {
  std::mt19937 generator(7);
  for (const double density : {0.1, 0.3, 0.7, 0.9}) {
    for (const auto& [columns, rows] :
         {std::pair{37, 71}, {41, 60}, {2, 90}, {90, 2}, {1, 33}, {300, 1}}) {
      SCOPED_TRACE(std::to_string(density) + " " + std::to_string(columns) + "x" +
                   std::to_string(rows));
      std::bernoulli_distribution alive(density);
      TColumns expected(static_cast<std::size_t>(columns),
                        std::vector<std::int32_t>(static_cast<std::size_t>(rows)));
      for (auto& column : expected) {
        for (auto& cell : column) cell = alive(generator) ? 1 : 0;
      }
      board_.LoadCells(expected);
      for (int generation = 1; generation <= 4; ++generation) {
        expected = LiteralNext(expected);
        board_.NextGeneration();
        ASSERT_EQ(Snapshot(board_), expected) << "generation " << generation;
      }
    }
  }
}

// Changes() calls a tile changed exactly where a cell of it differs from the generation before:
// the painter that redraws only those relies on the one half, and paints no more than it must by
// the other.
void ExpectTheChangedTiles(const TBoard& board, const TColumns& before) {
  const TTileActivity& changes = board.Changes();
  const auto cells = board.Cells();
  for (std::int32_t tx = 0; tx < changes.Across(); ++tx) {
    bool columnChanged = false;
    for (std::int32_t ty = 0; ty < changes.Down(); ++ty) {
      bool differs = false;
      for (std::int32_t col = tx * kTileColumns;
           col < std::min(board.BoardWidth(), (tx + 1) * kTileColumns); ++col) {
        for (std::int32_t row = ty * kTileRows;
             row < std::min(board.BoardHeight(), (ty + 1) * kTileRows); ++row) {
          differs =
              differs || cells[static_cast<std::size_t>(col)][row] !=
                             before[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
        }
      }
      ASSERT_EQ(changes.Changed(tx, ty), differs) << "tile " << tx << "," << ty;
      columnChanged = columnChanged || differs;
    }
    ASSERT_EQ(changes.ColumnChanged(tx), columnChanged) << "column of tiles " << tx;
  }
}

// The bits the step made, where it made them, are the cells': set for a dead cell, 0 below the
// last row.
void ExpectDeadBitsOfTheCells(const TBoard& board) {
  if (board.Changes().DeadBits(0) == nullptr) return;
  for (std::int32_t col = 0; col < board.BoardWidth(); ++col) {
    const std::uint32_t* words = board.Changes().DeadBits(col);
    const std::int32_t* cells = board.Cells()[static_cast<std::size_t>(col)];
    for (std::int32_t row = 0; row < (board.BoardHeight() + 31) / 32 * 32; ++row) {
      const bool dead = row < board.BoardHeight() && cells[row] != 1;
      ASSERT_EQ((words[row / 32] >> (row % 32) & 1u) != 0, dead) << "cell " << col << ',' << row;
    }
  }
}

// One step of a board that skips tiles, checked against the rule and against its own record of
// what changed.
void StepAndCheck(TBoard& board, TColumns& expected) {
  const TColumns before = expected;
  expected = LiteralNext(expected);
  board.NextGeneration();
  ASSERT_EQ(Snapshot(board), expected);
  ASSERT_NO_FATAL_FAILURE(ExpectTheChangedTiles(board, before));
  ExpectDeadBitsOfTheCells(board);
}

TEST(SkippingTiles, MatchesTheLiteralRuleOnEveryShape) {
  TBoard board;
  BoardSeam::UseTiles(board);
  std::uint32_t seed = 1;
  for (const auto& [columns, rows] : DifferentialShapes()) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    board.FillRandom(columns, rows, seed++);
    TColumns expected = Snapshot(board);
    for (int generation = 1; generation <= 6; ++generation) {
      ASSERT_NO_FATAL_FAILURE(StepAndCheck(board, expected)) << "generation " << generation;
    }
  }
}

// Random boards run until most of them has settled into still lifes and blinkers, which the step
// then leaves alone, while gliders and the last active spots cross tiles and the wrapped edges.
TEST(SkippingTiles, MatchesTheLiteralRuleUntilTheBoardSettles) {
  for (const auto& [columns, rows, seed] : {std::tuple{48, 64, 3u},
                                            {100, 97, 4u},
                                            {37, 130, 5u},
                                            {70, 40, 6u},
                                            {9, 33, 9u},
                                            {33, 9, 11u},
                                            {17, 65, 12u}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    TBoard board;
    BoardSeam::UseTiles(board);
    board.FillRandom(columns, rows, seed);
    TColumns expected = Snapshot(board);
    const std::int64_t tiles = std::int64_t{board.Changes().Across()} * board.Changes().Down();
    std::int64_t fewestComputed = tiles;
    int withBits = 0;
    for (int generation = 1; generation <= 1500; ++generation) {
      ASSERT_NO_FATAL_FAILURE(StepAndCheck(board, expected)) << "generation " << generation;
      fewestComputed = std::min(fewestComputed, board.Changes().ComputedTiles());
      withBits += board.Changes().DeadBits(0) != nullptr ? 1 : 0;
    }
    EXPECT_LT(fewestComputed, tiles / 2) << "the settled board was computed whole";
    EXPECT_GT(withBits, 500) << "few steps made the cells' bits";
  }
}

// A fill or a load of the same size writes the cells behind the step's back: what it knew of the
// old cells must not leave tiles of the new ones alone.
TEST(SkippingTiles, ForgetsTheOldBoardOnAFillOrALoadOfTheSameSize) {
  TBoard board;
  BoardSeam::UseTiles(board);
  board.FillRandom(48, 64, 3);
  TColumns expected = Snapshot(board);
  for (int generation = 0; generation < 1500; ++generation) {
    ASSERT_NO_FATAL_FAILURE(StepAndCheck(board, expected));
  }
  ASSERT_LT(board.Changes().ComputedTiles(), board.Changes().Across() * board.Changes().Down());
  const std::function<void()> rewrites[] = {
      [&board] { board.FillRandom(48, 64, 99); },
      [&board] {
        TColumns blinker(48, std::vector<std::int32_t>(64, 0));
        for (const std::size_t col : {20u, 21u, 22u}) blinker[col][40] = 1;
        board.LoadCells(blinker);
      },
      [&board] { board.LoadCells(TColumns(48, std::vector<std::int32_t>(64, 1))); }};
  for (const auto& rewrite : rewrites) {
    rewrite();
    ASSERT_EQ(board.StampBeforeStep(), 0u);
    expected = Snapshot(board);
    for (int generation = 1; generation <= 4; ++generation) {
      ASSERT_NO_FATAL_FAILURE(StepAndCheck(board, expected)) << "generation " << generation;
    }
  }
}

TEST(Stamps, NameEachStateOfEveryBoardOnce) {
  TBoard a, b;
  EXPECT_EQ(a.Stamp(), 0u);
  a.FillRandom(20, 20, 1);
  b.FillRandom(20, 20, 1);
  std::set<std::uint64_t> seen = {a.Stamp(), b.Stamp()};
  EXPECT_EQ(a.StampBeforeStep(), 0u);
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t before = a.Stamp();
    a.NextGeneration();
    EXPECT_EQ(a.StampBeforeStep(), before);
    EXPECT_TRUE(seen.insert(a.Stamp()).second);
  }
  a.FillRandom(20, 20, 1);
  EXPECT_EQ(a.StampBeforeStep(), 0u);
  EXPECT_TRUE(seen.insert(a.Stamp()).second);
  EXPECT_NE(a.Stamp(), 0u);
}

}  // namespace
}  // namespace life
