// Every step kernel (the plan's choice and each step on its own) against the rule written out
// cell by cell, generation by generation, on small fuzzer-chosen boards.
//
// Input: [columns-1] [rows-1] [generations-1] [mode] then either a 4-byte MT19937 seed (mode
// bit 0 clear: FillRandom) or the cells themselves, one bit each, column by column (mode bit 0
// set: LoadCells; missing bits are dead). Sizes cover 1 and 2 wide/high, where a wrapped read
// meets the same cell several times, the 4-column blocks and their leftovers, and columns from
// a few cells (packed back to back in memory) to several 512-bit vectors long (each on cache
// lines of its own), since both the layout and the code a kernel runs depend on that length.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "life/board.h"
#include "life/test_support.h"

namespace {

using life::testing::TColumns;

constexpr int kMaxColumns = 40;
constexpr int kMaxRows = 72;
constexpr int kMaxGenerations = 8;

void Dump(const char* title, const TColumns& cells) {
  std::fprintf(stderr, "%s:%s\n", title, life::testing::Render(cells).c_str());
}

[[noreturn]] void Fail(const char* kernel, std::size_t generation, const TColumns& before,
                       const TColumns& got, const TColumns& want) {
  std::size_t col = 0, row = 0;
  while (got[col][row] == want[col][row]) {
    if (++row == want[col].size()) {
      row = 0;
      ++col;
    }
  }
  std::fprintf(stderr,
               "kernel %s, %zu x %zu board, generation %zu (0: the starting board) differs from "
               "the rule, first at column %zu row %zu\n",
               kernel, before.size(), before[0].size(), generation, col, row);
  Dump("before", before);
  Dump("kernel", got);
  Dump("rule", want);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return -1;  // not an input; keep it out of the corpus
  const int columns = data[0] % kMaxColumns + 1;
  const int rows = data[1] % kMaxRows + 1;
  const int generations = data[2] % kMaxGenerations + 1;
  const bool load = (data[3] & 1) != 0;
  data += 4;
  size -= 4;

  // The starting cells, worked out here without the Board.
  TColumns start(static_cast<std::size_t>(columns),
                 std::vector<std::int32_t>(static_cast<std::size_t>(rows), 0));
  std::uint32_t seed = 0;
  if (load) {
    std::size_t bit = 0;
    for (auto& column : start) {
      for (auto& cell : column) {
        if (bit / 8 < size) cell = (data[bit / 8] >> (bit % 8)) & 1;
        ++bit;
      }
    }
  } else {
    for (std::size_t i = 0; i < 4 && i < size; ++i) seed |= std::uint32_t{data[i]} << (8 * i);
    std::mt19937 generator(seed);
    for (auto& column : start) {
      for (auto& cell : column) cell = static_cast<std::int32_t>(generator() >> 31);
    }
  }

  std::vector<TColumns> want{start};  // want[g]: generation g by the rule
  for (int g = 1; g <= generations; ++g) want.push_back(life::testing::LiteralNext(want.back()));

  for (const life::TStepKernel& kernel : life::AvailableKernels()) {
    life::TBoard board;
    life::BoardSeam::UseKernel(board, kernel);
    if (load) {
      board.LoadCells(start);
    } else {
      board.FillRandom(columns, rows, seed);
    }
    if (board.BoardWidth() != columns || board.BoardHeight() != rows) {
      std::fprintf(stderr, "board is %d x %d, asked for %d x %d\n", board.BoardWidth(),
                   board.BoardHeight(), columns, rows);
      std::abort();
    }
    for (std::size_t g = 0; g < want.size(); ++g) {
      if (g > 0) board.NextGeneration();
      const TColumns got = life::testing::Snapshot(board);
      if (got != want[g]) Fail(kernel.name, g, want[g > 0 ? g - 1 : 0], got, want[g]);
    }
  }
  return 0;
}
