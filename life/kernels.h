// Every step by name: the plan's choice, which a board takes, and each step the plan chooses
// from, which the tests, the fuzzer and the benchmarks run on its own.
#pragma once

#include <span>

#include "life/step.h"

namespace life {

// One way of computing the next generation of any board, by name.
struct TStepKernel {
  const char* name;
  TStepFunction step;
};

// The plan's choice of step for each board on this processor ("planned", what a board uses),
// then every step this processor runs (step.h), each on its own: a board it does not serve it
// hands to the plan.
std::span<const TStepKernel> AvailableKernels();

}  // namespace life
