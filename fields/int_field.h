// Whole numbers as the user types them into the number fields. Pure: no toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fields {

// The value of `text` as a signed 32-bit integer, if it is one: optional leading blanks and
// tabs, an optional sign, an optional base prefix ("$", "x", "X", "0x", "0X" for hexadecimal,
// "%" for binary, "&" for octal), then one or more digits of that base and nothing else.
// Values outside the 32-bit range are not numbers.
std::optional<std::int32_t> ParseIntField(std::string_view text);

}  // namespace fields
