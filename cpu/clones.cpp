#include "cpu/clones.h"

namespace cpu {
namespace {

// One version per level, each saying which it is; the loader picks among them exactly as it
// picks the CPU_CLONES copies, from the same list.
#if defined(__x86_64__) && ORVANTO_WIDEST_VECTORS >= 256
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

}  // namespace

Vectors ClonesRun() {
  static const Vectors level = Level();
  return level;
}

}  // namespace cpu
