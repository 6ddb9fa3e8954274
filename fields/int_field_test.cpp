/*
 * Holds ParseIntField to two tables. One pairs texts with the value they must give, the other
 * lists texts that must give nullopt. The loops use EXPECT_EQ, so a failing row does not hide the
 * rows after it, and print the text in quotes so that blanks show.
 */
#include "fields/int_field.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace fields {

namespace {

struct TCase {
  std::string text;
  std::optional<std::int32_t> value;  // nullopt: not a number
};

TEST(ParseIntField, AcceptsEverySyntaxItDocuments) {
  // Digits after a prefix are a magnitude, not a bit pattern: -$80000000 is the minimum, while
  // $80000000 is rejected below. Leading zeros mean neither octal nor overflow.
  const TCase cases[] = {
      {"0", 0},
      {"7", 7},
      {"  7", 7},
      {"\t \t7", 7},
      {"+7", 7},
      {"-3", -3},
      {"$10", 16},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"$ff", 255},
      {"$FF", 255},
      {"-$10", -16},
      {"+0x1f", 31},
      {"%101", 5},
      {"-%1", -1},
      {"&17", 15},
      {"007", 7},
      {"0x0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", std::numeric_limits<std::int32_t>::min()},
      {"%1111111111111111111111111111111", 2147483647},
      {"00000000000000000000000000000000012", 12},
  };
  for (const TCase& c : cases) EXPECT_EQ(ParseIntField(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseIntField, RejectsWhatIsNotANumber) {
  // The NUL row gives its length, 2, because a string built from the literal alone would stop at
  // the NUL and be a valid 7.
  const std::string rejected[] = {
      "",
      " ",
      "\t",
      "abc",
      "7 ",
      "7\t",
      " 7 ",
      "+",
      "-",
      "$",
      "0x",
      "x",
      "%",
      "&",
      "--7",
      "+-7",
      "- 7",
      "$-10",
      "0x-1",
      "%2",
      "&8",
      "$g",
      "1a",
      "12.5",
      "1e3",
      "\n7",
      "7\n",
      "0b101",
      "0xx1",
      "00x10",
      "x0x1",
      "٣",
      "７",
      "\xff",
      std::string("7\0", 2),
      "2147483648",
      "-2147483649",
      "$80000000",
      "99999999999999999999",
      "$FFFFFFFF",
  };
  for (const std::string& text : rejected)
    EXPECT_EQ(ParseIntField(text), std::nullopt) << '"' << text << '"';
}

}  // namespace

}  // namespace fields
