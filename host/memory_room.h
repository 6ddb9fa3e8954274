// How much memory this process may still take before the system stops it, where the program
// must ask before it takes much: past any of these bounds the allocation fails, or the kernel's
// OOM killer ends the program (or another one) once the pages are touched.
//
// Four bounds, each read from the system's own state at the moment of asking:
// - the memory available on the machine now (MemAvailable in /proc/meminfo);
// - the room left in the process's memory cgroup and in each group above it: cgroup v2
//   memory.max - memory.current, cgroup v1 memory.limit_in_bytes - memory.usage_in_bytes, the
//   inactive page cache in memory.stat not counted as used;
// - what RLIMIT_AS still allows beyond the address space in use (VmSize);
// - what RLIMIT_DATA still allows beyond the data in use (VmData).
// A bound that cannot be read, or that reads "max" or an absurdly large value, is no limit: it
// never counts as zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

enum class TRlimit { kAddressSpace, kData };  // RLIMIT_AS, RLIMIT_DATA

// Where the bounds are read from; the tests give their own.
class TSystemState {
 public:
  virtual ~TSystemState() = default;
  // The whole text of a file of /proc or /sys, or nothing if it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) const = 0;
  // The soft limit of `resource` in bytes; nothing when unlimited or unknown.
  virtual std::optional<std::uint64_t> SoftLimit(TRlimit resource) const = 0;
};

// The running system.
const TSystemState& RunningSystem();

// Bytes still free under each bound; nothing where there is no limit.
struct TMemoryRoom {
  std::optional<std::uint64_t> available;
  std::optional<std::uint64_t> cgroup;
  std::optional<std::uint64_t> addressSpace;
  std::optional<std::uint64_t> data;

  // The smallest of them; nothing when none limits.
  std::optional<std::uint64_t> Least() const;
};

TMemoryRoom ReadMemoryRoom(const TSystemState& system);

// Whether `bytes` more fit under every bound with `spare` bytes left over.
bool FitsInRoom(const TMemoryRoom& room, std::uint64_t bytes, std::uint64_t spare);

}  // namespace host
