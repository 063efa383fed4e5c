// The two exact conversions that numbers go through, between a decimal and the
// binary double: reading (the double nearest to a decimal) and writing (the 16-digit
// decimal nearest to a double). Both round to nearest with ties to even, and both
// decide every value the same way on every machine: by a product with a 128-bit power
// of ten (text/powers_of_ten.h), and, for the values that lie too near halfway for
// the product to tell, by exact integers (text/big_integer.h). Private to the text
// module.
#pragma once

#include <cstdint>

#include "text/number_parts.h"

namespace kalmirox::text::detail {

// The exponents of ten whose significands of at most 18 digits give a double that is
// neither 0 nor too large (text/number_reading.cpp checks that before).
constexpr int lowestReadPower = -342;
constexpr int highestReadPower = 308;

// The product's way, for the significands and powers that one IEEE operation does not
// round exactly. `exactOnly` has the exact integers decide every value, as they do
// the few that the product leaves open: the tests' way to reach them at will.
double productNearestDouble(std::uint64_t significand, int power, bool exactOnly = false);

// The double nearest to significand * 10^power, ties to even.
// REQUIRES: significand != 0; lowestReadPower <= power <= highestReadPower; the value
// is below the largest finite double.
inline double nearestDouble(std::uint64_t significand, int power) {
  // Both operands exact, so the one rounding of the product or quotient is the only one.
  if (significand <= exactIntegerLimit && power >= -22 && power <= 22) {
    auto exact = static_cast<double>(significand);
    return power >= 0 ? exact * exactPowersOfTen[static_cast<std::size_t>(power)]
                      : exact / exactPowersOfTen[static_cast<std::size_t>(-power)];
  }
  return productNearestDouble(significand, power);
}

// The double nearest to digits / 10^fractionDigits with the sign, the way a reading
// takes a plain text's digits: +0 for digits that are all 0, whatever the sign, as for
// no digit at all. A text of 19 significant digits has no point (a plain text has 19
// bytes at most), and its last digit counts as 0, as in any reading; without a point
// the digits, below 10^19 < 2^64, are converted in one rounding.
// REQUIRES: digits < 10^19; fractionDigits from 0 to 18, 0 for 19 digits.
inline double plainDigitsValue(std::uint64_t digits, int fractionDigits, bool negative) {
  constexpr std::uint64_t nineteenDigits = 1'000'000'000'000'000'000;  // 10^18
  if (digits == 0) return 0.0;
  if (digits >= nineteenDigits) digits -= digits % 10;
  const double value =
      fractionDigits == 0 ? static_cast<double>(digits) : nearestDouble(digits, -fractionDigits);
  return negative ? -value : value;
}

inline double plainValue(const PlainDecimal& plain) {
  return plainDigitsValue(plain.digits, plain.fractionDigits, plain.negative);
}

// A double's magnitude rounded to 16 significant digits: digits * 10^(point - 16), or
// 0.d1...d16 * 10^point, with 10^15 <= digits < 10^16 (d1 is not "0").
struct SixteenDigits {
  std::uint64_t digits = 0;
  int point = 0;

  bool operator==(const SixteenDigits&) const = default;
};

// REQUIRES: magnitude finite and above 0. `exactOnly` as for productNearestDouble.
SixteenDigits sixteenDigits(double magnitude, bool exactOnly = false);

// A whole number n >= 1 rounded to 16 significant digits, ties to even, in integers:
// the digits of the double n where n is one.
SixteenDigits integerSixteenDigits(std::uint64_t n);

// The number text of a value whose magnitude rounds to `rounded`, with "-" in front
// where it is negative: putDoubleText's bytes for it (text/number_format.cpp).
char* putSixteenDigitsText(const SixteenDigits& rounded, bool negative, char* out);

}  // namespace kalmirox::text::detail
