// The two exact conversions, byte for byte against the C library's (strtod and
// printf, which round correctly, to nearest with ties to even): reading a
// significand times a power of ten, and the 16 digits of a double. Random values
// over every binary exponent and every power of ten, the edges of the double range,
// the powers of ten themselves, and the values nearest to halfway: the exact ties,
// their neighbours, and the texts nearest to the midpoints of two doubles, where the
// product with a 128-bit power of ten leaves the rounding to exact integers. The
// exact integers are also held to the C library alone, over random values.
#include "text/number_core.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace kalmirox::text::detail {
namespace {

std::string bitsOf(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// significand * 10^power as strtod rounds it.
double referenceDouble(std::uint64_t significand, int power) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(significand), power);
  return std::strtod(text, nullptr);
}

// The 16 digits of a positive double as printf rounds them: "d.ddddddddddddddde+XX".
SixteenDigits referenceDigits(double magnitude) {
  char text[48];
  std::snprintf(text, sizeof text, "%.15e", magnitude);
  text[1] = text[0];
  return {std::strtoull(text + 1, nullptr, 10), std::atoi(text + 18) + 1};
}

constexpr double largestDouble = std::numeric_limits<double>::max();

// The readings the conversion is asked for: a value below the largest double, and
// not below 10^-324, under which the reading gives 0 before asking.
bool readable(std::uint64_t significand, int power) {
  const int digits = static_cast<int>(std::to_string(significand).size());
  if (digits + power < -323 || power < lowestReadPower || power > highestReadPower) return false;
  const double reference = referenceDouble(significand, power);
  // The largest double itself may stand for a value above it; such texts overflow.
  return reference < largestDouble;
}

class NumberCoreTest : public ::testing::Test {
 protected:
  void expectReads(std::uint64_t significand, int power) {
    if (!readable(significand, power)) return;
    ++compared_;
    const double expected = referenceDouble(significand, power);
    const double read = nearestDouble(significand, power);
    const double exactly = productNearestDouble(significand, power, true);
    if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(expected) ||
        std::bit_cast<std::uint64_t>(exactly) != std::bit_cast<std::uint64_t>(expected)) {
      ADD_FAILURE() << significand << "e" << power << ": read " << bitsOf(read) << ", exactly "
                    << bitsOf(exactly) << ", strtod " << bitsOf(expected);
    }
  }

  void expectDigits(double magnitude) {
    if (!(magnitude > 0) || !std::isfinite(magnitude)) return;
    ++compared_;
    const SixteenDigits expected = referenceDigits(magnitude);
    for (bool exactOnly : {false, true}) {
      const SixteenDigits shown = sixteenDigits(magnitude, exactOnly);
      if (shown.digits != expected.digits || shown.point != expected.point) {
        ADD_FAILURE() << bitsOf(magnitude) << (exactOnly ? " exactly" : "") << ": " << shown.digits
                      << " point " << shown.point << ", printf " << expected.digits << " point "
                      << expected.point;
      }
    }
  }

  // The double and both its neighbours.
  void expectDigitsAround(double magnitude) {
    expectDigits(magnitude);
    expectDigits(std::nextafter(magnitude, 0.0));
    expectDigits(std::nextafter(magnitude, std::numeric_limits<double>::infinity()));
  }

  std::mt19937_64 random_{20261225};
  int compared_ = 0;
};

TEST_F(NumberCoreTest, ReadingMatchesStrtodOverEveryPowerOfTen) {
  for (int i = 0; i < 1'500'000; ++i) {
    // 1 to 19 digits: a digit count first, then the digits, so that short ones come often.
    const int digits = 1 + static_cast<int>(random_() % 19);
    std::uint64_t significand = 0;
    for (int d = 0; d < digits; ++d) significand = significand * 10 + random_() % 10;
    if (significand == 0) continue;
    expectReads(significand, lowestReadPower + static_cast<int>(random_() % 651));
  }
  // Every power of ten with the significands at its edges.
  for (int power = lowestReadPower; power <= highestReadPower; ++power) {
    for (std::uint64_t significand :
         {std::uint64_t{1}, std::uint64_t{9'007'199'254'740'993},
          std::uint64_t{999'999'999'999'999'999}, std::uint64_t{9'999'999'999'999'999'999u}}) {
      expectReads(significand, power);
    }
  }
  EXPECT_GT(compared_, 1'000'000);
}

// The midpoint of two neighbouring doubles: exact ties, where the text holds it, and
// the 19-digit texts nearest to it and one unit away, which lie so near halfway
// that the product does not decide them.
TEST_F(NumberCoreTest, ReadingMatchesStrtodAtTheMidpointsOfDoubles) {
  for (int i = 0; i < 300'000; ++i) {
    double low = 0;
    do {
      low = std::bit_cast<double>(random_() >> 1);
    } while (!(low < largestDouble));
    const long double middle = (static_cast<long double>(low) +
                                std::nextafter(low, std::numeric_limits<double>::infinity())) /
                               2;  // exact: long double has 11 more bits
    char printed[48];
    std::snprintf(printed, sizeof printed, "%.18Le", middle);
    printed[1] = printed[0];
    const std::uint64_t nearest = std::strtoull(printed + 1, nullptr, 10);
    const int power = std::atoi(printed + 21) - 18;
    for (std::uint64_t significand : {nearest - 1, nearest, nearest + 1}) {
      expectReads(significand, power);
    }
  }
  // Exact ties: (2m + 1) * 2^(u - 1), halfway between m * 2^u and (m + 1) * 2^u,
  // whole up to 2^64, or with j = 1 - u decimals as (2m + 1) * 5^j * 10^-j.
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t m = (std::uint64_t{1} << 52) + random_() % (std::uint64_t{1} << 52);
    const int u = -4 + static_cast<int>(random_() % 16);
    const std::uint64_t odd = 2 * m + 1;
    if (u >= 1) {
      expectReads(odd << (u - 1), 0);
      continue;
    }
    std::uint64_t five = 1;
    for (int j = 0; j < 1 - u; ++j) five *= 5;
    if (odd > std::numeric_limits<std::uint64_t>::max() / five) continue;
    expectReads(odd * five, u - 1);
  }
  EXPECT_GT(compared_, 1'000'000);
}

TEST_F(NumberCoreTest, DigitsMatchPrintfOverEveryBinaryExponent) {
  // Every exponent of the doubles, the subnormals' included, with random significands.
  for (std::uint64_t biased = 0; biased < 2047; ++biased) {
    for (int i = 0; i < 700; ++i) {
      const std::uint64_t fraction = random_() & ((std::uint64_t{1} << 52) - 1);
      expectDigits(std::bit_cast<double>(biased << 52 | fraction));
    }
  }
  // Both sides of every power of two and of ten, and of where the 16 digits carry
  // into a 17th (99999999999999995 * 10^k, halfway to the next power of ten).
  for (int e = -1074; e <= 1023; ++e) expectDigitsAround(std::ldexp(1.0, e));
  for (int k = -323; k <= 308; ++k) {
    expectDigitsAround(referenceDouble(1, k));
    expectDigitsAround(referenceDouble(99'999'999'999'999'995, k - 17));
  }
  // The largest doubles and the smallest subnormals.
  for (std::uint64_t i = 1; i < 2000; ++i) {
    expectDigits(std::bit_cast<double>(std::bit_cast<std::uint64_t>(largestDouble) - i));
    expectDigits(std::bit_cast<double>(i));
  }
  // Whole numbers: every count of digits up to 2^64, and the integers around 2^53.
  for (int i = 0; i < 200'000; ++i) {
    expectDigits(static_cast<double>(random_() >> (random_() % 64)));
    expectDigits(static_cast<double>((std::uint64_t{1} << 53) - 1000 + random_() % 2000));
  }
  EXPECT_GT(compared_, 1'800'000);
}

// Doubles exactly halfway between two 16-digit decimals go to the even one; one
// unit in the last place away they are no ties, and round to the nearer. Such ties
// are d / 2 / 10^s with d an odd multiple of 5^s: c * 2^(-s-1) for an odd c.
TEST_F(NumberCoreTest, DigitsOfTiesGoToEvenAndTheirNeighboursToTheNearer) {
  int ties = 0;
  for (int s = 0; s <= 23; ++s) {
    std::uint64_t five = 1;
    for (int j = 0; j < s; ++j) five *= 5;
    // 2 * 10^15 < c * 5^s < 2 * 10^16, and c < 2^53 to be a double's significand.
    const std::uint64_t lowest = 2'000'000'000'000'000 / five + 1;
    const std::uint64_t highest =
        std::min<std::uint64_t>(20'000'000'000'000'000 / five, std::uint64_t{1} << 53);
    for (int i = 0; i < 2000 && lowest < highest; ++i) {
      const std::uint64_t c = (lowest + random_() % (highest - lowest)) | 1;
      if (c >= highest || c * five >= 20'000'000'000'000'000) continue;
      const double tie = std::ldexp(static_cast<double>(c), -s - 1);
      const SixteenDigits shown = sixteenDigits(tie);
      EXPECT_EQ(shown.digits % 2, 0u) << bitsOf(tie);
      expectDigitsAround(tie);
      ++ties;
    }
  }
  // The example of a whole tie: 1234567890123456.5 and its neighbours.
  expectDigitsAround(1234567890123456.5);
  EXPECT_EQ(sixteenDigits(1234567890123456.5).digits, 1234567890123456u);
  EXPECT_EQ(sixteenDigits(1234567890123457.5).digits, 1234567890123458u);
  EXPECT_GT(ties, 20'000);
}

// Whole numbers rounded in integers, for every count of dropped digits: ties (which
// no double above 2^53 is, so the doubles above never show them) go to the even
// neighbour, the rest to the nearer, and nines carry into a new digit.
TEST(IntegerSixteenDigitsTest, RoundsToNearestWithTiesToEven) {
  const struct {
    std::uint64_t n;
    SixteenDigits shown;
  } cases[] = {
      {1, {1'000'000'000'000'000, 1}},
      {4711, {4'711'000'000'000'000, 4}},
      {9'999'999'999'999'999, {9'999'999'999'999'999, 16}},
      {12'345'678'901'234'565, {1'234'567'890'123'456, 17}},  // a tie, to even: down
      {12'345'678'901'234'575, {1'234'567'890'123'458, 17}},  // a tie, to even: up
      {12'345'678'901'234'566, {1'234'567'890'123'457, 17}},
      {123'456'789'012'345'650, {1'234'567'890'123'456, 18}},
      {123'456'789'012'345'750, {1'234'567'890'123'458, 18}},
      {123'456'789'012'345'649, {1'234'567'890'123'456, 18}},
      {1'234'567'890'123'456'500, {1'234'567'890'123'456, 19}},
      {1'234'567'890'123'457'500, {1'234'567'890'123'458, 19}},
      {12'345'678'901'234'565'000u, {1'234'567'890'123'456, 20}},
      {12'345'678'901'234'575'000u, {1'234'567'890'123'458, 20}},
      {99'999'999'999'999'995, {1'000'000'000'000'000, 18}},  // a tie carried: 10^17
      {99'999'999'999'999'994, {9'999'999'999'999'999, 17}},
      {~std::uint64_t{0}, {1'844'674'407'370'955, 20}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(integerSixteenDigits(c.n), c.shown) << c.n;
  }
}

}  // namespace
}  // namespace kalmirox::text::detail
