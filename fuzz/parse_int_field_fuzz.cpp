// ParseIntField against a second, deliberately different reading of the same syntax: the prefix
// and sign are taken apart by hand and the digits go to std::from_chars in the chosen base, with
// the 32-bit range checked separately. Any input bytes, NULs and invalid UTF-8 included.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "fields/int_field.h"

namespace {

std::optional<std::int32_t> Reference(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X')) {
    base = 16;
    s.remove_prefix(1);
  } else if (!s.empty() && s.front() == '%') {
    base = 2;
    s.remove_prefix(1);
  } else if (!s.empty() && s.front() == '&') {
    base = 8;
    s.remove_prefix(1);
  }
  // An unsigned target: from_chars then takes no sign of its own, only digits of `base`.
  std::uint64_t magnitude = 0;
  const char* end = s.data() + s.size();
  const auto [stop, error] = std::from_chars(s.data(), end, magnitude, base);
  if (error != std::errc{} || stop != end) return std::nullopt;  // no digits, junk, or > 2^64
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(value);
}

void Print(const char* who, const std::optional<std::int32_t>& v) {
  if (v) {
    std::fprintf(stderr, "  %s: %ld\n", who, static_cast<long>(*v));
  } else {
    std::fprintf(stderr, "  %s: not a number\n", who);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = fields::ParseIntField(text);
  const std::optional<std::int32_t> want = Reference(text);
  if (got != want) {
    std::fprintf(stderr, "ParseIntField mismatch on %zu bytes:", size);
    for (std::size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02x", data[i]);
    std::fprintf(stderr, "\n");
    Print("ParseIntField", got);
    Print("reference", want);
    std::abort();
  }
  return 0;
}
