// The table of 128-bit powers of ten, worked out exactly when the program is built.
#include "text/powers_of_ten.h"

#include <array>
#include <cstddef>

#include "text/big_integer.h"
#include "text/number_parts.h"

namespace kalmirox::text::detail {
namespace {

struct Table {
  std::array<UInt128, tenPowerCount> significands{};
  std::array<int, tenPowerCount> exponents{};  // of the significands' lowest bits
};

constexpr Table makeTable() {
  Table table;
  // k >= 0: the highest 128 bits of 10^k = 5^k * 2^k, those of 5^k.
  BigInteger power(1);
  for (int k = 0; k <= highestTenPower; ++k, power.multiply(5)) {
    const auto at = static_cast<std::size_t>(k - lowestTenPower);
    BigInteger scaled = power;
    if (power.bitWidth() < 128) scaled.shiftLeft(128 - power.bitWidth());
    table.significands[at] = scaled.leading128();
    table.exponents[at] = k + power.bitWidth() - 128;
  }
  // k = -j < 0: 10^-j = 2^x / 5^j * 2^(-x-j); with x = 127 + bit_width(5^j) the
  // quotient lies between 2^127 and 2^128 (5^j is no power of two), and it is
  // rounded down as the significand.
  power = BigInteger(5);
  for (int j = 1; j <= -lowestTenPower; ++j, power.multiply(5)) {
    const auto at = static_cast<std::size_t>(-j - lowestTenPower);
    const int x = 127 + power.bitWidth();
    BigInteger quotient(1);
    quotient.shiftLeft(x);
    quotient.divideByPowerOfFive(j);
    table.significands[at] = quotient.leading128();
    table.exponents[at] = -x - j;
  }
  return table;
}

constexpr Table table = makeTable();

// Every significand has its highest bit set, and the exponents are those of the
// formula that tenPower uses.
static_assert([] {
  for (int k = lowestTenPower; k <= highestTenPower; ++k) {
    const auto at = static_cast<std::size_t>(k - lowestTenPower);
    if (table.significands[at] >> 127 != 1) return false;
    if (table.exponents[at] != floorLog2TenPower(k) - 127) return false;
  }
  return true;
}());

// floorLog10TwoPower(e) is the k with 10^k <= 2^e < 10^(k+1): floor(log2 10^k) <= e
// and e < log2 10^(k+1), for every e that a double's exponent and the shifts of a
// subnormal's significand can give.
static_assert([] {
  for (int e = -1100; e <= 1100; ++e) {
    const int k = floorLog10TwoPower(e);
    if (k < lowestTenPower || k + 1 > highestTenPower) return false;
    const int low = table.exponents[static_cast<std::size_t>(k - lowestTenPower)] + 127;
    const int high = table.exponents[static_cast<std::size_t>(k + 1 - lowestTenPower)] + 127;
    // 10^k is no power of two but for k = 0, so 10^k <= 2^e is floor(log2 10^k) < e
    // (<= for k = 0), and 2^e < 10^(k+1) is e <= floor(log2 10^(k+1)) (e < 0 for
    // k + 1 = 0).
    if (k == 0 ? low > e : low >= e) return false;
    if (k + 1 == 0 ? e >= 0 : e > high) return false;
  }
  return true;
}());

}  // namespace

const std::array<UInt128, tenPowerCount> tenPowerSignificands = table.significands;

}  // namespace kalmirox::text::detail
