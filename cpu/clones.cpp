#include "cpu/clones.h"

// One version per level, each saying which it is; the loader picks among them exactly as it picks
// the CPU_CLONES copies, from the same list. (Outside an anonymous namespace: clang takes the
// versions of a function with internal linkage for unused ones.)
namespace cpu::versions {

#if CPU_X86_64 && ORVANTO_WIDEST_VECTORS >= 256
__attribute__((target("default"))) Vectors Level() {
  return Vectors::kBaseline;
}
__attribute__((target("avx2"))) Vectors Level() {
  return Vectors::kAvx2;
}
#if ORVANTO_WIDEST_VECTORS >= 512
__attribute__((target("avx512f"))) Vectors Level() {
  return Vectors::kAvx512;
}
#endif
#else
Vectors Level() {
  return Vectors::kBaseline;
}
#endif

}  // namespace cpu::versions

namespace cpu {

Vectors ClonesRun() {
  static const Vectors level = versions::Level();
  return level;
}

}  // namespace cpu
