// Where a hot loop is compiled once per level of vector instructions and the best one this
// processor runs is taken, for the engine, the painter and the picture alike.
//
// The mechanism is the compiler's own function multi-versioning: a function marked CPU_CLONES is
// plain C++ built several times, and the dynamic loader picks its copy once, when the program
// starts (an ifunc), so a call costs what any call through the PLT costs. The copies are
// vectorised by the compiler; nothing here is written in intrinsics. Elsewhere than on x86-64
// there is one copy, built for the architecture's baseline (NEON on arm64, for one), and so there
// is in clang builds (below).
//
// CPU_X86_64 (set by CMake with the cpu library) is 1 on x86-64 and 0 elsewhere: the one name the
// program's code asks, the same choice that adds the files of x86-64 intrinsics to the build.
//
// ORVANTO_WIDEST_VECTORS (set by CMake) caps the levels: 512 (AVX-512, AVX2 and the x86-64
// baseline), 256 (AVX2 and the baseline) or 128 (the baseline alone). The benchmarks use the caps
// to measure each level on one machine.
#pragma once

#ifndef CPU_X86_64
#error "CPU_X86_64 comes with the cpu library: link it"
#endif
#ifndef ORVANTO_WIDEST_VECTORS
#define ORVANTO_WIDEST_VECTORS 512
#endif

// Clang builds (the tests' second compiler, the fuzzers) take one baseline copy: no clang of
// Debian 12 builds ours right (tools/check-clones would tell one that does).
// - Clang 14 to 16 build a definition whose plain declaration stands in another block of the same
//   namespace (a step's, in its header) as one AVX-512 copy under the plain name, silently.
// - So every declaration needs the attribute (GCC's must not have it: its callers then build
//   resolvers naming copies local to the definition's file). Clang 14's callers in other files
//   then call the resolver itself, which runs nothing; clang 15 and 16 build and pick the steps'
//   copies right, on each level.
// - But clang 15 and 16 never build a template that a copy's body alone instantiates through
//   another template: the painter's copies (view/board_view.cpp) call TColumns<kSize>'s
//   constructor, which is missing at link time. Clang 14 builds it, but gives an inline function
//   used in two files two strong resolvers. Function templates and lambdas are refused by all
//   three.
#if defined(__clang__) || !CPU_X86_64 || ORVANTO_WIDEST_VECTORS < 256
#define CPU_CLONES
#elif ORVANTO_WIDEST_VECTORS >= 512
#define CPU_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define CPU_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace cpu {

// The widest level of vectors this processor runs, within ORVANTO_WIDEST_VECTORS: the level whose
// CPU_CLONES copies it runs, chosen by the same mechanism from the same list. What a plan that
// depends on the width of the vectors asks, and what picks code written in intrinsics.
enum class TVectors { kBaseline, kAvx2, kAvx512 };
TVectors ClonesRun();

}  // namespace cpu
