// What the tests, the fuzzer and the benchmarks may do to a board and the program may not: step it
// with a step of their choosing. Only they include this.
#pragma once

#include "life/board.h"
#include "life/kernels.h"

namespace life {

class BoardSeam {
 public:
  // Picks the step NextGeneration uses.
  static void UseKernel(TBoard& board, const TStepKernel& kernel) {
    board.kernel_ = &kernel;
    Use(board, TBoard::TStepping::kKernel);
  }
  // Has NextGeneration skip the tiles that cannot change (tile_activity.h) on any board.
  static void UseTiles(TBoard& board) { Use(board, TBoard::TStepping::kTiles); }

 private:
  static void Use(TBoard& board, TBoard::TStepping stepping) {
    board.stepping_ = stepping;
    board.skipsTiles_ = stepping == TBoard::TStepping::kTiles;
    board.activity_.Forget();
  }
};

}  // namespace life
