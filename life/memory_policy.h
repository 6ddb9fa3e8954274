// What a board asks before it takes the memory of a new size. How much a board may take is the
// program's to decide (what the machine leaves it, what its windows will need besides); the
// engine only asks, before it allocates anything, so that a board too large is refused with
// BoardTooLarge rather than ending the program once its pages are touched.
#pragma once

#include <cstdint>

namespace life {

class TMemoryPolicy {
 public:
  virtual ~TMemoryPolicy() = default;
  // Whether `bytes` more may be taken now: the two boards of a new size with their column
  // pointers (Board::BytesNeeded). Not asked for a board filled again at the size it has.
  virtual bool MayTake(std::uint64_t bytes) const = 0;
};

}  // namespace life
