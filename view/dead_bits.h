// A column of cells turned into bits, on x86-64 in intrinsics for each level of vectors (a file
// each, built for its own instruction set): a compare and one instruction that gathers the
// lanes' results. GCC's vectorisation of the plain loop folds the lanes together one by one.
// Declarations only, so that nothing inline is compiled for a wider instruction set than the
// processor may have.
#pragma once

#include <cstddef>
#include <cstdint>

namespace view {

// Bit j of out[i] set where cells[32 i + j] is not 1 (a dead cell), for `words` words.
using TDeadBitsLoop = void (*)(const std::int32_t* cells, std::ptrdiff_t words, std::uint32_t* out);

void DeadBitsSse2(const std::int32_t* cells, std::ptrdiff_t words, std::uint32_t* out);
void DeadBitsAvx2(const std::int32_t* cells, std::ptrdiff_t words, std::uint32_t* out);
void DeadBitsAvx512(const std::int32_t* cells, std::ptrdiff_t words, std::uint32_t* out);

}  // namespace view
