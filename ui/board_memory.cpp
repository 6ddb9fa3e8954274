/*
 * Answers each request from a fresh reading of the system's memory, with the margin held back.
 */
#include "ui/board_memory.h"

namespace ui {

bool TBoardMemory::MayTake(std::uint64_t bytes) const {
  return host::FitsInRoom(host::ReadMemoryRoom(system_), bytes, kBoardMemoryMargin);
}

const life::TMemoryPolicy& RunningBoardMemory() {
  static const TBoardMemory kRunning(host::RunningSystem());
  return kRunning;
}

}  // namespace ui
