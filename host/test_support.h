// For the tests of what is read from the system: a system given as files and rlimits, and the
// machine's memory as they check the real system's room against.
#pragma once

#include <cstdint>
#include <fstream>
#include <ios>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "host/memory_room.h"

namespace host::testing {

class TFakeSystem final : public TSystemState {
 public:
  std::map<std::string, std::string> files;  // by path; any other path cannot be read
  std::optional<std::uint64_t> addressSpace, data;

  std::optional<std::string> ReadFile(const std::string& path) const override {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::uint64_t> SoftLimit(TRlimit resource) const override {
    return resource == TRlimit::kAddressSpace ? addressSpace : data;
  }
};

// All the memory of the machine, MemTotal in /proc/meminfo (a 32-bit process's sysconf and
// sysinfo can cap it at what a long holds); 0 where it cannot be read.
inline std::uint64_t MachineMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  while (meminfo >> key >> kib) {  // "MemTotal:       24683548 kB"
    if (key == "MemTotal:") return kib * 1024;
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

}  // namespace host::testing
