// What the tests, the fuzzer and the benchmarks may do to a board and the program may not: step it
// with a step of their choosing, and read its memory room from a system of their own. Only they
// include this.
#pragma once

#include "life/board.h"
#include "life/kernels.h"
#include "life/memory_room.h"

namespace life {

class BoardSeam {
 public:
  // Picks the step NextGeneration uses.
  static void UseKernel(Board& board, const StepKernel& kernel) { board.kernel_ = &kernel; }
  // Where the memory room is read from; `system` must outlive the board's fills.
  static void UseSystem(Board& board, const SystemState& system) { board.system_ = &system; }
};

}  // namespace life
