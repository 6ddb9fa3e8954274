// The memory room read from a system given as files and rlimits: every bound, every way of not
// having one, and what fits under it; and the running system's room against its memory.
#include "host/memory_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "host/test_support.h"

namespace host {
namespace {

using testing::TFakeSystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The 64-bit type carries into the products below: 4 * kGiB is 4294967296, one more than 32 bits
// can hold.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The mounts of a machine with cgroup v1 controllers and the v2 hierarchy beside them (Debian
// with the hybrid layout), and of one with v2 alone.
const std::string kHybridMounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime shared:9 - cgroup cgroup rw,cpu\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// FindCgroup passes over the sysfs line because its type is not cgroup2. The two lines also place
// the "-" differently: the seventh field in the first, the eighth in the second, where "shared:4"
// comes before it. The type is therefore found by its distance from the dash and not by a fixed
// column. No line here has type cgroup, so a v1 lookup finds no folder.
const std::string kV2Mounts =
    "25 30 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
    "26 25 0:23 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

// The "0::/" line gives the v2 lookup a group too. With kHybridMounts it resolves to
// /sys/fs/cgroup/unified, where the v1 cases put no memory.max, so v2 adds no bound and the
// expected value comes from v1 alone. The "cpu,cpuacct" line has to be skipped, since neither name
// in its list is "memory".
std::string V1Group(const std::string& path) {
  return "4:memory:" + path + "\n2:cpu,cpuacct:/\n0::/\n";
}

// The three values differ, so reading the wrong key would show in the result. KibField strips the
// "kB" and multiplies: 2097152 * 1024 = 2147483648, which is the 2 * kGiB expected below.
const std::string kMeminfo =
    "MemTotal:       24683548 kB\nMemFree:         1000000 kB\nMemAvailable:    2097152 kB\n";

// One system and the room it must yield. The rows fill the members by position, so a member added
// or moved here shifts the meaning of every row in kCases.
struct TCase {
  const char* what;
  // Full path to whole text. A case makes a file unreadable by leaving its path out, so a misspelt
  // path tests the missing file instead of its content.
  std::map<std::string, std::string> files;
  // Soft limits in bytes, RLIMIT_AS first; empty means unlimited.
  std::optional<std::uint64_t> addressSpace, data;
  // In the order available, cgroup, addressSpace, data. An empty brace is "no limit" and differs
  // from 0, which is a limit with nothing left: {{}, 0, {}, {}} and {} are opposite outcomes.
  TMemoryRoom expected;
};

// Some sums behind the rows. Page cache in v1: 1072648192 used less total_inactive_file 1071644672
// is 1003520; taking inactive_file would miss the children's cache. In v2, 1048576000 less
// 734003200 is 300 MiB. Tighter parent: the box has 4 GiB - 100 MiB left, the slice 2 GiB - 1 GiB,
// so 1 GiB holds. Container: path and mount root are both /docker/abc, so nothing remains to
// append and the limit is read at the mount point itself. Address space: 8388608 kB is 8 GiB
// against a limit of 4, clamped to 0 where an unsigned subtraction would wrap.
const TCase kCases[] = {
    {"nothing readable: no limit at all", {}, {}, {}, {}},
    {"MemAvailable, not MemTotal", {{"/proc/meminfo", kMeminfo}}, {}, {}, {2 * kGiB, {}, {}, {}}},
    {"meminfo without MemAvailable", {{"/proc/meminfo", "MemTotal: 1000 kB\n"}}, {}, {}, {}},
    {"cgroup v1: limit less usage",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1073741824\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "314572800\n"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
     {},
     {},
     {{}, kGiB - 300 * kMiB, {}, {}}},
    {"cgroup v1: the inactive page cache of the group and its children is room",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1073741824\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "1072648192\n"},
      {"/sys/fs/cgroup/memory/box/memory.stat",
       "cache 1071960064\ninactive_file 5242880\nactive_file 315392\n"
       "total_cache 1071960064\ntotal_inactive_file 1071644672\ntotal_active_file 315392\n"}},
     {},
     {},
     {{}, kGiB - 1003520, {}, {}}},
    {"cgroup v1: more cache than usage (read at different moments) leaves the whole limit",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1073741824\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "1048576\n"},
      {"/sys/fs/cgroup/memory/box/memory.stat", "total_inactive_file 2097152\n"}},
     {},
     {},
     {{}, kGiB, {}, {}}},
    {"cgroup v1: a garbled memory.stat takes nothing off the usage",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1073741824\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "314572800\n"},
      {"/sys/fs/cgroup/memory/box/memory.stat", "total_inactive_file lots\n"}},
     {},
     {},
     {{}, kGiB - 300 * kMiB, {}, {}}},
    {"cgroup v1 without a limit (the kernel's INT64_MAX)",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "9223372036854771712\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "314572800\n"}},
     {},
     {},
     {}},
    {"cgroup v1: the tighter parent holds",
     {{"/proc/self/cgroup", V1Group("/slice/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/slice/box/memory.limit_in_bytes", "4294967296\n"},
      {"/sys/fs/cgroup/memory/slice/box/memory.usage_in_bytes", "104857600\n"},
      {"/sys/fs/cgroup/memory/slice/memory.limit_in_bytes", "2147483648\n"},
      {"/sys/fs/cgroup/memory/slice/memory.usage_in_bytes", "1073741824\n"}},
     {},
     {},
     {{}, kGiB, {}, {}}},
    {"cgroup v1: usage above the limit leaves nothing",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1048576\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "2097152\n"}},
     {},
     {},
     {{}, 0, {}, {}}},
    {"cgroup v1: usage unreadable, the limit bounds",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1073741824\n"}},
     {},
     {},
     {{}, kGiB, {}, {}}},
    {"cgroup v1: a limit that is not a number is no limit",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "lots\n"},
      {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "1\n"}},
     {},
     {},
     {}},
    {"cgroup v1: mountinfo unreadable",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "1073741824\n"}},
     {},
     {},
     {}},
    {"cgroup v1 in a container: the mount's root hides the outer path",
     {{"/proc/self/cgroup", V1Group("/docker/abc")},
      {"/proc/self/mountinfo",
       "35 31 0:32 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "536870912\n"},
      {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "0\n"}},
     {},
     {},
     {{}, 512 * kMiB, {}, {}}},
    {"cgroup v1: a mount that does not show the group",
     {{"/proc/self/cgroup", V1Group("/other")},
      {"/proc/self/mountinfo",
       "35 31 0:32 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "536870912\n"}},
     {},
     {},
     {}},
    {"cgroup v1: a mount point with a blank in its name",
     {{"/proc/self/cgroup", V1Group("/box")},
      {"/proc/self/mountinfo", "35 31 0:32 / /cg\\040mem rw - cgroup cgroup rw,memory\n"},
      {"/cg mem/box/memory.limit_in_bytes", "1073741824\n"},
      {"/cg mem/box/memory.usage_in_bytes", "0\n"}},
     {},
     {},
     {{}, kGiB, {}, {}}},
    {"cgroup v2: max less current",
     {{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "1073741824\n"},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "209715200\n"},
      {"/sys/fs/cgroup/user.slice/memory.max", "max\n"},
      {"/sys/fs/cgroup/user.slice/memory.current", "5000000000\n"}},
     {},
     {},
     {{}, kGiB - 200 * kMiB, {}, {}}},
    {"cgroup v2: the inactive page cache is room, the active one is not",
     {{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "1073741824\n"},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "1048576000\n"},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.stat",
       "anon 209715200\nfile 838860800\nactive_file 104857600\ninactive_file 734003200\n"}},
     {},
     {},
     {{}, kGiB - 300 * kMiB, {}, {}}},
    {"cgroup v2: max everywhere is no limit",
     {{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "209715200\n"},
      {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
     {},
     {},
     {}},
    {"cgroup v2: the slice above limits",
     {{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
      {"/sys/fs/cgroup/user.slice/memory.max", "3221225472\n"},
      {"/sys/fs/cgroup/user.slice/memory.current", "1073741824\n"}},
     {},
     {},
     {{}, 2 * kGiB, {}, {}}},
    {"cgroup v2 in a namespace: the group is the mount",
     {{"/proc/self/cgroup", "0::/\n"},
      {"/proc/self/mountinfo", kV2Mounts},
      {"/sys/fs/cgroup/memory.max", "268435456\n"},
      {"/sys/fs/cgroup/memory.current", "67108864\n"}},
     {},
     {},
     {{}, 192 * kMiB, {}, {}}},
    {"hybrid: the v1 memory group and the v2 group both count",
     {{"/proc/self/cgroup", "4:memory:/box\n0::/box2\n"},
      {"/proc/self/mountinfo", kHybridMounts},
      {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "9223372036854771712\n"},
      {"/sys/fs/cgroup/unified/box2/memory.max", "1073741824\n"},
      {"/sys/fs/cgroup/unified/box2/memory.current", "0\n"}},
     {},
     {},
     {{}, kGiB, {}, {}}},
    {"RLIMIT_AS less the address space in use, RLIMIT_DATA less the data",
     {{"/proc/self/status", "Name:\torvanto\nVmSize:\t  524288 kB\nVmData:\t  102400 kB\n"}},
     4 * kGiB,
     kGiB,
     {{}, {}, 4 * kGiB - 512 * kMiB, kGiB - 100 * kMiB}},
    {"rlimits with /proc/self/status unreadable: the limits bound",
     {},
     4 * kGiB,
     kGiB,
     {{}, {}, 4 * kGiB, kGiB}},
    {"an address space larger than the limit leaves nothing",
     {{"/proc/self/status", "VmSize:\t 8388608 kB\n"}},
     4 * kGiB,
     {},
     {{}, {}, 0, {}}},
};

TEST(MemoryRoom, ReadsEachBoundAndTakesNoneForWhatItCannotRead) {
  for (const TCase& c : kCases) {
    // The expectations below are the same lines for each row, so a failure needs the row's name to
    // be traceable.
    SCOPED_TRACE(c.what);
    // Made anew for each row, so that no file or limit of an earlier row can supply a bound here.
    TFakeSystem system;
    system.files = c.files;
    system.addressSpace = c.addressSpace;
    system.data = c.data;
    const TMemoryRoom room = ReadMemoryRoom(system);
    // The four bounds are compared one by one and not through Least(), which would hide a wrong
    // larger bound behind a correct smaller one. Comparing the optionals themselves also checks
    // that the bounds a row leaves out stay empty.
    EXPECT_EQ(room.available, c.expected.available);
    EXPECT_EQ(room.cgroup, c.expected.cgroup);
    EXPECT_EQ(room.addressSpace, c.expected.addressSpace);
    EXPECT_EQ(room.data, c.expected.data);
  }
}

// Covers the arithmetic of FitsInRoom and the choice made by Least(), with rooms written by hand
// so that no parsing is involved.
TEST(MemoryRoom, TheLeastBoundLessTheSpareDecides) {
  constexpr std::uint64_t kSpare = 64 * kMiB;
  struct TFit {
    TMemoryRoom room;
    std::uint64_t bytes;
    std::uint64_t spare;
    bool fits;
  };
  // With 1 GiB of room and 64 MiB spare, 960 MiB fits exactly and one byte more does not. The two
  // rows with four bounds put the smallest second and then last, so a bound left out of Least()
  // there would let the request through. With 0 or 32 MiB of room the spare alone is too much, so
  // even 0 bytes are refused; the spare must be compared before it is subtracted, or 32 MiB - 64
  // MiB would wrap to a huge unsigned room. An empty room accepts even the largest 64-bit number.
  const TFit fits[] = {
      {{}, std::numeric_limits<std::uint64_t>::max(), kSpare, true},
      {{kGiB, {}, {}, {}}, kGiB - kSpare, kSpare, true},
      {{kGiB, {}, {}, {}}, kGiB - kSpare + 1, kSpare, false},
      {{kGiB, {}, {}, {}}, kGiB, 0, true},
      {{kGiB, {}, {}, {}}, kGiB + 1, 0, false},
      {{8 * kGiB, kGiB, 4 * kGiB, 2 * kGiB}, kGiB - kSpare + 1, kSpare, false},
      {{8 * kGiB, 4 * kGiB, 2 * kGiB, kGiB}, kGiB - kSpare + 1, kSpare, false},
      {{{}, {}, 3 * kGiB, {}}, 2 * kGiB, kSpare, true},
      {{{}, 0, {}, {}}, 0, kSpare, false},
      {{kSpare / 2, {}, {}, {}}, 1, kSpare, false},
  };
  for (const TFit& f : fits) {
    // The rows have no names, so the message prints the two numbers that identify them.
    EXPECT_EQ(FitsInRoom(f.room, f.bytes, f.spare), f.fits)
        << f.bytes << " bytes, " << f.spare << " spare";
  }
}

// The running system's room is read from the real /proc: the memory available there is less than
// the machine has, so that more than the machine has never fits.
TEST(RunningSystem, HasNoRoomForMoreThanTheMachinesMemory) {
  // Reading the room before the check below does no harm: a missing /proc/meminfo only leaves
  // `available` empty.
  const TMemoryRoom room = ReadMemoryRoom(RunningSystem());
  if (!RunningSystem().ReadFile("/proc/meminfo")) GTEST_SKIP() << "no /proc/meminfo here";
  // Must stop the test, not just note the failure: the next expectation dereferences `available`,
  // which is undefined when it is empty.
  ASSERT_TRUE(room.available.has_value()) << "MemAvailable not read from /proc/meminfo";
  const std::uint64_t physical = host::testing::MachineMemory();
  EXPECT_LE(*room.available, physical);
  // Least() is at most `available`, which is at most `physical`, so one byte more is refused even
  // with no spare, whatever cgroup or rlimit bounds the machine running the test has. Those can
  // only make the room smaller.
  EXPECT_FALSE(FitsInRoom(room, physical + 1, 0));
}

}  // namespace
}  // namespace host
