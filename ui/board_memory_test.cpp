// The program's memory policy for a board: the room the system has at each asking, less the
// margin for the windows.
#include "ui/board_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "host/test_support.h"

namespace ui {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(BoardMemory, KeepsTheMarginFreeOfTheRoomReadAtEachAsking) {
  host::testing::TFakeSystem system;
  system.files["/proc/meminfo"] = "MemAvailable:    1048576 kB\n";
  const TBoardMemory memory(system);
  EXPECT_TRUE(memory.MayTake(kGiB - kBoardMemoryMargin));
  EXPECT_FALSE(memory.MayTake(kGiB - kBoardMemoryMargin + 1));
  // Memory taken meanwhile, by this program or another, is no longer room.
  system.files["/proc/meminfo"] = "MemAvailable:     524288 kB\n";
  EXPECT_FALSE(memory.MayTake(kGiB - kBoardMemoryMargin));
  EXPECT_TRUE(memory.MayTake(kGiB / 2 - kBoardMemoryMargin));
  // Room smaller than the margin leaves nothing.
  system.files["/proc/meminfo"] = "MemAvailable:      32768 kB\n";
  EXPECT_FALSE(memory.MayTake(1));
  // A system that tells nothing sets no limit.
  system.files.clear();
  EXPECT_TRUE(memory.MayTake(std::numeric_limits<std::uint64_t>::max()));
}

TEST(BoardMemory, TheRunningSystemsPolicyRefusesMoreThanTheMachineHas) {
  if (!host::RunningSystem().ReadFile("/proc/meminfo")) GTEST_SKIP() << "no /proc/meminfo here";
  const std::uint64_t physical = host::testing::MachineMemory();
  EXPECT_FALSE(RunningBoardMemory().MayTake(physical));
  EXPECT_TRUE(RunningBoardMemory().MayTake(0)) << "no room at all for the smallest board";
}

}  // namespace
}  // namespace ui
