// The text forms of numbers: integers, the 16 significant digits of a double with
// its fixed and exponent forms, the non-finite forms, and the decimal digits that
// digit fields are filled from.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/lower_state.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using failure::FailureCode;
using failure::RunFailure;

// The correctly rounded 16 significant digits of |x| as the C library prints them,
// trailing zeros dropped, with the exponent of the last digit kept.
struct ReferenceDigits {
  std::string digits;
  int exponent = 0;     // |x| ~ digits * 10^exponent
  std::string decimal;  // the 16-digit decimal as "%.15e" writes it
};

ReferenceDigits referenceDigits(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15e", std::fabs(x));
  ReferenceDigits reference;
  reference.decimal = buffer;
  std::string text = buffer;
  std::size_t letter = text.find('e');
  reference.digits = text.substr(0, 1) + text.substr(2, letter - 2);
  int printedExponent = std::atoi(text.c_str() + letter + 1);
  while (reference.digits.size() > 1 && reference.digits.back() == '0') {
    reference.digits.pop_back();
  }
  reference.exponent = printedExponent - static_cast<int>(reference.digits.size()) + 1;
  return reference;
}

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

class NumberFormatTest : public ::testing::Test {
 protected:
  // The digits are the C library's correctly rounded 16 digits, and the text reads
  // back as the double nearest that 16-digit decimal.
  void expectCorrectlyRounded(double x) {
    ReferenceDigits reference = referenceDigits(x);
    SCOPED_TRACE(reference.decimal);
    DecimalDigits digits = decimalDigits(x);
    EXPECT_EQ(digits.view(), reference.digits);
    EXPECT_EQ(digits.exponent, reference.exponent);
    EXPECT_EQ(digits.negative, x < 0);

    NumberText text = formatDouble(x);
    EXPECT_EQ(text.bytes[0], x < 0 ? '-' : ' ');
    double nearest = std::strtod(reference.decimal.c_str(), nullptr);
    if (std::isinf(nearest)) return;  // a 16-digit decimal beyond the largest double
    try {
      EXPECT_EQ(std::fabs(readNumber(text.view())), nearest) << text.view();
    } catch (const RunFailure& failure) {
      // Decimals above the largest double read as failure 6.
      EXPECT_EQ(failure.code(), FailureCode::overflow) << text.view();
      EXPECT_GE(nearest, std::numeric_limits<double>::max()) << text.view();
    }
  }

  support::TextState state;
};

TEST_F(NumberFormatTest, IntegersHaveASignPositionAndNoLeadingZeros) {
  const struct {
    std::int32_t value;
    std::string_view text;
  } cases[] = {
      {0, " 0"},
      {-1, "-1"},
      {9, " 9"},
      {10, " 10"},
      {100, " 100"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {2147483647, " 2147483647"},
      {-2147483647 - 1, "-2147483648"},
      {-999999999, "-999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatInteger(c.value).view(), c.text);
  }
}

TEST_F(NumberFormatTest, IntegerDigitsKeepTheirTrailingZeros) {
  const struct {
    std::int32_t value;
    bool negative;
    std::string_view digits;
  } cases[] = {
      {0, false, "0"},
      {100, false, "100"},
      {-5, true, "5"},
      {-2147483647 - 1, true, "2147483648"},
      {2147483647, false, "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DecimalDigits digits = decimalDigits(c.value);
    EXPECT_EQ(digits.negative, c.negative);
    EXPECT_EQ(digits.view(), c.digits);
    EXPECT_EQ(digits.exponent, 0);
  }
}

TEST_F(NumberFormatTest, DoublesShowSixteenSignificantDigits) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {0.1 + 0.2, " .3"},
      {1.0 / 3.0, " .3333333333333333"},
      {2.0 / 3.0, " .6666666666666666"},
      {-0.5, "-.5"},
      {12.5, " 12.5"},
      {123.45, " 123.45"},
      {100, " 100"},
      {-42, "-42"},
      {99.99, " 99.98999999999999"},
      {1234567.89, " 1234567.89"},
      {0.00001, " .00001"},
      {0.1234567890123456, " .1234567890123456"},
      {1234567890123456.0, " 1234567890123456"},
      {9999999999999998.0, " 9999999999999998"},
      {123456.0, " 123456"},
      {-4711.0, "-4711"},
      {0.1, " .1"},
      {1000000000000001.0, " 1000000000000001"},
      {9007199254740991.0, " 9007199254740991"},
      {9007199254740992.0, " 9007199254740992"},  // 2^53: the last whole number all exact
      {9007199254740994.0, " 9007199254740994"},
      {18014398509481984.0, " 1.801439850948198D+16"},  // 2^54: its 17th digit rounds
      {999999999999999.9, " 999999999999999.9"},
      {std::nextafter(1.0, 0.0), " .9999999999999999"},
      // These doubles lie just below the power of ten, and their rounding carries
      // through all 16 digits.
      {1e-6, " .000001"},
      {1e-305, " 1D-305"},
      {9999999999999999.0, " 1D+16"},  // the double is 10^16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(referenceDigits(c.value).decimal);
    EXPECT_EQ(formatDouble(c.value).view(), c.text);
  }
}

// Fixed while the point lies at most 16 places from either end of the digits.
TEST_F(NumberFormatTest, FixedAndExponentFormsSwitchAtSixteenPlaces) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {1.5e16, " 1.5D+16"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      {123456789012345678.0, " 1.234567890123457D+17"},
      {1e-16, " .0000000000000001"},
      {1.2e-15, " .0000000000000012"},
      {1.23e-15, " 1.23D-15"},
      {1.5e-16, " 1.5D-16"},
      {1e-17, " 1D-17"},
      {1e-7, " .0000001"},
      {0.01234567890123456, " 1.234567890123456D-02"},
      {1.234567890123456e-9, " 1.234567890123456D-09"},
      {1.234567890123456e-10, " 1.234567890123456D-10"},  // two exponent digits, no padding
      {-1e300, "-1D+300"},
      {1e100, " 1D+100"},
      {1e-100, " 1D-100"},
      {1e99, " 1D+99"},
      {std::numeric_limits<double>::max(), " 1.797693134862316D+308"},
      {std::numeric_limits<double>::min(), " 2.225073858507201D-308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
      {-std::numeric_limits<double>::denorm_min(), "-4.940656458412465D-324"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(referenceDigits(c.value).decimal);
    EXPECT_EQ(formatDouble(c.value).view(), c.text);
  }
}

// From 1 to 16 digits, with the point after them and in front of them.
TEST_F(NumberFormatTest, EveryDigitCountShowsAllItsDigits) {
  const std::string all = "1234567891234567";  // no zero: none is dropped
  for (std::size_t n = 1; n <= all.size(); ++n) {
    std::string digits = all.substr(0, n);
    SCOPED_TRACE(digits);
    EXPECT_EQ(formatDouble(std::strtod(digits.c_str(), nullptr)).view(), " " + digits);
    std::string fraction = "." + digits;
    EXPECT_EQ(formatDouble(std::strtod(fraction.c_str(), nullptr)).view(), " " + fraction);
  }
}

TEST_F(NumberFormatTest, NonFiniteValues) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {std::numeric_limits<double>::infinity(), " 1.#INF"},
      {-std::numeric_limits<double>::infinity(), "-1.#INF"},
      {fromBits(0xFFF8'0000'0000'0000), "-1.#IND"},
      {fromBits(0x7FF8'0000'0000'0000), " 1.#NAN"},
      {fromBits(0xFFF8'0000'0000'0001), "-1.#NAN"},
      {fromBits(0x7FF0'0000'0000'0001), " 1.#NAN"},
      {fromBits(0xFFF0'0000'0000'0001), "-1.#NAN"},
      {fromBits(0xFFFF'FFFF'FFFF'FFFF), "-1.#NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::bit_cast<std::uint64_t>(c.value));
    EXPECT_EQ(formatDouble(c.value).view(), c.text);
  }
}

TEST_F(NumberFormatTest, DoubleDigitsAreTheSixteenWithTheExponentOfTheLast) {
  const struct {
    double value;
    bool negative;
    std::string_view digits;
    int exponent;
  } cases[] = {
      {0.0, false, "0", 0},
      {-0.0, false, "0", 0},
      {12.5, false, "125", -1},
      {-2.5, true, "25", -1},
      {1e15, false, "1", 15},
      {0.1 + 0.2, false, "3", -1},
      {99.99, false, "9998999999999999", -14},
      {std::numeric_limits<double>::max(), false, "1797693134862316", 293},
      {std::numeric_limits<double>::denorm_min(), false, "4940656458412465", -339},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DecimalDigits digits = decimalDigits(c.value);
    EXPECT_EQ(digits.negative, c.negative);
    EXPECT_EQ(digits.view(), c.digits);
    EXPECT_EQ(digits.exponent, c.exponent);
  }
}

DecimalDigits makeDigits(std::string_view digits, int exponent, bool negative = false) {
  DecimalDigits made;
  made.negative = negative;
  digits.copy(made.digits.data(), digits.size());
  made.count = static_cast<std::uint8_t>(digits.size());
  made.exponent = static_cast<std::int16_t>(exponent);
  return made;
}

TEST_F(NumberFormatTest, RoundDigitsRoundsAHalfAwayFromZero) {
  const struct {
    std::string_view digits;
    int exponent;
    int keep;
    std::string_view rounded;
    int roundedExponent;
  } cases[] = {
      {"125", -1, 2, "13", 0},  // 12.5 to the units
      {"124", -1, 2, "12", 0},
      {"125", -1, 3, "125", -1},
      {"1200", 0, 16, "12", 2},  // enough digits: only trailing zeros go
      {"100", 0, 3, "1", 2},
      {"0", 0, 5, "0", 0},  // the last digit stays
      {"1299", -2, 2, "13", 0},
      {"1996", 0, 3, "2", 3},  // carried nines are dropped
      {"9996", 0, 3, "1", 4},  // every kept digit carries
      {"999", 0, 2, "1", 3},
      {"5", -1, 0, "1", 0},  // .5 to the units: 1
      {"96", -2, 0, "1", 0},
      {"4", -1, 0, "0", 0},  // .4 to the units: 0
      {"4999999999999999", -16, 0, "0", 0},
      {"5678", -2, 0, "1", 2},
      {"1234567890123456", -10, 6, "123457", 0},
      {"1234565", -6, 6, "123457", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.digits << "e" << c.exponent << " keep " << c.keep);
    for (bool negative : {false, true}) {
      DecimalDigits rounded = roundDigits(makeDigits(c.digits, c.exponent, negative), c.keep);
      EXPECT_EQ(rounded.view(), c.rounded);
      if (c.rounded != "0") {  // the exponent of zero means nothing
        EXPECT_EQ(rounded.exponent, c.roundedExponent);
      }
      EXPECT_EQ(rounded.negative, negative);
    }
  }
}

// Random doubles, from all bit patterns and from the range that field values take.
TEST_F(NumberFormatTest, SixteenDigitsMatchTheCorrectlyRoundedDecimal) {
  std::mt19937_64 random(1234);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 8000; ++i) {
    double x = 0;
    switch (i % 4) {
      case 0:  // any finite bit pattern
        do {
          x = fromBits(random());
        } while (!std::isfinite(x) || x == 0);
        break;
      case 1:  // magnitudes from 10^-8 to 10^17, where the integer way applies
        x = std::pow(10.0, unit(random) * 25 - 8) * (random() % 2 ? 1 : -1);
        break;
      case 2:  // from 10^-19 to 10^-6, across the lower end of the integer way
        x = std::pow(10.0, unit(random) * 13 - 19);
        break;
      default:  // field values with two decimals
        x = static_cast<double>(static_cast<std::int64_t>(random() % 2'000'000'000'000) -
                                1'000'000'000'000) /
            100;
        if (x == 0) x = 0.01;
        break;
    }
    expectCorrectlyRounded(x);
  }
  // Both sides of the powers of two around 2^-57, below which the integer way ends.
  for (int e = -64; e <= -48; ++e) {
    const double power = std::ldexp(1.0, e);
    for (double x : {std::nextafter(power, 0.0), power, std::nextafter(power, 1.0)}) {
      expectCorrectlyRounded(x);
    }
  }
}

// The 16 digits of every double are bit for bit those of std::to_chars in scientific
// form with 15 digits after the point, whichever way they were worked out: over
// doubles of every bit pattern (most of them far outside the exact integer ways,
// where the C library's printf rounds), subnormals, both sides of every power of two
// and of ten, and the doubles nearest to where the 16 digits carry into a 17th.
TEST_F(NumberFormatTest, SixteenDigitsAreThoseOfToCharsForEveryKindOfDouble) {
  std::mt19937_64 random(20261224);
  int compared = 0;
  auto expectAsToChars = [&](double x) {
    if (x == 0 || !std::isfinite(x)) return;
    char text[40] = {};  // to_chars ends no text: the NULs after it do
    std::to_chars(text, text + sizeof text - 1, std::fabs(x), std::chars_format::scientific, 15);
    const std::string_view printed(text);  // "d.ddddddddddddddde+XX"
    std::string digits = std::string(1, text[0]) + std::string(text + 2, text + 17);
    int exponent = std::atoi(text + 18) - 15;  // of the 16th digit
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    const DecimalDigits shown = decimalDigits(x);
    ++compared;
    if (shown.view() != digits || shown.exponent != exponent || shown.negative != (x < 0)) {
      ADD_FAILURE() << printed << ": " << shown.view() << "e" << shown.exponent;
    }
  };
  auto withNeighbours = [&](double x) {
    expectAsToChars(x);
    expectAsToChars(std::nextafter(x, 0.0));
    expectAsToChars(std::nextafter(x, std::numeric_limits<double>::infinity()));
  };
  for (int i = 0; i < 1'000'000; ++i) expectAsToChars(fromBits(random()));
  for (int i = 0; i < 100'000; ++i)
    expectAsToChars(fromBits(random() & ((std::uint64_t{1} << 52) - 1)));
  for (int e = -1074; e <= 1023; ++e) withNeighbours(std::ldexp(1.0, e));
  for (int k = -323; k <= 308; ++k) {
    const std::string power = "1e" + std::to_string(k);
    const std::string carry = "9.9999999999999995e" + std::to_string(k);  // halfway to 10^(k+1)
    withNeighbours(std::strtod(power.c_str(), nullptr));
    withNeighbours(std::strtod(carry.c_str(), nullptr));
  }
  withNeighbours(std::numeric_limits<double>::max());
  EXPECT_GT(compared, 1'100'000);
}

// What numeric fields print: whole numbers (random ones up to 2^53, and both sides of
// each power of two and of ten), and values of 1 to 16 digits divided by 10^j.
TEST_F(NumberFormatTest, FieldValuesMatchTheCorrectlyRoundedDecimal) {
  std::vector<double> wholes;
  for (int k = 0; k <= 55; ++k) {
    double power = std::ldexp(1.0, k);
    wholes.insert(wholes.end(), {power - 1, power, power + 1, power + 2});
  }
  for (int k = 0; k <= 17; ++k) {
    double power = std::pow(10.0, k);
    wholes.insert(wholes.end(), {power - 1, power, power + 1});
  }
  std::mt19937_64 random(4711);
  for (int i = 0; i < 2000; ++i) {
    wholes.push_back(static_cast<double>(random() >> (11 + random() % 53)));
  }
  for (double whole : wholes) {
    if (whole == 0) continue;
    expectCorrectlyRounded(whole);
    expectCorrectlyRounded(-whole);
  }
  for (int i = 0; i < 6000; ++i) {
    int digits = 1 + static_cast<int>(random() % 16);
    auto n = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(std::pow(10, digits)));
    int divisor = static_cast<int>(random() % 10);
    double value = static_cast<double>(random() % 2 == 0 ? n : -n) / powerOfTen(divisor);
    if (value != 0) expectCorrectlyRounded(value);
  }
}

}  // namespace
}  // namespace kalmirox::text
