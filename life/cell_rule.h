// B3/S23, written once for each way the steps hold cells: one number per cell (the board's own
// 32-bit cells, or bytes), and one bit per cell, 64 rows of a column in a word.
#pragma once

#include <cstdint>

namespace life {

// `around` is the sum of the 3x3 block centred on the cell, the cell included; cells are 0 or 1.
// With n live neighbours the cell lives next if n == 3, or if n == 2 and it lives now: that is
// (n | self) == 3, without a branch. Number may also be a vector of numbers (GCC's vector
// extension), whose comparison gives all ones or zeros in each lane: hence the & 1.
template <class Number>
[[gnu::always_inline]] inline Number LivesNext(Number around, Number self) {
  const auto neighbours = static_cast<Number>(around - self);
  return static_cast<Number>(static_cast<Number>((neighbours | self) == 3) & 1);
}

// On a board one cell wide or high, a cell's three-cell line across the board (left, itself,
// right; or above, itself, below) is all its block of nine, counted three times: with `line` live
// cells in it, n = 3 * line - self. Then B3/S23 leaves exactly the cells whose line holds one live
// cell: a dead cell with one live neighbour (n = 3), or a live cell alone (n = 2); two give
// n = 6 or 5, three give 8.
template <class Number>
[[gnu::always_inline]] inline Number LivesNextOnLine(Number line) {
  return static_cast<Number>(line == 1);
}

// The three cells above, at and below each row of a column, summed as a two-bit number: bit i of
// `ones` and `twos` for row i.
struct TVerticalSum {
  std::uint64_t ones, twos;
};

// LivesNext for 64 rows at once, from the vertical sums of the columns left, centre and right.
// Their total is the block of nine, self included: 3 for a birth or a survival with two
// neighbours, 4 for a survival with three. The three ones bits add up to ones + 2 carry and the
// three twos bits to twos + 2 twos_carry, so the block is ones + 2m with
// m = twos + carry + 2 twos_carry: 3 is ones with m = 1, 4 is no ones with m = 2.
[[gnu::always_inline]] inline std::uint64_t LivesNextOnBits(TVerticalSum l, TVerticalSum c,
                                                            TVerticalSum r, std::uint64_t self) {
  using TBits = std::uint64_t;
  const TBits onesHalf = l.ones ^ c.ones;
  const TBits ones = onesHalf ^ r.ones;
  const TBits carry = (l.ones & c.ones) | (onesHalf & r.ones);
  const TBits twosHalf = l.twos ^ c.twos;
  const TBits twos = twosHalf ^ r.twos;
  const TBits twosCarry = (l.twos & c.twos) | (twosHalf & r.twos);
  // m is at most 4, so its two low bits tell 1 and 2 from every other value it can take.
  const TBits mBit0 = twos ^ carry;
  const TBits mBit1 = twosCarry ^ (twos & carry);
  const TBits mIsOne = mBit0 & ~mBit1;
  const TBits mIsTwo = ~mBit0 & mBit1;
  return (ones & mIsOne) | (~ones & mIsTwo & self);
}

}  // namespace life
