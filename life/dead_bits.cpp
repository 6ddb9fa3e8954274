/*
 * Turns cells into words of dead bits: on x86-64 through one of three vector loops, picked by the
 * level ClonesRun reports, elsewhere through the plain DeadBits, a word at a time.
 */
#include "life/dead_bits.h"

#include "cpu/clones.h"

namespace life {

#if CPU_X86_64
namespace {

TDeadBitsLoop ChooseDeadBits() {
  switch (cpu::ClonesRun()) {
    case cpu::TVectors::kAvx512:
      return DeadBitsAvx512;
    case cpu::TVectors::kAvx2:
      return DeadBitsAvx2;
    case cpu::TVectors::kBaseline:
      break;
  }
  return DeadBitsSse2;
}

}  // namespace

void DeadWords(const TCell* cells, std::ptrdiff_t words, const std::uint8_t* which,
               std::uint32_t* out) {
  // Chosen on the first call and kept, so later calls don't ask ClonesRun again.
  static const TDeadBitsLoop kLoop = ChooseDeadBits();
  kLoop(cells, words, which, out);
}
#else
void DeadWords(const TCell* cells, std::ptrdiff_t words, const std::uint8_t* which,
               std::uint32_t* out) {
  for (std::ptrdiff_t i = 0; i < words; ++i)
    if (which == nullptr || which[i] != 0) out[i] = DeadBits(cells + i * kWordCells, kWordCells);
}
#endif

}  // namespace life
