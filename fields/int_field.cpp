/*
 * Reads a field's text as a signed 32-bit integer in one pass over blanks, sign, base prefix and
 * digits, giving nullopt for anything else, trailing blanks included.
 */
#include "fields/int_field.h"

namespace fields {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;  // not a digit of any base
}

}  // namespace

std::optional<std::int32_t> ParseIntField(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  int base = 10;
  // The prefix follows the sign: "-$10" gives -16, while "$-10" fails because '-' is no digit.
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    i += 2;
  } else if (!rest.empty()) {
    switch (rest.front()) {
      case '$':
      case 'x':
      case 'X':
        base = 16;
        ++i;
        break;
      case '%':
        base = 2;
        ++i;
        break;
      case '&':
        base = 8;
        ++i;
        break;
      default:
        break;
    }
  }

  // Without this, an empty text, a lone sign or a bare "0x" would skip the loop and return 0.
  if (i == text.size()) return std::nullopt;  // no digits
  // The magnitude may reach 2^31 only for a negative number.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    // Checking after each digit keeps the 64-bit product from overflowing, however long the text.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace fields
