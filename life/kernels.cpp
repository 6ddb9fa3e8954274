// Every step by name, for the tests, the fuzzer and the benchmarks: the plan's choice first, then
// each step on its own.
#include "life/kernels.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "cpu/clones.h"
#include "life/step.h"

namespace life {
namespace {

constexpr const TStep* kSteps[] = {
    &kColumns,   &kOneColumn, &kOneRow,        &kBytes, &kBits,
#if CPU_X86_64
    &kBytesSse2, &kBitsSse2,  &kStreamingAvx2,
#endif
};

template <std::size_t kIndex>
void OrPlanned(TCell* const* cells, TCell* const* next, std::int32_t columns, std::int32_t rows) {
  constexpr const TStep& kStep = *kSteps[kIndex];
  (kStep.serves.Contain(columns, rows) ? kStep.run : StepPlanned)(cells, next, columns, rows);
}

// A step whose needs this processor does not meet could not run: it is left out, as the plan
// leaves it out.
template <std::size_t... kIndex>
std::vector<TStepKernel> ListKernels(std::index_sequence<kIndex...>) {
  const std::pair<const TStep*, TStepFunction> steps[] = {{kSteps[kIndex], OrPlanned<kIndex>}...};
  std::vector<TStepKernel> kernels = {{"planned", StepPlanned}};
  for (const auto& [step, or_planned] : steps) {
    if (cpu::ClonesRun() >= step->needs) kernels.push_back({step->name, or_planned});
  }
  return kernels;
}

}  // namespace

std::span<const TStepKernel> AvailableKernels() {
  static const std::vector<TStepKernel> kKernels =
      ListKernels(std::make_index_sequence<std::size(kSteps)>());
  return kKernels;
}

}  // namespace life
