// Every step by name, for the tests, the fuzzer and the benchmarks: the plan's choice first, then
// each step on its own. A step asked for a board it does not serve hands it to the plan.
#include "life/kernels.h"

#include <cstdint>
#include <vector>

#include "cpu/clones.h"
#include "life/step.h"

namespace life {
namespace {

bool AnyBoard(std::int32_t, std::int32_t) {
  return true;
}
bool OneColumn(std::int32_t columns, std::int32_t) {
  return columns == 1;
}
bool OneRow(std::int32_t, std::int32_t rows) {
  return rows == 1;
}
bool TwoColumns(std::int32_t columns, std::int32_t) {
  return columns >= 2;
}
bool ColumnInAWord(std::int32_t columns, std::int32_t rows) {
  return columns >= 2 && rows <= kMaxRowsBits;
}

#if CPU_X86_64
bool TwoColumnsOf16Rows(std::int32_t columns, std::int32_t rows) {
  return columns >= 2 && rows >= 16;
}
bool ColumnOf16To64Rows(std::int32_t columns, std::int32_t rows) {
  return columns >= 2 && rows >= 16 && rows <= kMaxRowsBits;
}
#endif

template <StepFunction kStep, bool (*kServes)(std::int32_t, std::int32_t)>
void OrPlanned(Cell* const* cells, Cell* const* next, std::int32_t columns, std::int32_t rows) {
  (kServes(columns, rows) ? kStep : StepPlanned)(cells, next, columns, rows);
}

std::vector<StepKernel> ListKernels() {
  std::vector<StepKernel> kernels = {
      {"planned", StepPlanned},
      {"columns", OrPlanned<StepColumns, AnyBoard>},
      {"oneColumn", OrPlanned<StepOneColumn, OneColumn>},
      {"oneRow", OrPlanned<StepOneRow, OneRow>},
      {"bytes", OrPlanned<StepBytes, TwoColumns>},
      {"bits", OrPlanned<StepBits, ColumnInAWord>},
  };
#if CPU_X86_64
  kernels.push_back({"bytesSse2", OrPlanned<StepBytesSse2, TwoColumnsOf16Rows>});
  kernels.push_back({"bitsSse2", OrPlanned<StepBitsSse2, ColumnOf16To64Rows>});
  // Only where the clones run AVX2 or wider, as the plan has it: elsewhere it would not run.
  if (cpu::ClonesRun() != cpu::Vectors::kBaseline) {
    kernels.push_back({"streamingAvx2", OrPlanned<StepStreamingAvx2, AnyBoard>});
  }
#endif
  return kernels;
}

}  // namespace

std::span<const StepKernel> AvailableKernels() {
  static const std::vector<StepKernel> kernels = ListKernels();
  return kernels;
}

}  // namespace life
