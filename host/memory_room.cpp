#include "host/memory_room.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace host {
namespace {

using TBytes = std::uint64_t;

// No machine has an exabyte: a limit above this is the kernel's way of writing "none" (cgroup v1
// writes 9223372036854771712, a page-rounded INT64_MAX).
constexpr TBytes kNoLimitAbove = TBytes{1} << 60;

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
}

std::optional<TBytes> Number(std::string_view text) {
  text = Trim(text);
  TBytes value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// A limit file: nothing for "max", for an absurd value or for what is not a number.
std::optional<TBytes> Limit(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto value = Number(*text);
  if (!value || *value >= kNoLimitAbove) return std::nullopt;
  return value;
}

// The rest of the first line that starts with `key` and then `separator`, in a file of such
// lines (/proc/meminfo, /proc/self/status, a cgroup's memory.stat).
std::optional<std::string> FieldText(const std::optional<std::string>& text, std::string_view key,
                                     char separator) {
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == separator) {
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

// "Key:   123 kB" in /proc/meminfo or /proc/self/status, in bytes.
std::optional<TBytes> KibField(const std::optional<std::string>& text, std::string_view key) {
  const auto field = FieldText(text, key, ':');
  if (!field) return std::nullopt;
  std::string_view value = Trim(*field);
  if (value.ends_with("kB")) value = Trim(value.substr(0, value.size() - 2));
  const auto kib = Number(value);
  if (!kib || *kib >= kNoLimitAbove / 1024) return std::nullopt;
  return *kib * 1024;
}

// "key 123" in a cgroup's memory.stat.
std::optional<TBytes> StatField(const std::optional<std::string>& text, std::string_view key) {
  const auto field = FieldText(text, key, ' ');
  return field ? Number(*field) : std::nullopt;
}

std::optional<TBytes> Smaller(std::optional<TBytes> a, std::optional<TBytes> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Room under a limit with `used` taken; the limit itself when the use cannot be read.
TBytes Left(TBytes limit, std::optional<TBytes> used) {
  return used ? limit - std::min(limit, *used) : limit;
}

std::vector<std::string_view> Split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// mountinfo writes a blank, a tab, a newline and a backslash in a path as \040 \011 \012 \134.
std::string Unescape(std::string_view s) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

enum class TCgroupVersion { kV1, kV2 };

// The folder of the process's memory cgroup of one version, found as the kernel names it in
// /proc/self/cgroup ("N:memory:/path" in v1, "0::/path" in v2) below the mount that shows that
// hierarchy (/proc/self/mountinfo; the mount's root tells which part of the path it hides, as in
// a container). Also the mount point, where the walk up the groups stops.
struct TCgroupFolder {
  std::string group;
  std::string mount;
};

std::optional<TCgroupFolder> FindCgroup(const TSystemState& system, TCgroupVersion version) {
  const auto cgroups = system.ReadFile("/proc/self/cgroup");
  const auto mounts = system.ReadFile("/proc/self/mountinfo");
  if (!cgroups || !mounts) return std::nullopt;

  std::optional<std::string> path;
  std::istringstream cgroupLines(*cgroups);
  for (std::string line; std::getline(cgroupLines, line);) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const bool match = version == TCgroupVersion::kV2
                           ? line.starts_with("0::")
                           : std::ranges::count(Split(controllers, ','), "memory") > 0;
    if (match) {
      path = line.substr(second + 1);
      break;
    }
  }
  if (!path) return std::nullopt;

  std::istringstream mountLines(*mounts);
  for (std::string line; std::getline(mountLines, line);) {
    const auto fields = Split(line, ' ');
    const auto dash = std::ranges::find(fields, "-");
    if (dash == fields.end() || fields.end() - dash < 4 || dash - fields.begin() < 5) continue;
    const std::string_view type = dash[1];
    const bool match =
        version == TCgroupVersion::kV2
            ? type == "cgroup2"
            : type == "cgroup" && std::ranges::count(Split(dash[3], ','), "memory") > 0;
    if (!match) continue;
    std::string root = Unescape(fields[3]);
    if (root == "/") root.clear();
    if (!path->starts_with(root) || (path->size() > root.size() && (*path)[root.size()] != '/')) {
      continue;  // this mount does not show the process's group
    }
    const std::string mount = Unescape(fields[4]);
    return TCgroupFolder{mount + path->substr(root.size()), mount};
  }
  return std::nullopt;
}

// The least room in the group and every group above it up to the mount: a parent's limit holds
// for its children too.
std::optional<TBytes> CgroupRoom(const TSystemState& system, TCgroupVersion version) {
  const auto folder = FindCgroup(system, version);
  if (!folder) return std::nullopt;
  const char* limitFile = version == TCgroupVersion::kV2 ? "/memory.max" : "/memory.limit_in_bytes";
  const char* usageFile =
      version == TCgroupVersion::kV2 ? "/memory.current" : "/memory.usage_in_bytes";
  // The usage counts the group's page cache, and a group that has read or written files sits
  // near its limit with it; the kernel drops the inactive part of it first when the group needs
  // room, so that part is room too (as container tools count a group's working set).
  const char* cacheKey = version == TCgroupVersion::kV2 ? "inactive_file" : "total_inactive_file";
  std::optional<TBytes> room;
  std::string group = folder->group;
  while (true) {
    while (group.size() > 1 && group.ends_with('/')) group.pop_back();
    if (const auto limit = Limit(system.ReadFile(group + limitFile))) {
      const auto usageText = system.ReadFile(group + usageFile);
      auto used = usageText ? Number(*usageText) : std::nullopt;
      if (used) {
        const auto cache = StatField(system.ReadFile(group + "/memory.stat"), cacheKey);
        *used -= std::min(*used, cache.value_or(0));
      }
      room = Smaller(room, Left(*limit, used));
    }
    if (group.size() <= folder->mount.size()) return room;
    group.erase(group.rfind('/'));
    if (group.size() < folder->mount.size()) return room;
  }
}

std::optional<TBytes> RlimitRoom(const TSystemState& system, TRlimit resource,
                                 std::string_view usedKey) {
  const auto limit = system.SoftLimit(resource);
  if (!limit || *limit >= kNoLimitAbove) return std::nullopt;
  return Left(*limit, KibField(system.ReadFile("/proc/self/status"), usedKey));
}

class TRunning final : public TSystemState {
 public:
  std::optional<std::string> ReadFile(const std::string& path) const override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
  }
  std::optional<std::uint64_t> SoftLimit(TRlimit resource) const override {
    rlimit limit{};
    if (getrlimit(resource == TRlimit::kAddressSpace ? RLIMIT_AS : RLIMIT_DATA, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
  }
};

}  // namespace

const TSystemState& RunningSystem() {
  static const TRunning kRunning;
  return kRunning;
}

std::optional<std::uint64_t> TMemoryRoom::Least() const {
  return Smaller(Smaller(available, cgroup), Smaller(addressSpace, data));
}

TMemoryRoom ReadMemoryRoom(const TSystemState& system) {
  TMemoryRoom room;
  room.available = KibField(system.ReadFile("/proc/meminfo"), "MemAvailable");
  room.cgroup =
      Smaller(CgroupRoom(system, TCgroupVersion::kV1), CgroupRoom(system, TCgroupVersion::kV2));
  room.addressSpace = RlimitRoom(system, TRlimit::kAddressSpace, "VmSize");
  room.data = RlimitRoom(system, TRlimit::kData, "VmData");
  return room;
}

bool FitsInRoom(const TMemoryRoom& room, std::uint64_t bytes, std::uint64_t spare) {
  const auto least = room.Least();
  if (!least) return true;
  return *least >= spare && bytes <= *least - spare;
}

}  // namespace host
