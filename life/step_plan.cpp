// Which step serves which board on which processor. The first row of the table that fits the
// board is taken. The figures beside the thresholds were measured with `make bench` on an x86-64
// with AVX-512, each level of vectors built on its own (cpu/clones.h).
#include <cstdint>

#include "cpu/clones.h"
#include "life/board_layout.h"
#include "life/step.h"

namespace life {
namespace {

using cpu::Vectors;

// The processors a row is for, by the level of vectors their clones run.
enum Processors : unsigned {
  kBaseline = 1u << static_cast<unsigned>(Vectors::kBaseline),
  kAvx2 = 1u << static_cast<unsigned>(Vectors::kAvx2),
  kAvx512 = 1u << static_cast<unsigned>(Vectors::kAvx512),
  kAny = kBaseline | kAvx2 | kAvx512,
};

constexpr std::int32_t kAnyCount = INT32_MAX;

struct PlanRow {
  StepFunction step;
  std::int32_t min_columns, max_columns;
  std::int32_t min_rows, max_rows;
  std::uint64_t min_bytes;  // of both boards
  unsigned processors;
};

// Past this size (both boards) a board no longer fits in the share of the last-level cache one
// core gets, and the step is bound by how fast memory moves the cells.
constexpr std::uint64_t kBoundByMemory = 12u << 20;

constexpr PlanRow kPlan[] = {
    // A line across the board is each cell's whole block of nine: 3 cells read instead of 9.
    {StepOneColumn, 1, 1, 1, kAnyCount, 0, kAny},
    {StepOneRow, 3, kAnyCount, 1, 1, 0, kAny},
#if CPU_X86_64
    // 4096 x 4096: 1.3 to 1.4 times a plain copy of the board, against 1.6 (256-bit vectors) to
    // 2.5 (512-bit) for the general step. Processors without AVX2 take the bytes below.
    {StepStreamingAvx2, 1, kAnyCount, kMinRowsOnLines, kAnyCount, kBoundByMemory, kAvx2 | kAvx512},
    // 128-bit vectors hold 16 bytes but 4 cells: 874 x 607 takes 0.7 times the general step's
    // time. On short columns the bytes gain nothing (60 rows: no faster). With wider vectors the
    // general step is as fast as the bytes.
    {StepBytesSse2, 2, kAnyCount, 128, kAnyCount, 0, kBaseline},
    // Below 24 rows the groups of 16 overlap so much that the general step is as fast. On 60 x 60
    // 0.63 us against 0.91 for the general step on 128-bit vectors and 0.77 on 512-bit ones,
    // whose columns of 60 rows are three vectors and a remainder; 256-bit ones take 0.57.
    {StepBitsSse2, 2, kAnyCount, 24, kMaxRowsBits, 0, kBaseline | kAvx512},
#endif
    {StepColumns, 1, kAnyCount, 1, kAnyCount, 0, kAny},
};

bool Fits(const PlanRow& row, std::int32_t columns, std::int32_t rows, unsigned processor) {
  return (row.processors & processor) != 0 && columns >= row.min_columns &&
         columns <= row.max_columns && rows >= row.min_rows && rows <= row.max_rows &&
         (row.min_bytes == 0 || TwoBoardsBytes(columns, rows) > row.min_bytes);
}

}  // namespace

void StepPlanned(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  static const unsigned processor = 1u << static_cast<unsigned>(cpu::ClonesRun());
  for (const PlanRow& row : kPlan) {
    if (Fits(row, columns, rows, processor)) return row.step(cells, next, columns, rows);
  }
}

}  // namespace life
