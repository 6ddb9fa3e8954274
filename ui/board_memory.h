// How much memory the program lets a new board take: what the machine and the process's limits
// leave (host/memory_room.h), read anew at each asking, less a margin kept for the toolkit and the
// picture, which grow after a board is made.
#pragma once

#include <cstdint>

#include "host/memory_room.h"
#include "life/memory_policy.h"

namespace ui {

inline constexpr std::uint64_t kBoardMemoryMargin = std::uint64_t{64} << 20;

class TBoardMemory final : public life::TMemoryPolicy {
 public:
  // `system` must outlive the policy.
  explicit TBoardMemory(const host::TSystemState& system) : system_(system) {}
  bool MayTake(std::uint64_t bytes) const override;

 private:
  const host::TSystemState& system_;
};

// The policy over the running system, which the main window's board asks.
const life::TMemoryPolicy& RunningBoardMemory();

}  // namespace ui
