// A black and white picture's columns of bits (bitmap.h) turned into rows of pixels around the
// caches, sixteen columns at a time, in intrinsics for each level of vectors (a file each, built
// for its own instruction set): the rows go into the image shared with the X server, which reads
// them next from its own processor. Declarations only, so that nothing inline is compiled for a
// wider instruction set than the processor may have.
#pragma once

#include <cstddef>
#include <cstdint>

namespace graphics {

// Copies columns x1 .. up to x2 - 1, rows y1 to y2 - 1, of the column-major bits `words` (column x
// at words + x * columnStride, a word for each 32 rows, the top row in its lowest bit) into `out`
// as 0x00ffffff and 0 pixels (row y1 first, `stride` pixels apart, column x1 first), as many
// whole groups of sixteen columns as there are; returns the first column not copied. The rows are
// written around the caches and are in memory when it returns; `out` and `stride` must keep them
// aligned to the vectors' width (16 bytes for SSE2, 32 for AVX2, 64 for AVX-512).
// With `shown` (bits in the layout of `words`, what `out` holds now), only the rows of sixteen
// columns whose bits differ from it are written, through the caches, and it then holds the bits
// copied (see TakeChangedRows): the X server then finds in the caches both the few rows written
// and the rows it read unchanged the time before. Without `shown` every row is written, around
// the caches.
using TStreamBitRows = std::ptrdiff_t (*)(const std::uint32_t* words, std::uint32_t* shown,
                                          std::ptrdiff_t columnStride, std::ptrdiff_t x1,
                                          std::ptrdiff_t x2, std::ptrdiff_t y1, std::ptrdiff_t y2,
                                          std::uint32_t* out, std::ptrdiff_t stride);

std::ptrdiff_t StreamBitRowsSse2(const std::uint32_t* words, std::uint32_t* shown,
                                 std::ptrdiff_t columnStride, std::ptrdiff_t x1, std::ptrdiff_t x2,
                                 std::ptrdiff_t y1, std::ptrdiff_t y2, std::uint32_t* out,
                                 std::ptrdiff_t stride);
std::ptrdiff_t StreamBitRowsAvx2(const std::uint32_t* words, std::uint32_t* shown,
                                 std::ptrdiff_t columnStride, std::ptrdiff_t x1, std::ptrdiff_t x2,
                                 std::ptrdiff_t y1, std::ptrdiff_t y2, std::uint32_t* out,
                                 std::ptrdiff_t stride);
std::ptrdiff_t StreamBitRowsAvx512(const std::uint32_t* words, std::uint32_t* shown,
                                   std::ptrdiff_t columnStride, std::ptrdiff_t x1,
                                   std::ptrdiff_t x2, std::ptrdiff_t y1, std::ptrdiff_t y2,
                                   std::uint32_t* out, std::ptrdiff_t stride);

// Of the `rows` of one word of `count` columns (words + at, the next columns columnStride
// apart), those whose bits differ from `shown`'s; makes `shown` hold them. All of `rows` where
// `shown` is null. Out of line, built for every processor: the SSE2 copy and the plain one call
// it (the wider copies compare in their own vectors).
std::uint32_t TakeChangedRows(const std::uint32_t* words, std::uint32_t* shown,
                              std::ptrdiff_t columnStride, std::ptrdiff_t at, std::ptrdiff_t count,
                              std::uint32_t rows);

}  // namespace graphics
