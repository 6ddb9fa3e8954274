#include "cpu/clones.h"

// One version per level, each saying which it is; the loader picks among them exactly as it picks
// the CPU_CLONES copies, from the same list. (Outside an anonymous namespace: clang takes the
// versions of a function with internal linkage for unused ones.)
namespace cpu::versions {

#if CPU_X86_64 && ORVANTO_WIDEST_VECTORS >= 256
__attribute__((target("default"))) TVectors Level() {
  return TVectors::kBaseline;
}
__attribute__((target("avx2"))) TVectors Level() {
  return TVectors::kAvx2;
}
#if ORVANTO_WIDEST_VECTORS >= 512
__attribute__((target("avx512f"))) TVectors Level() {
  return TVectors::kAvx512;
}
#endif
#else
TVectors Level() {
  return TVectors::kBaseline;
}
#endif

}  // namespace cpu::versions

namespace cpu {

TVectors ClonesRun() {
  static const TVectors kLevel = versions::Level();
  return kLevel;
}

}  // namespace cpu
