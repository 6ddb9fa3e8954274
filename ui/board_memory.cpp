#include "ui/board_memory.h"

namespace ui {

bool BoardMemory::MayTake(std::uint64_t bytes) const {
  return host::FitsInRoom(host::ReadMemoryRoom(system_), bytes, kBoardMemoryMargin);
}

const life::TMemoryPolicy& RunningBoardMemory() {
  static const BoardMemory running(host::RunningSystem());
  return running;
}

}  // namespace ui
