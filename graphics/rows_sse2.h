// Columns of the picture turned into rows four pixels at a time, in SSE2 (every x86-64 has it):
// four reads down four columns, a transposition in registers, four writes along four rows. The
// plain loop, which reads a pixel at a time, took 1.7 times as long on an 874 x 607 picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace graphics {

// Copies columns x1 .. up to x2 - 1, rows y1 to y2 - 1, of the column-major `pixels` (column x at
// pixels + x * columnStride) into `out` (row y1 first, `stride` pixels apart, column x1 first),
// as many whole groups of four columns as there are; returns the first column not copied. With
// bypassCache the rows are written around the caches where `out` and `stride` allow it, and are in
// memory when it returns.
std::ptrdiff_t CopyRowsByFour(const std::uint32_t* pixels, std::ptrdiff_t columnStride,
                              std::ptrdiff_t x1, std::ptrdiff_t x2, std::ptrdiff_t y1,
                              std::ptrdiff_t y2, std::uint32_t* out, std::ptrdiff_t stride,
                              bool bypassCache);

}  // namespace graphics
