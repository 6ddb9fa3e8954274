// Which step serves which board on which processor. The first row of the table that fits the
// board is taken; a row fits the boards its step serves (step.h), narrowed by the row's own
// thresholds, on the processors it names.
//
// The thresholds come from `make bench` (bench/life_bench.cpp), which times every step on the
// same boards at each level of vectors: NextGeneration/STEP/SIZE in items_per_second, beside
// CopyCells/SIZE, what any step must at least move. A row belongs where its step is ahead of the
// step the rows below it would give that board, at each level it names; each comment says which
// lines of the benchmark show that. Change a row only when they do, on every level it names.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "cpu/clones.h"
#include "life/board_layout.h"
#include "life/step.h"

namespace life {
namespace {

using cpu::TVectors;

// The processors a row is for, by the level of vectors their clones run.
enum TProcessors : unsigned {
  kBaseline = 1u << static_cast<unsigned>(TVectors::kBaseline),
  kAvx2 = 1u << static_cast<unsigned>(TVectors::kAvx2),
  kAvx512 = 1u << static_cast<unsigned>(TVectors::kAvx512),
  kAny = kBaseline | kAvx2 | kAvx512,
};

struct TPlanRow {
  const TStep* step;
  TShapes boards;          // within those the step serves
  std::uint64_t minBytes;  // of both boards: the row fits only larger ones
  unsigned processors;
};

// Past this size (both boards) a board no longer fits in the share of the last-level cache one
// core gets, and the step is bound by how fast memory moves the cells.
constexpr std::uint64_t kBoundByMemory = 12u << 20;

constexpr TPlanRow kPlan[] = {
    // A line across the board is each cell's whole block of nine: 3 cells read instead of 9
    // (1x100000 and 100000x1, against the general step).
    {&kOneColumn, kAnyBoard, 0, kAny},
    {&kOneRow, kAnyBoard, 0, kAny},
#if CPU_X86_64
    // Boards far larger than the caches: streamingAvx2 against columns and CopyCells on
    // 4096x4096, at 512 and 256 bits. Its stores need row 0 on a cache line (board_layout.h).
    // Processors without AVX2 take the bytes below.
    {&kStreamingAvx2, kAnyBoard.Rows(kMinRowsOnLines), kBoundByMemory, kAvx2 | kAvx512},
    // 128-bit vectors hold 16 bytes but 4 cells: bytesSse2 against columns at 128 bits, ahead
    // on 874x607's long columns, not on 60x60's short ones (the height lies between them). With
    // wider vectors the general step keeps up with the bytes.
    {&kBytesSse2, kAnyBoard.Rows(128), 0, kBaseline},
    // bitsSse2 against columns on 60x60, at 128 and 512 bits (where a column of 60 rows is three
    // vectors and a remainder); at 256 bits the general step is ahead. Below the threshold the
    // groups of 16 rows overlap so much that the general step is as fast.
    {&kBitsSse2, kAnyBoard.Rows(24), 0, kBaseline | kAvx512},
#endif
    {&kColumns, kAnyBoard, 0, kAny},
};

// Every level of vectors from `least` up.
constexpr unsigned LevelsFrom(TVectors least) {
  return kAny & ~((1u << static_cast<unsigned>(least)) - 1u);
}

constexpr bool TakesEveryBoard(const TPlanRow& row) {
  return row.step->serves == kAnyBoard && row.boards == kAnyBoard && row.minBytes == 0 &&
         row.processors == kAny;
}

static_assert(std::ranges::all_of(kPlan,
                                  [](const TPlanRow& row) {
                                    return (row.processors & ~LevelsFrom(row.step->needs)) == 0;
                                  }),
              "a row names a processor that cannot run its step");
static_assert(TakesEveryBoard(std::end(kPlan)[-1]), "a board could find no step");

bool Fits(const TPlanRow& row, std::int32_t columns, std::int32_t rows, unsigned processor) {
  return (row.processors & processor) != 0 && row.step->serves.Contain(columns, rows) &&
         row.boards.Contain(columns, rows) &&
         (row.minBytes == 0 || TwoBoardsBytes(columns, rows) > row.minBytes);
}

}  // namespace

const TStep& PlannedStep(std::int32_t columns, std::int32_t rows) {
  static const unsigned kProcessor = 1u << static_cast<unsigned>(cpu::ClonesRun());
  for (const TPlanRow& row : kPlan) {
    if (Fits(row, columns, rows, kProcessor)) return *row.step;
  }
  return *std::end(kPlan)[-1].step;  // not reached: the last row fits every board
}

void StepPlanned(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows) {
  PlannedStep(columns, rows).run(cells, next, columns, rows);
}

}  // namespace life
