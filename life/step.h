// The ways of computing a generation, each for the board shapes it serves, and the plan that
// picks one for a board (step_plan.cpp). Each way is plain C++ built once per level of vectors
// (cpu/clones.h); on x86-64 three have a form in intrinsics as well, where that measured faster.
//
// Every step: next[col][row] := the next state of cells[col][row] on the whole torus, both boards
// laid out as board_layout.h says. A step refreshes the ghost rows of `cells` before it reads
// them, so that no cell needs a wrapped index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/clones.h"
#include "life/board_layout.h"

namespace life {

using StepFunction = void (*)(Cell* const* cells, Cell* const* next, std::int32_t columns,
                              std::int32_t rows);

// Any board: four columns at a time, from the vertical sums of the six columns they span.
void StepColumns(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

// A board one column wide.
void StepOneColumn(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

// A board one row high; its columns must lie kOneRowStride cells apart (any other layout is
// handed to StepColumns).
void StepOneRow(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

// At least two columns: the cells summed as bytes.
void StepBytes(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

// At least two columns of at most kMaxRowsBits rows: each column as the bits of a 64-bit word.
constexpr std::int32_t kMaxRowsBits = 64;
void StepBits(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

#if CPU_X86_64
// The steps on bytes and on bits in SSE2, where the compiler's vectorisation of the plain ones
// falls short (x86-64 processors without wider vectors). Bytes: at least two columns of at least
// 16 rows; bits: at least two columns of 16 to 64 rows.
void StepBytesSse2(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);
void StepBitsSse2(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

// StepColumns with the results written around the caches, for boards far larger than them; only
// on processors with AVX2.
void StepStreamingAvx2(Cell* const* cells, Cell* const* next, std::int32_t columns,
                       std::int32_t rows);
#endif

// The plan's choice for this board and this processor.
void StepPlanned(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows);

}  // namespace life
