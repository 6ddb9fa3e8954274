// A column of cells turned into bits, as a black and white picture shows them: set for a dead
// cell (white). On x86-64 in intrinsics for each level of vectors (a file each, built for its own
// instruction set): a compare and one instruction that gathers the lanes' results. GCC's
// vectorisation of the plain loop folds the lanes together one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "life/board_layout.h"

namespace life {

inline constexpr std::int32_t kWordCells = 32;  // the cells of a word of bits

// Bit j set where cells[j] is dead, j below `count` (at most 32). With a count the compiler
// knows, a compare and a gathering of the lanes' bits on vectors.
[[gnu::always_inline]] inline std::uint32_t DeadBits(const TCell* cells, std::int32_t count) {
  std::uint32_t bits = 0;
  for (std::int32_t j = 0; j < count; ++j) bits |= static_cast<std::uint32_t>(cells[j] != 1) << j;
  return bits;
}

// DeadBits of `words` whole words, cells[32 i] onwards into out[i]; where `which` is given, only
// the words i whose which[i] is not 0. In the widest vectors this processor runs.
void DeadWords(const TCell* cells, std::ptrdiff_t words, const std::uint8_t* which,
               std::uint32_t* out);

// The forms DeadWords chooses from on x86-64. Declarations only, so that nothing inline is
// compiled for a wider instruction set than the processor may have.

// Bit j of out[i] set where cells[32 i + j] is not 1 (a dead cell), for `words` words; where
// `which` is given, only the words i whose which[i] is not 0.
using TDeadBitsLoop = void (*)(const std::int32_t* cells, std::ptrdiff_t words,
                               const std::uint8_t* which, std::uint32_t* out);

void DeadBitsSse2(const std::int32_t* cells, std::ptrdiff_t words, const std::uint8_t* which,
                  std::uint32_t* out);
void DeadBitsAvx2(const std::int32_t* cells, std::ptrdiff_t words, const std::uint8_t* which,
                  std::uint32_t* out);
void DeadBitsAvx512(const std::int32_t* cells, std::ptrdiff_t words, const std::uint8_t* which,
                    std::uint32_t* out);

}  // namespace life
