// What the tests, the fuzzer and the benchmarks may do to a board and the program may not: step it
// with a step of their choosing. Only they include this.
#pragma once

#include "life/board.h"
#include "life/kernels.h"

namespace life {

class BoardSeam {
 public:
  // Picks the step NextGeneration uses.
  static void UseKernel(TBoard& board, const TStepKernel& kernel) { board.kernel_ = &kernel; }
};

}  // namespace life
