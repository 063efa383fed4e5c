// The powers of ten that both number conversions scale by, as 128-bit significands:
// 10^k for every k that reading a text or writing a double can need. Private to the
// text module.
#pragma once

#include <array>
#include <cstddef>

#include "text/number_parts.h"

namespace kalmirox::text::detail {

// Reading: a significand below 10^19 times 10^q with q from -342 (below it every
// value lies under half the smallest subnormal) to 308 (above it every value
// overflows). Writing: 10^s with s from -294 (the largest doubles) to 340 (the
// smallest subnormals), which puts 16 digits before the point.
constexpr int lowestTenPower = -342;
constexpr int highestTenPower = 340;
constexpr std::size_t tenPowerCount = highestTenPower - lowestTenPower + 1;

// 10^k = (significand + d) * 2^exponent, 2^127 <= significand < 2^128, 0 <= d < 1:
// the significand is 10^k's 128 highest bits, the rest dropped. d is 0 (the product
// with the significand is exact) exactly when 5^k itself fits in 128 bits: k from 0
// to 55.
struct TenPower {
  UInt128 significand;
  int exponent;
  bool exact;
};

// The significands, worked out when the program is built (text/powers_of_ten.cpp).
extern const std::array<UInt128, tenPowerCount> tenPowerSignificands;

// floor(k * log2 10), for k from lowestTenPower to highestTenPower: 1741647 / 2^19
// lies just above log2 10, near enough for that range (text/powers_of_ten.cpp
// checks every k).
constexpr int floorLog2TenPower(int k) { return (k * 1741647) >> 19; }

// floor(e * log10 2), for e from -1100 to 1100: 78913 / 2^18 lies just below log10 2.
constexpr int floorLog10TwoPower(int e) { return (e * 78913) >> 18; }

// REQUIRES: lowestTenPower <= k <= highestTenPower.
inline TenPower tenPower(int k) {
  return {tenPowerSignificands[static_cast<std::size_t>(k - lowestTenPower)],
          floorLog2TenPower(k) - 127, k >= 0 && k <= 55};
}

}  // namespace kalmirox::text::detail
