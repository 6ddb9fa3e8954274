// The ways of computing a generation, each declared once with the boards it computes itself, and
// the plan that picks one for a board (step_plan.cpp), which refers to these declarations. Each
// way is plain C++ built once per level of vectors (cpu/clones.h); on x86-64 three have a form in
// intrinsics as well, where that measured faster.
//
// Every step: next[col][row] := the next state of cells[col][row] on the whole torus, both boards
// laid out as board_layout.h says. A step refreshes the ghost rows of `cells` before it reads
// them, so that no cell needs a wrapped index. A step is called only for the boards it serves.
#pragma once

#include <cstdint>
#include <limits>

#include "cpu/clones.h"
#include "life/board_layout.h"

namespace life {

using TStepFunction = void (*)(TCell* const* cells, TCell* const* next, std::int32_t columns,
                               std::int32_t rows);

inline constexpr std::int32_t kAnyCount = std::numeric_limits<std::int32_t>::max();

// Boards of min_columns to max_columns columns and min_rows to max_rows rows, bounds included.
struct TShapes {
  std::int32_t minColumns = 1;
  std::int32_t maxColumns = kAnyCount;
  std::int32_t minRows = 1;
  std::int32_t maxRows = kAnyCount;

  constexpr TShapes Columns(std::int32_t least, std::int32_t most = kAnyCount) const {
    TShapes narrower = *this;
    narrower.minColumns = least;
    narrower.maxColumns = most;
    return narrower;
  }
  constexpr TShapes Rows(std::int32_t least, std::int32_t most = kAnyCount) const {
    TShapes narrower = *this;
    narrower.minRows = least;
    narrower.maxRows = most;
    return narrower;
  }
  constexpr bool operator==(const TShapes&) const = default;
  constexpr bool Contain(std::int32_t columns, std::int32_t rows) const {
    return columns >= minColumns && columns <= maxColumns && rows >= minRows && rows <= maxRows;
  }
};

inline constexpr TShapes kAnyBoard{};

// A way of computing a generation: its name (for the tests and the benchmarks), its function, the
// boards it serves, and the least level of vectors whose clones the processor must run for it.
struct TStep {
  const char* name;
  TStepFunction run;
  TShapes serves;
  cpu::TVectors needs;
};

// Four columns at a time, from the vertical sums of the six columns they span.
void StepColumns(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows);
inline constexpr TStep kColumns{"columns", StepColumns, kAnyBoard, cpu::TVectors::kBaseline};

// A board one column wide, as one line of cells.
void StepOneColumn(TCell* const* cells, TCell* const* next, std::int32_t columns,
                   std::int32_t rows);
inline constexpr TStep kOneColumn{"oneColumn", StepOneColumn, kAnyBoard.Columns(1, 1),
                                  cpu::TVectors::kBaseline};

// A board one row high, as one line of cells. Its columns must lie kOneRowStride cells apart: a
// board of any other layout is handed to StepColumns.
void StepOneRow(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows);
inline constexpr TStep kOneRow{"oneRow", StepOneRow, kAnyBoard.Columns(3).Rows(1, 1),
                               cpu::TVectors::kBaseline};

// The cells summed as bytes (step_bytes.h).
void StepBytes(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows);
inline constexpr TStep kBytes{"bytes", StepBytes, kAnyBoard.Columns(2), cpu::TVectors::kBaseline};

// Each column as the bits of one 64-bit word (step_bits.h).
inline constexpr std::int32_t kMaxRowsBits = 64;
void StepBits(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows);
inline constexpr TStep kBits{"bits", StepBits, kAnyBoard.Columns(2).Rows(1, kMaxRowsBits),
                             cpu::TVectors::kBaseline};

#if CPU_X86_64
// The steps on bytes and on bits in SSE2, where the compiler's vectorisation of the plain ones
// falls short (x86-64 processors without wider vectors). Both work on groups of 16 rows.
void StepBytesSse2(TCell* const* cells, TCell* const* next, std::int32_t columns,
                   std::int32_t rows);
inline constexpr TStep kBytesSse2{"bytesSse2", StepBytesSse2, kAnyBoard.Columns(2).Rows(16),
                                  cpu::TVectors::kBaseline};
void StepBitsSse2(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows);
inline constexpr TStep kBitsSse2{"bitsSse2", StepBitsSse2,
                                 kAnyBoard.Columns(2).Rows(16, kMaxRowsBits),
                                 cpu::TVectors::kBaseline};

// StepColumns with the results written around the caches, for boards far larger than them.
void StepStreamingAvx2(TCell* const* cells, TCell* const* next, std::int32_t columns,
                       std::int32_t rows);
inline constexpr TStep kStreamingAvx2{"streamingAvx2", StepStreamingAvx2, kAnyBoard,
                                      cpu::TVectors::kAvx2};
#endif

// The plan's choice for this board and this processor: any board.
const TStep& PlannedStep(std::int32_t columns, std::int32_t rows);
void StepPlanned(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows);

}  // namespace life
