// Both conversions scale by a power of ten, 10^k = (T + d) * 2^t with T the 128-bit
// significand of text/powers_of_ten.h and 0 <= d < 1, and round the scaled value to
// an integer: reading to the 53 bits of a double's significand (fewer for a
// subnormal), writing to 16 decimal digits.
//
// The value to round is x * 10^k for a 64-bit x with its highest bit set (a decimal
// significand, or a double's, shifted up). The product Z = x * T, of 192 bits, is the
// scaled value when d = 0; otherwise the scaled value lies strictly between Z and
// Z + x, and x < 2^64. The integer above the cut is then the same for both ends
// unless the bits below the cut lie within 2^64 of half a unit: a value within
// 2^(64 - cut) units of halfway (the cut is 74 bits or more below Z's top), and only
// there are the exact integers asked. A tie, a value exactly halfway, arises only
// where d = 0: then it is seen as such and goes to the even integer.
#include "text/number_core.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "text/big_integer.h"
#include "text/number_parts.h"
#include "text/powers_of_ten.h"

namespace kalmirox::text::detail {
namespace {

// high * 2^64 + low.
struct Product {
  UInt128 high;
  std::uint64_t low;
};

Product multiply(std::uint64_t x, UInt128 significand) {
  const UInt128 low = UInt128{x} * static_cast<std::uint64_t>(significand);
  // No carry out of the 192 bits: x * significand < 2^192.
  const UInt128 high = UInt128{x} * static_cast<std::uint64_t>(significand >> 64) + (low >> 64);
  return {high, static_cast<std::uint64_t>(low)};
}

enum class Rounding : std::uint8_t { down, up, tie, open };

// How the scaled value rounds at `cut` bits above the product's 64 lowest: the
// integer above the cut (high >> cut) stays, grows by one, is halfway (`exact` only),
// or is left open. REQUIRES: 1 <= cut <= 127.
Rounding roundingAt(const Product& z, int cut, bool exact, std::uint64_t x) {
  const UInt128 rest = z.high & ((UInt128{1} << cut) - 1);
  const UInt128 half = UInt128{1} << (cut - 1);
  if (exact) {
    if (rest != half) return rest > half ? Rounding::up : Rounding::down;
    return z.low != 0 ? Rounding::up : Rounding::tie;
  }
  // The value lies strictly between Z and Z + x.
  if (rest >= half) return Rounding::up;
  if (rest + 1 < half || (rest + 1 == half && z.low <= 0 - x)) return Rounding::down;
  return Rounding::open;
}

// -1, 0 or 1 as a * 5^aFive * 2^aTwo is less than, equal to or greater than
// b * 5^bFive * 2^bTwo. REQUIRES: aFive, bFive >= 0.
int compareExactly(std::uint64_t a, int aFive, int aTwo, std::uint64_t b, int bFive, int bTwo) {
  BigInteger left(a);
  BigInteger right(b);
  left.multiplyByPowerOfFive(aFive);
  right.multiplyByPowerOfFive(bFive);
  if (aTwo > bTwo) {
    left.shiftLeft(aTwo - bTwo);
  } else {
    right.shiftLeft(bTwo - aTwo);
  }
  return compare(left, right);
}

// n rounded up by `rounding`, the open case decided by the sign of the exact
// comparison of the value with n + 1/2.
template <class CompareWithHalf>
std::uint64_t rounded(std::uint64_t n, Rounding rounding, CompareWithHalf compareWithHalf) {
  if (rounding == Rounding::open) {
    const int order = compareWithHalf(n);
    rounding = order > 0 ? Rounding::up : order < 0 ? Rounding::down : Rounding::tie;
  }
  switch (rounding) {
    case Rounding::up:
      return n + 1;
    case Rounding::tie:
      return n + (n & 1);
    case Rounding::down:
    case Rounding::open:
      break;
  }
  return n;
}

constexpr int significandBits = 52;        // below the hidden one
constexpr int lowestUnitExponent = -1074;  // of the smallest subnormal

constexpr std::uint64_t lowestSixteenDigits = 1'000'000'000'000'000;   // 10^15
constexpr std::uint64_t beyondSixteenDigits = 10'000'000'000'000'000;  // 10^16

// n / 10^K rounded to nearest, ties to even; each K is a division by a constant.
template <int K>
std::uint64_t dividedRounded(std::uint64_t n) {
  constexpr std::uint64_t divisor = powersOfTen[K];
  const std::uint64_t quotient = n / divisor;
  const std::uint64_t rest = n % divisor;
  const std::uint64_t half = divisor / 2;
  // 0 or 1 without a branch: ids round up or down at random.
  return quotient + ((rest > half) | ((rest == half) & (quotient & 1)));
}

}  // namespace

SixteenDigits integerSixteenDigits(std::uint64_t n) {
  const int count = digitCount(n);
  std::uint64_t digits = 0;
  switch (count) {
    case 17:
      digits = dividedRounded<1>(n);
      break;
    case 18:
      digits = dividedRounded<2>(n);
      break;
    case 19:
      digits = dividedRounded<3>(n);
      break;
    case 20:
      digits = dividedRounded<4>(n);
      break;
    default:  // 16 digits or fewer: exact
      return {n * powersOfTen[static_cast<std::size_t>(16 - count)], count};
  }
  if (digits == beyondSixteenDigits) return {lowestSixteenDigits, count + 1};
  return {digits, count};
}

namespace {

// A whole number m * 2^e below 2^64 rounded to 16 digits in integers; nothing for
// any other. Ids and codes of up to 19 digits read as such doubles.
std::optional<SixteenDigits> wholeSixteenDigits(std::uint64_t m, int e) {
  if (e > 11 || (e < 0 && (e <= -53 || std::countr_zero(m) < -e))) return std::nullopt;
  return integerSixteenDigits(e >= 0 ? m << e : m >> -e);
}

}  // namespace

double productNearestDouble(std::uint64_t significand, int power, bool exactOnly) {
  const int shift = std::countl_zero(significand);
  const std::uint64_t x = significand << shift;
  const TenPower ten = tenPower(power);
  const Product z = multiply(x, ten.significand);
  // value = Z * 2^scale, and Z's highest bit is bit 190 or 191.
  const int scale = ten.exponent - shift;
  const int top = 190 + static_cast<int>(z.high >> 127);
  // The result's unit, 2^unit: 53 bits below the value's highest, or the subnormals'.
  const int unit = std::max(top + scale - significandBits, lowestUnitExponent);
  const int cut = unit - scale - 64;
  // Below half the smallest subnormal but for a few bits, the cut passes the product
  // and the exact comparison alone decides (on 0).
  const bool inProduct = cut < 128;
  const std::uint64_t n = inProduct ? static_cast<std::uint64_t>(z.high >> cut) : 0;
  const Rounding rounding =
      inProduct && !exactOnly ? roundingAt(z, cut, ten.exact, x) : Rounding::open;
  // value vs (2n + 1) * 2^(unit - 1).
  const std::uint64_t m = rounded(n, rounding, [&](std::uint64_t below) {
    return power >= 0 ? compareExactly(significand, power, power, 2 * below + 1, 0, unit - 1)
                      : compareExactly(significand, 0, power, 2 * below + 1, -power, unit - 1);
  });
  // A normal double's bits are its biased exponent, unit + 1075, above the 52 bits
  // of m - 2^52; a subnormal's are m, with unit -1074. Both are (unit + 1074) * 2^52
  // + m, and so is m = 2^53, carried into the next exponent.
  return std::bit_cast<double>(
      (static_cast<std::uint64_t>(unit - lowestUnitExponent) << significandBits) + m);
}

SixteenDigits sixteenDigits(double magnitude, bool exactOnly) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> significandBits);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << significandBits) - 1);
  // magnitude = m * 2^e.
  const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t{1} << significandBits;
  const int e = biased == 0 ? lowestUnitExponent : biased - 1075;
  if (!exactOnly) {
    if (std::optional<SixteenDigits> whole = wholeSixteenDigits(m, e)) return *whole;
  }
  const int shift = std::countl_zero(m);
  const std::uint64_t x = m << shift;
  const int scale = e - shift;  // magnitude = x * 2^scale, in [2^(63 + scale), 2^(64 + scale))
  // 10^(point - 1) <= 2^(63 + scale) <= magnitude < 2^(64 + scale) < 2 * 10^point: the
  // point is this or one more.
  int point = floorLog10TwoPower(63 + scale) + 1;
  for (;;) {
    const int s = 16 - point;  // Y = magnitude * 10^s, from 10^15 to 2 * 10^16
    const TenPower ten = tenPower(s);
    const Product z = multiply(x, ten.significand);
    // Y = Z * 2^(scale + exponent); its unit lies 70 to 78 bits above the product's
    // 64 lowest.
    const int cut = -(scale + ten.exponent) - 64;
    const auto n = static_cast<std::uint64_t>(z.high >> cut);
    if (n >= beyondSixteenDigits) {  // 17 digits before the point
      ++point;
      continue;
    }
    // Y vs n + 1/2, that is 2Y vs 2n + 1.
    const Rounding rounding = exactOnly ? Rounding::open : roundingAt(z, cut, ten.exact, x);
    std::uint64_t digits = rounded(n, rounding, [&](std::uint64_t below) {
      return s >= 0 ? compareExactly(m, s, e + s + 1, 2 * below + 1, 0, 0)
                    : compareExactly(m, 0, e + s + 1, 2 * below + 1, -s, 0);
    });
    if (digits == beyondSixteenDigits) {  // carried through all 16 digits
      digits = lowestSixteenDigits;
      ++point;
    }
    return {digits, point};
  }
}

}  // namespace kalmirox::text::detail
