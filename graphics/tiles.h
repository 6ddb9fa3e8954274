// The loops that note which tiles of the picture changed, whatever compares a whole tile column
// (Tile::Differs, Tile::TakeAny): plain C++ here, in intrinsics in tiles_avx2.cpp and
// tiles_avx512.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/pixels.h"

namespace graphics::tiles {

// Whether `count` pixels of `now` differ from `before`; if so, `before` becomes `now`. Without a
// branch per pixel: a young board changes half its pixels in no order a predictor could learn.
[[gnu::always_inline]] inline bool DiffersCount(const TPixel* __restrict now,
                                                TPixel* __restrict before, std::ptrdiff_t count) {
  TPixel difference = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) difference |= now[i] ^ before[i];
  if (difference == 0) return false;
  std::memcpy(before, now, static_cast<std::size_t>(count) * sizeof(TPixel));
  return true;
}

// Whether any of `count` changes noted is not zero; zeroes them for the next column.
[[gnu::always_inline]] inline bool TakeAnyCount(TPixel* changes, std::ptrdiff_t count) {
  TPixel any = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) any |= changes[i];
  std::fill_n(changes, count, TPixel{0});
  return any != 0;
}

// Overwrites `count` pixels with `source` and says whether any of them changed.
[[gnu::always_inline]] inline bool CopyCompare(TPixel* __restrict target,
                                               const TPixel* __restrict source,
                                               std::ptrdiff_t count) {
  TPixel difference = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    difference |= target[i] ^ source[i];
    target[i] = source[i];
  }
  return difference != 0;
}

// Both for one whole tile column, with plain loops.
struct TPlainTile {
  [[gnu::always_inline]] static bool Differs(const TPixel* now, TPixel* before) {
    return DiffersCount(now, before, kTileHeight);
  }
  [[gnu::always_inline]] static bool TakeAny(TPixel* changes) {
    return TakeAnyCount(changes, kTileHeight);
  }
};

// Copies rows y1 to y2 - 1 of column `source` over the same rows of `column`, setting the flag of
// every tile where that changed a pixel (`flags` for the column's tiles, `across` apart).
template <class Tile>
[[gnu::always_inline]] inline void CopyColumn(TPixel* column, const TPixel* source,
                                              std::ptrdiff_t y1, std::ptrdiff_t y2,
                                              std::uint8_t* flags, std::ptrdiff_t across) {
  constexpr std::ptrdiff_t kHeight = kTileHeight;
  std::uint8_t* flag = flags + (y1 / kHeight) * across;
  std::ptrdiff_t y = y1;
  if (y % kHeight != 0) {  // the rest of a tile the band starts inside
    const std::ptrdiff_t end = std::min(y2, (y / kHeight + 1) * kHeight);
    *flag |= static_cast<std::uint8_t>(CopyCompare(column + y, source + y, end - y));
    y = end;
    flag += across;
  }
  for (; y + kHeight <= y2; y += kHeight, flag += across)
    *flag |= static_cast<std::uint8_t>(Tile::Differs(source + y, column + y));
  if (y < y2) *flag |= static_cast<std::uint8_t>(CopyCompare(column + y, source + y, y2 - y));
}

// Sets the flag of every tile of a column where `changes` (the column's `height` entries) is not
// all zero, and zeroes it (`flags` for the column's tiles, `across` apart).
template <class Tile>
[[gnu::always_inline]] inline void FlagChangedTiles(TPixel* changes, std::ptrdiff_t height,
                                                    std::uint8_t* flags, std::ptrdiff_t across) {
  constexpr std::ptrdiff_t kHeight = kTileHeight;
  std::ptrdiff_t y = 0;
  for (; y + kHeight <= height; y += kHeight, flags += across)
    *flags |= static_cast<std::uint8_t>(Tile::TakeAny(changes + y));
  if (y < height) *flags |= static_cast<std::uint8_t>(TakeAnyCount(changes + y, height - y));
}

// Both loops, for one kind of processor.
struct TLoops {
  void (*copyColumn)(TPixel* column, const TPixel* source, std::ptrdiff_t y1, std::ptrdiff_t y2,
                     std::uint8_t* flags, std::ptrdiff_t across);
  void (*flagChangedTiles)(TPixel* changes, std::ptrdiff_t height, std::uint8_t* flags,
                           std::ptrdiff_t across);
};

// Both for one Tile, as functions of their own.
template <class Tile>
void CopyColumnWith(TPixel* column, const TPixel* source, std::ptrdiff_t y1, std::ptrdiff_t y2,
                    std::uint8_t* flags, std::ptrdiff_t across) {
  CopyColumn<Tile>(column, source, y1, y2, flags, across);
}
template <class Tile>
void FlagChangedTilesWith(TPixel* changes, std::ptrdiff_t height, std::uint8_t* flags,
                          std::ptrdiff_t across) {
  FlagChangedTiles<Tile>(changes, height, flags, across);
}
template <class Tile>
constexpr TLoops LoopsOf() {
  return {CopyColumnWith<Tile>, FlagChangedTilesWith<Tile>};
}

// Where the processor has them (x86-64 builds only).
extern const TLoops kAvx2Loops;
extern const TLoops kAvx512Loops;

}  // namespace graphics::tiles
