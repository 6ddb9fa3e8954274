// Every step by name: the plan's choice, which a board takes, and each step the plan chooses
// from, which the tests, the fuzzer and the benchmarks run on its own.
#pragma once

#include <cstdint>
#include <span>

namespace life {

// One way of computing the next generation, by name.
struct StepKernel {
  const char* name;
  // next[col][row] := next state of cells[col][row] for the whole torus, both boards laid out as
  // board_layout.h says.
  void (*step)(std::int32_t* const* cells, std::int32_t* const* next, std::int32_t columns,
               std::int32_t rows);
};

// The plan's choice of step for each board on this processor ("planned", what a board uses),
// then every step the plan chooses from, each on its own (a step that does not serve a board
// hands it to the plan).
std::span<const StepKernel> AvailableKernels();

}  // namespace life
