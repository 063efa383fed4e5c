// Numbers and texts: the numbers read from the front of texts, the 32-bit
// conversions, and the text forms that numbers are written in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "text/text_value.h"

namespace kalmirox::text {

// The number at the front of the text as a double. A text that holds no number
// reads as 0. Failure 6 for a magnitude of the largest finite double or more,
// failure 13 for a "%" or "&" type suffix that the number does not meet.
double readNumber(TextArg text);
// x rounded to the nearest integer, halves to even; failure 6 outside the 32-bit range.
std::int32_t toInteger32(double x);
// -1, 0 or 1 as a is less than, equal to or greater than b.
int compareInteger32(std::int32_t a, std::int32_t b);
// The low 32 bits of a * b, as a signed value. Never fails.
std::int32_t multiplyInteger32(std::int32_t a, std::int32_t b);
// 10 raised to e; exact for the whole numbers 0 to 9.
double powerOfTen(double e);

// ---- writing numbers as texts ---------------------------------------------------

// A number's text: a sign position ("-" or a blank) and its body. Not a store text:
// it lives only while the console writes it.
struct NumberText {
  std::array<char, 32> bytes{};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};

// The decimal digits of a number: |value| = digits * 10^exponent.
struct DecimalDigits {
  bool negative = false;
  std::array<char, 16> digits{};  // ASCII "0" to "9", `count` of them
  std::uint8_t count = 0;
  std::int16_t exponent = 0;
  std::string_view view() const { return {digits.data(), count}; }
};

NumberText formatInteger(std::int32_t value);  // 16-bit values take the same form
NumberText formatDouble(double value);
DecimalDigits decimalDigits(std::int32_t value);
DecimalDigits decimalDigits(double value);
// The digits rounded to `keep` significant digits, a half away from zero.
DecimalDigits roundDigits(const DecimalDigits& digits, int keep);

}  // namespace kalmirox::text
