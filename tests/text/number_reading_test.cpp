// Reading numbers from texts: decimal and radix mode, the 18-digit rule, the edges
// of the double range, the type suffixes, the NUL byte and the 255-byte window; and
// the 32-bit conversions.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/lower_state.h"
#include "support/run_failure.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using namespace std::string_view_literals;
using failure::FailureCode;
using failure::RunFailure;

constexpr double largest = std::numeric_limits<double>::max();
constexpr double smallestSubnormal = std::numeric_limits<double>::denorm_min();

// The double of a decimal text as std::from_chars rounds it.
double parsed(std::string_view text) {
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    ADD_FAILURE() << "from_chars cannot take " << text;
  }
  return value;
}

std::string bitsOf(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%a", value);
  return buffer;
}

class NumberReadingTest : public ::testing::Test {
 protected:
  // The number read from a text held by a variable, as the listing reads field texts.
  double read(std::string_view bytes) {
    TextValue text(bytes);
    return readNumber(text);
  }
  // The failure code of reading the text, or none.
  std::optional<FailureCode> failureOf(std::string_view bytes) {
    return support::failureOf([&] { read(bytes); });
  }
  // Same double, bit for bit: +0 and -0 differ.
  void expectReads(std::string_view bytes, double expected) {
    double value = 0;
    try {
      value = read(bytes);
    } catch (const RunFailure& failure) {
      ADD_FAILURE() << "failure " << int(failure.number());
      return;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
        << "read " << bitsOf(value) << " (" << value << "), expected " << bitsOf(expected) << " ("
        << expected << ")";
  }

  support::TextState state;
};

struct ReadCase {
  std::string_view text;
  double expected;
};

struct FailureCase {
  std::string_view text;
  FailureCode expected;
};

#define EXPECT_READS_ALL(cases)                               \
  for (const ReadCase& c : cases) {                           \
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"'); \
    expectReads(c.text, c.expected);                          \
  }

#define EXPECT_FAILS_ALL(cases)                               \
  for (const FailureCase& c : cases) {                        \
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"'); \
    EXPECT_EQ(failureOf(c.text), std::optional(c.expected));  \
  }

TEST_F(NumberReadingTest, SignsAndBlanks) {
  const ReadCase cases[] = {
      {"  12.50", 12.5}, {"-3", -3},         {"+7", 7},        {"1 2 3", 123}, {"- 5", -5},
      {"\t\n 42", 42},   {"\r12", 12},       {"1\r\n\t2", 12}, {"1,5", 1},     {"12abc", 12},
      {"1-2", 1},        {"abc", 0},         {"", 0},          {"     ", 0},   {"\r", 0},
      {"-", 0},          {"+", 0},           {"E5", 0},        {"--1", 0},     {"+-1", 0},
      {"-0", 0.0},       {"- 0 . 0 0", 0.0}, {"-0E5", 0.0},    {"0", 0},       {"00042", 42},
      {"-.25", -0.25},
  };
  EXPECT_READS_ALL(cases);
}

TEST_F(NumberReadingTest, Points) {
  const ReadCase cases[] = {
      {".5", 0.5},
      {"5.", 5},
      {"1 . 5", 1.5},
      {"1.2.3", 1.2},
      {".", 0},
      {"-.", 0},
      {"..5", 0},
      {"00.0500", 0.05},
      {"1234567.89", 1234567.89},
      {"0.1", 0.1},
      {"3.14159", 3.14159},
  };
  EXPECT_READS_ALL(cases);
}

TEST_F(NumberReadingTest, Exponents) {
  const ReadCase cases[] = {
      {"1E3", 1000},    {"1e3", 1000},
      {"1D3", 1000},    {"1d3", 1000},
      {"1E+3", 1000},   {"1 E 3", 1000},
      {"1E- 3", 0.001}, {"1E-3", 0.001},
      {"2E", 2},        {"2E+", 2},
      {"2e-", 2},       {".5E1", 5},
      {"1E3E4", 1000},  {"1E3.5", 1000},
      {"1.5D-1", 0.15}, {"1E0000000000000000000000000000002", 100},
  };
  EXPECT_READS_ALL(cases);
}

TEST_F(NumberReadingTest, OnlyTheFirstEighteenSignificantDigitsCount) {
  const ReadCase cases[] = {
      // All digits would round to the next double above 1; the 18 significant ones do not.
      {"1.00000000000000011102231", 1.0},
      {"0000000000000000001.00000000000000011102231", 1.0},
      // Zeros after the point in front of the first other digit are not significant.
      {"0.000100000000000000011102231E4", 1.0},
      // Digits past the 18th still move the point before it, and are dropped after it.
      {"1000000000000000000000000", 1e24},
      {"12345678901234567890123.5", parsed("123456789012345678e5")},
      {"1.234567890123456789999", parsed("1.23456789012345678")},
      // Exactly 18 digits are all used.
      {"1.00000000000000012", parsed("1.00000000000000012")},
  };
  EXPECT_READS_ALL(cases);
  EXPECT_EQ(parsed("1.00000000000000011102231"), std::nextafter(1.0, 2.0))
      << "all digits count there";
}

TEST_F(NumberReadingTest, EdgesOfTheDoubleRange) {
  const ReadCase cases[] = {
      {"1.7976931348623157E308", largest},
      {"1.79769313486231570E308", largest},
      {"0.17976931348623157E309", largest},
      {"-1.7976931348623157E308", -largest},
      {"1E308", 1e308},
      {"2.2250738585072014E-308", std::numeric_limits<double>::min()},
      {"1E-320", parsed("1e-320")},
      {"4.9406564584124654E-324", smallestSubnormal},
      {"-4.9406564584124654E-324", -smallestSubnormal},
      // Just above half the smallest subnormal rounds up to it; just below, to zero.
      {"2.4703282292062328E-324", smallestSubnormal},
      {"2.4703282292062327E-324", 0.0},
      {"1E-324", 0.0},
      {"1E-400", 0.0},
      {"-1E-400", 0.0},
      {"1E-99999", 0.0},
      {"1E-4294967297", 0.0},
      {"123456789012345678E-340", parsed("123456789012345678e-340")},
  };
  EXPECT_READS_ALL(cases);
}

// The exact decimal value is compared with the largest double before any rounding:
// values that would round down to it still overflow.
TEST_F(NumberReadingTest, MagnitudesFromTheLargestDoubleOnOverflow) {
  const FailureCase cases[] = {
      {"1.79769313486231571E308", FailureCode::overflow},
      {"1.7976931348623158E308", FailureCode::overflow},
      {"-1.7976931348623158E308", FailureCode::overflow},
      {"1E309", FailureCode::overflow},
      {"10E308", FailureCode::overflow},
      {"1E400", FailureCode::overflow},
      {"1E99999", FailureCode::overflow},
      // An exponent's size stops growing at 32767; it never wraps around.
      {"1E4294967297", FailureCode::overflow},
      {"1E999999999999999999999999999999999999999999", FailureCode::overflow},
      // The value is made before the suffix is looked at.
      {"1E400%", FailureCode::overflow},
  };
  EXPECT_FAILS_ALL(cases);
}

TEST_F(NumberReadingTest, TypeSuffixes) {
  const ReadCase cases[] = {
      {"100%", 100},
      {"-32768%", -32768},
      {"32767%", 32767},
      {"0%", 0},
      {"12 %", 12},
      {"- 1 2%", -12},
      {"7&", 7},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"7#", 7},
      {"7!", 7},
      {"1.5#", 1.5},
      {"1E2!", 100},
      {"#", 0},
      {"-!", 0},
      {"7%abc", 7},
      {"00000000000000000000000000032767%", 32767},
  };
  EXPECT_READS_ALL(cases);
}

TEST_F(NumberReadingTest, SuffixesTheNumberDoesNotMeet) {
  const FailureCase cases[] = {
      {"32768%", FailureCode::typeMismatch},
      {"-32769%", FailureCode::typeMismatch},
      {"1.5%", FailureCode::typeMismatch},
      {"1.%", FailureCode::typeMismatch},
      {"1E2%", FailureCode::typeMismatch},
      {"5E%", FailureCode::typeMismatch},
      {"%", FailureCode::typeMismatch},
      {"-&", FailureCode::typeMismatch},
      {".&", FailureCode::typeMismatch},
      {"2147483648&", FailureCode::typeMismatch},
      {"-2147483649&", FailureCode::typeMismatch},
      {"1.0&", FailureCode::typeMismatch},
      // A carriage return is not a leading blank, so this "&" is a suffix, not a prefix.
      {"\r&H10", FailureCode::typeMismatch},
  };
  EXPECT_FAILS_ALL(cases);
}

TEST_F(NumberReadingTest, RadixNumbers) {
  const ReadCase cases[] = {
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&777", 511},
      {"  &H10", 16},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&HFFFF&", 65535},
      {"&H8000&", 32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H7FFFFFFF", 2147483647},
      {"&H-1", -1},
      {"&H+1F", 31},
      {"&-7", -7},
      {"&H-8000", -32768},
      {"&H-FFFF", -65535},
      {"&H-80000000&", -2147483648.0},
      {"&H", 0},
      {"&", 0},
      {"& H1F", 0},
      {"&H 1F", 0},
      {"&H1F G", 31},
      {"&H1FG", 31},
      {"&H1F#", 31},
      {"&H1F!", 31},
      {"&HFFFF%", -1},
      {"&H7FFF%", 32767},
      {"&H-", 0},
      // Digits past 32 bits have no value of their own; their low 32 bits are read.
      {"&H123456789", 591751049},
  };
  EXPECT_READS_ALL(cases);
}

TEST_F(NumberReadingTest, RadixSuffixesTheNumberDoesNotMeet) {
  const FailureCase cases[] = {
      {"&HFFFFFFFF&", FailureCode::typeMismatch},  {"&H80000000&", FailureCode::typeMismatch},
      {"&H-80000001&", FailureCode::typeMismatch}, {"&H10000%", FailureCode::typeMismatch},
      {"&H&", FailureCode::typeMismatch},          {"&H%", FailureCode::typeMismatch},
      {"&&", FailureCode::typeMismatch},           {"&%", FailureCode::typeMismatch},
      {"&H-&", FailureCode::typeMismatch},         {"&H123456789&", FailureCode::typeMismatch},
      {"&H100000000%", FailureCode::typeMismatch},
  };
  EXPECT_FAILS_ALL(cases);
}

TEST_F(NumberReadingTest, NulByteEndsTheNumber) {
  const ReadCase cases[] = {
      {"12\0"
       "34"sv,
       12},
      {"1.5\0%"sv, 1.5},
      {"\0"
       "5"sv,
       0},
      {"1E\0"
       "5"sv,
       1},
      {"&H1\0F"sv, 1},
      {"&H1\0&"sv, 1},
  };
  EXPECT_READS_ALL(cases);
}

TEST_F(NumberReadingTest, OnlyTheFirst255BytesAreExamined) {
  const std::string ones = "1" + std::string(254, '0');  // 255 bytes: 1E254
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {ones, 1e254},
      {ones + "0", 1e254},
      {std::string(300, ' ') + ones + "00", 1e254},  // leading blanks do not count
      {"1" + std::string(253, ' ') + "5", 15},
      {"1" + std::string(254, ' ') + "5", 1},
      {"1.5" + std::string(252, ' ') + "%", 1.5},  // the "%" is the 256th byte
      {"&H" + std::string(253, '0') + "1", 1},     // the window begins after "&"
      {"&H" + std::string(254, '0') + "1", 0},
      {"&H" + std::string(254, '0') + "&", 0},
      {"&H" + std::string(246, '0') + "FFFFFFFF&", -1},  // the "&" is the 256th byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " bytes");
    expectReads(c.text, c.expected);
  }
  EXPECT_EQ(failureOf("1.5" + std::string(251, ' ') + "%"), FailureCode::typeMismatch);
  EXPECT_EQ(failureOf("&H" + std::string(245, '0') + "FFFFFFFF&"), FailureCode::typeMismatch);
}

// A decimal text whose significant digits the 18-digit rule does not cut reads as
// the correctly rounded double that std::from_chars gives for the same digits.
TEST_F(NumberReadingTest, DecimalTextsReadAsTheirCorrectlyRoundedDouble) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 3000; ++i) {
    int digits = 1 + static_cast<int>(random() % 18);
    std::string mantissa;
    for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
    std::size_t pointAt = random() % (mantissa.size() + 1);
    mantissa.insert(pointAt, ".");
    int exponent = static_cast<int>(random() % 620) - 340;  // below 10^300: no overflow
    bool negative = random() % 2 == 0;
    std::string decimal = mantissa + "e" + std::to_string(exponent);
    std::string text = (negative ? "-" : "") + mantissa + "D" + std::to_string(exponent);
    SCOPED_TRACE(text);
    double expected = 0;  // when from_chars finds it out of range, too small for a subnormal
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), expected);
    if (negative && expected != 0) expected = -expected;
    expectReads(text, expected);
  }
}

// The general way rounds "<digits>e<power>" once, through the C library's strtod:
// bit for bit the double that std::from_chars makes of the same digits (0 where it
// finds them too small for a subnormal), over texts of 1 to 18 significant digits
// with every exponent up to the largest double, and over the hardest ones: the
// 18-digit decimals nearest to the midpoint of two neighbouring doubles and their
// neighbours, and the midpoints that 18 digits hold exactly, which round to even.
TEST_F(NumberReadingTest, GeneralTextsReadBitForBitAsFromCharsRoundsTheirDigits) {
  std::mt19937_64 random(20261224);
  int compared = 0;
  // The text "<digits>E<power>", the point put in at `pointAt` digits (none at 0).
  auto expectAsFromChars = [&](const std::string& digits, int power, bool negative,
                               std::size_t pointAt) {
    std::string canonical = digits + "e" + std::to_string(power);
    double expected = 0;
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), expected);
    if (result.ec == std::errc::result_out_of_range) expected = 0;
    if (negative && expected != 0) expected = -expected;
    std::string text = digits;
    if (pointAt > 0) text.insert(pointAt, ".");
    const int shown = power + (pointAt > 0 ? static_cast<int>(digits.size() - pointAt) : 0);
    text = (negative ? "-" : "") + text + "E" + std::to_string(shown);
    double value = 0;
    try {
      value = read(text);
    } catch (const RunFailure& failure) {
      ADD_FAILURE() << text << ": failure " << int(failure.number());
      return;
    }
    ++compared;
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(expected)) {
      ADD_FAILURE() << text << " read " << bitsOf(value) << ", from_chars " << bitsOf(expected);
    }
  };
  auto randomDigits = [&](int count) {
    std::string digits(1, static_cast<char>('1' + random() % 9));
    while (static_cast<int>(digits.size()) < count)
      digits += static_cast<char>('0' + random() % 10);
    return digits;
  };
  // Below the largest double: 0.s * 10^309 with s padded to 18 digits under 179769313486231571.
  auto belowLargest = [](const std::string& digits, int power) {
    const int point = static_cast<int>(digits.size()) + power;
    return point < 309 ||
           (point == 309 && (digits + std::string(18 - digits.size(), '0')) < "179769313486231571");
  };
  for (int i = 0; i < 1'000'000; ++i) {
    const int count =
        i % 3 == 0 ? 1 + static_cast<int>(random() % 18) : 16 + static_cast<int>(random() % 3);
    std::string digits = randomDigits(count);
    const int power = static_cast<int>(random() % 700) - 360 - count;
    if (!belowLargest(digits, power)) continue;
    const std::size_t pointAt = random() % 4 == 0 ? 1 + random() % digits.size() : 0;
    expectAsFromChars(digits, power, random() % 2 == 0, pointAt);
  }
  // The midpoint of a double and the next one up is exact in long double; printf
  // gives its nearest 18-digit decimal, and one unit either side goes with it.
  for (int i = 0; i < 300'000; ++i) {
    double low = 0;
    do {
      low = std::bit_cast<double>(random() >> 1);
    } while (!(low < std::numeric_limits<double>::max()));
    const long double middle = (static_cast<long double>(low) +
                                std::nextafter(low, std::numeric_limits<double>::infinity())) /
                               2;
    char printed[48];
    std::snprintf(printed, sizeof printed, "%.17Le", middle);
    const std::string shown = printed;
    const std::uint64_t nearest = std::stoull(shown.substr(0, 1) + shown.substr(2, 17));
    const int power = std::stoi(shown.substr(shown.find('e') + 1)) - 17;
    for (std::uint64_t digits : {nearest - 1, nearest, nearest + 1}) {
      std::string text = std::to_string(digits);
      if (text.size() == 18 && belowLargest(text, power)) expectAsFromChars(text, power, false, 0);
    }
  }
  // Odd multiples of 2^(e - 53), from 2^53 to 2^58: halfway between two doubles, in
  // 16 to 18 digits.
  for (int i = 0; i < 200'000; ++i) {
    const int e = 53 + static_cast<int>(random() % 6);
    const std::uint64_t m = (std::uint64_t{1} << 52) + random() % (std::uint64_t{1} << 52);
    const std::uint64_t halfway = (2 * m + 1) << (e - 53);
    expectAsFromChars(std::to_string(halfway), 0, random() % 2 == 0, 0);
  }
  EXPECT_GT(compared, 2'000'000);
}

// Numeric field texts: a sign, digits and a point, then the end of the text. Up to
// 2^53 their digits give the double in one rounding; beyond it, or with more digits
// than 64 bits hold, they are read as any other decimal text.
TEST_F(NumberReadingTest, PlainFieldTexts) {
  const ReadCase cases[] = {
      {"    123456", 123456},
      {"  -12345.67", -12345.67},
      {"  1.2345", 1.2345},
      {"  4711", 4711},
      {"          \t 12345", 12345},  // spaces first, then other leading blanks
      {"\t        -1.5", -1.5},
      {"0000", 0.0},
      {"-0000.000", 0.0},
      {"+.5", 0.5},
      {"-7.", -7},
      {"0.1", 0.1},
      {"0.0000001", 1e-7},
      {"1000000000000000", 1e15},
      {"9999999999999999", 1e16},  // the nearest double is 10^16
      {"9007199254740992", 9007199254740992.0},
      {"-9007199254740993", -9007199254740992.0},  // a tie, to the even neighbour
      {"9007199254740995", 9007199254740996.0},
      {"900719925474099.3", 900719925474099.3},
      {"0000000000000000001", 1},
      {".000000000000000001", 1e-18},
      {"00000000000000000001.5", 1.5},
      {"1234567890123456789", parsed("1234567890123456789")},
      {"18446744073709551617", parsed("184467440737095516e2")},  // 2^64 + 1
  };
  EXPECT_READS_ALL(cases);
}

// Random texts of the field shape read as std::from_chars rounds their digits, with
// or without leading blanks, and with bytes after them that only end the number.
TEST_F(NumberReadingTest, PlainTextsReadAsTheirCorrectlyRoundedDouble) {
  std::mt19937_64 random(4711);
  const std::string_view leadingBlanks[] = {"", "", " ", "    ", "\t", "\n "};
  // Bytes that end the number and leave its value as it is; "\0009" is a NUL, then "9".
  const std::string_view enders[] = {" ",   "\r", "#",  "!",  "E", "d+",
                                     "E-0", ".",  ",5", "-1", "x", "\0009"sv};
  constexpr std::uint64_t twoTo53 = std::uint64_t{1} << 53;
  for (int i = 0; i < 4000; ++i) {
    std::string digits;
    if (i % 8 == 0) {  // around 2^53, where the short way ends
      digits = std::to_string(twoTo53 - 1000 + random() % 2000);
    } else {
      int significant = 1 + static_cast<int>(random() % 18);
      for (int d = 0; d < significant; ++d) digits += static_cast<char>('0' + random() % 10);
    }
    digits.insert(0, random() % 4 == 0 ? random() % 4 : 0, '0');
    std::string mantissa = digits;
    if (random() % 3 != 0) mantissa.insert(random() % (mantissa.size() + 1), ".");
    std::string_view sign = random() % 3 == 0 ? "-" : random() % 2 == 0 ? "+" : "";
    std::string_view ender = random() % 2 == 0 ? "" : enders[random() % std::size(enders)];
    std::string text = std::string(leadingBlanks[random() % std::size(leadingBlanks)]) +
                       std::string(sign) + mantissa + std::string(ender);
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    double expected = parsed(mantissa);
    if (sign == "-" && expected != 0) expected = -expected;
    expectReads(text, expected);
  }
}

// Past the 18th significant digit, digits before the point count as zeros and digits
// after it are dropped.
TEST_F(NumberReadingTest, LongMantissasReadAsTheirFirstEighteenDigits) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000; ++i) {
    std::string digits = std::to_string(1 + random() % 9);
    int length = 19 + static_cast<int>(random() % 30);
    while (static_cast<int>(digits.size()) < length) digits += char('0' + random() % 10);
    int pointAt = 1 + static_cast<int>(random() % (length - 1));
    std::string text = digits.substr(0, pointAt) + "." + digits.substr(pointAt) + "E-20";
    std::string kept = digits.substr(0, 18) + "e" + std::to_string(pointAt - 18 - 20);
    SCOPED_TRACE(text);
    expectReads(text, parsed(kept));
  }
}

// Blanks anywhere after the first byte of a decimal text change nothing.
TEST_F(NumberReadingTest, BlanksInsideDecimalTextsAreIgnored) {
  std::mt19937_64 random(11);
  const std::string_view texts[] = {
      "-12.50E+3#", "1.00000000000000011102231", "+.5D-2#", "123456789012345678901", "32767%",
      "7&",         "4.9406564584124654E-324"};
  const char blanks[] = {' ', '\t', '\n', '\r'};
  for (std::string_view original : texts) {
    for (int i = 0; i < 50; ++i) {
      std::string text(original.substr(0, 1));
      for (char c : original.substr(1)) {
        while (random() % 3 == 0) text += blanks[random() % 4];
        text += c;
      }
      SCOPED_TRACE(text);
      expectReads(text, read(original));
    }
  }
}

// What the reading's rules make of a decimal text, the rounding left to strtod:
// leading blanks, then blanks ignored anywhere, a sign, 18 significant digits with
// the rest as zeros, at most one point, an exponent capped at 32767, the 255-byte
// window. Nothing for a text that a "%" or "&" suffix ends (it may fail, and is tested
// apart) or whose value is not below the largest double (failure 6).
std::optional<double> decimalReference(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  const std::string_view window = text.substr(start, 255);
  std::size_t at = 0;
  auto peek = [&] {
    while (at < window.size() && isBlank(window[at])) ++at;
    return at < window.size() ? window[at] : '\0';
  };
  char c = peek();
  const bool negative = c == '-';
  if (c == '+' || c == '-') ++at;
  std::string significant;
  int shift = 0;
  bool afterPoint = false;
  for (;; ++at) {
    c = peek();
    if (isDigit(c)) {
      if (significant.empty() && c == '0') {
        shift -= afterPoint;
      } else if (significant.size() < 18) {
        significant += c;
        shift -= afterPoint;
      } else {
        shift += !afterPoint;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }
  int exponent = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++at;
    c = peek();
    const bool negativeExponent = c == '-';
    if (c == '+' || c == '-') ++at;
    for (; isDigit(c = peek()); ++at) exponent = std::min(exponent * 10 + (c - '0'), 32767);
    if (negativeExponent) exponent = -exponent;
  }
  if (c == '%' || c == '&') return std::nullopt;
  if (significant.empty()) return 0.0;
  const std::string canonical = significant + "e" + std::to_string(shift + exponent);
  const double value = std::strtod(canonical.c_str(), nullptr);
  if (!(value < largest)) return std::nullopt;
  return negative && value != 0 ? -value : value;
}

// Random texts of 1 to 40 bytes in every form a decimal reading takes, bit for bit
// as the rules and strtod give them.
TEST_F(NumberReadingTest, RandomDecimalTextsReadAsTheRulesAndStrtodGiveThem) {
  std::mt19937_64 random(20261225);
  auto pick = [&](std::string_view bytes) { return bytes[random() % bytes.size()]; };
  auto digits = [&](std::size_t count) {
    std::string run;
    for (std::size_t i = 0; i < count; ++i) {
      run += random() % 6 == 0 ? '0' : static_cast<char>('0' + random() % 10);
    }
    return run;
  };
  int compared = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    std::string text(random() % 4, ' ');
    for (char& blank : text) blank = pick(" \t\n");
    if (random() % 3 == 0) text += pick("+-");
    std::string mantissa = digits(random() % 26);
    if (random() % 2 == 0) mantissa.insert(random() % (mantissa.size() + 1), ".");
    if (random() % 20 == 0)
      mantissa.insert(random() % (mantissa.size() + 1), std::string(1, pick(" \t\r\n")));
    text += mantissa;
    if (random() % 3 == 0) {
      text += pick("EeDd");
      if (random() % 2 == 0) text += pick("+-");
      text += digits(random() % (random() % 8 == 0 ? 7 : 4));
    }
    if (random() % 4 == 0) text += pick("#!%&.x,\0 E-");
    if (random() % 4 == 0) text += digits(random() % 5);
    text.resize(std::min<std::size_t>(text.size(), 1 + random() % 40));
    if (text.find_first_not_of(" \t\n") != std::string::npos &&
        text[text.find_first_not_of(" \t\n")] == '&') {
      continue;  // radix mode
    }
    const std::optional<double> expected = decimalReference(text);
    if (!expected) continue;
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    expectReads(text, *expected);
    ++compared;
    if (HasFailure()) break;
  }
  EXPECT_GT(compared, 800'000);
}

// Any byte string reads as a finite double or fails with 6 or 13: nothing else.
TEST_F(NumberReadingTest, AnyByteStringReadsOrFailsCleanly) {
  std::mt19937_64 random(3);
  const std::string_view alphabet = "0123456789.+-EeDdHhOo&%#!Ff \t\r\n\0x"sv;
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 600, '\0');
    for (char& c : text) {
      c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                            : alphabet[random() % alphabet.size()];
    }
    try {
      double value = read(text);
      EXPECT_TRUE(std::isfinite(value)) << text;
    } catch (const RunFailure& failure) {
      EXPECT_TRUE(failure.code() == FailureCode::overflow ||
                  failure.code() == FailureCode::typeMismatch)
          << int(failure.number());
    }
  }
}

// Reading takes no room: a full store still reads the numbers of the texts it holds.
TEST_F(NumberReadingTest, ReadingNeedsNoRoomInTheStore) {
  TextValue text("  12.5#"sv);
  std::vector<TextValue> fillers;
  while (theStore().free() >= roomFor(1)) {
    fillers.emplace_back(std::string(
        static_cast<std::size_t>(std::min<int>(maxTextLength, theStore().free() - 2)), 'x'));
  }
  ASSERT_LT(theStore().free(), roomFor(text.length()));
  EXPECT_EQ(readNumber(text), 12.5);
  EXPECT_EQ(text.view(), "  12.5#");
}

class IntegerConversionTest : public ::testing::Test {
 protected:
  support::TextState state;
};

TEST_F(IntegerConversionTest, ToInteger32RoundsHalvesToEven) {
  const struct {
    double x;
    std::int32_t expected;
  } cases[] = {
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-1.5, -2},
      {0.5, 0},
      {-0.5, 0},
      {0.49999999999999994, 0},
      {2.4, 2},
      {2.6, 3},
      {-0.0, 0},
      {2147483647.4, 2147483647},
      {-2147483648.5, -2147483648},
      {-2147483648.0, -2147483648},
      {123.0, 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(toInteger32(c.x), c.expected);
  }
}

TEST_F(IntegerConversionTest, ToInteger32OverflowsOutsideThe32BitRange) {
  const double cases[] = {2147483647.5,
                          2147483648.0,
                          -2147483648.5000005,
                          -2147483649.0,
                          1e300,
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double x : cases) {
    SCOPED_TRACE(x);
    EXPECT_FAILURE(toInteger32(x), FailureCode::overflow);
  }
}

TEST_F(IntegerConversionTest, CompareAndMultiply) {
  EXPECT_EQ(compareInteger32(-2147483647 - 1, 2147483647), -1);
  EXPECT_EQ(compareInteger32(5, 5), 0);
  EXPECT_EQ(compareInteger32(0, -1), 1);
  EXPECT_EQ(multiplyInteger32(4194304, 512), -2147483647 - 1);
  EXPECT_EQ(multiplyInteger32(65536, 65536), 0);
  EXPECT_EQ(multiplyInteger32(-1, -2147483647 - 1), -2147483647 - 1);
  EXPECT_EQ(multiplyInteger32(123, 512), 62976);
  EXPECT_EQ(multiplyInteger32(-3, 7), -21);
  EXPECT_EQ(multiplyInteger32(2147483647, 2147483647), 1);
}

// toInteger32 rounds as std::nearbyint does in the run's one rounding mode (to
// nearest, halves to even), and fails with 6 exactly where that leaves the 32-bit
// range: over doubles of every bit pattern, over the 32-bit range and just past it,
// and over the halves, with the doubles on either side of each.
TEST_F(IntegerConversionTest, ToInteger32RoundsAsNearbyintOverEveryKindOfDouble) {
  std::mt19937_64 random(1224);
  int compared = 0;
  auto expectAsNearbyint = [&](double x) {
    const double rounded = std::nearbyint(x);
    std::optional<std::int32_t> expected;
    if (rounded >= -2147483648.0 && rounded <= 2147483647.0) {
      expected = static_cast<std::int32_t>(rounded);
    }
    std::optional<std::int32_t> value;
    const std::optional<FailureCode> failure = support::failureOf([&] { value = toInteger32(x); });
    ++compared;
    if (value != expected ||
        failure != (expected ? std::nullopt : std::optional(FailureCode::overflow))) {
      ADD_FAILURE() << bitsOf(x) << " (" << x << "): nearbyint " << rounded;
    }
  };
  constexpr double twoTo31 = 2147483648.0;
  for (double edge :
       {0.0, 0.5, 1.5, 2.5, twoTo31 - 1.5, twoTo31 - 1, twoTo31 - 0.5, twoTo31, twoTo31 + 0.5,
        twoTo31 + 1, 0x1p52, 0x1p53, 1e300, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    for (double x : {edge, -edge}) {
      expectAsNearbyint(x);
      expectAsNearbyint(std::nextafter(x, -std::numeric_limits<double>::infinity()));
      expectAsNearbyint(std::nextafter(x, std::numeric_limits<double>::infinity()));
    }
  }
  for (int i = 0; i < 100'000; ++i) expectAsNearbyint(std::bit_cast<double>(random()));
  std::uniform_real_distribution<double> range(-twoTo31 - 4, twoTo31 + 4);
  std::uniform_real_distribution<double> small(-8, 8);
  for (int i = 0; i < 1'000'000; ++i) expectAsNearbyint(i % 4 == 0 ? small(random) : range(random));
  for (int i = 0; i < 400'000; ++i) {
    const auto whole = static_cast<double>(
        static_cast<std::int64_t>(random() % (std::uint64_t{1} << 33)) - (std::int64_t{1} << 32));
    const double half = whole + 0.5;  // exact: below 2^52
    expectAsNearbyint(half);
    expectAsNearbyint(std::nextafter(half, whole));
    expectAsNearbyint(std::nextafter(half, whole + 1));
  }
  EXPECT_GT(compared, 2'000'000);
}

// powerOfTen(k) is exact from 10^0 to 10^22, the powers of ten that are doubles,
// and their reciprocals are rounded once; every k gives the correctly rounded 10^k,
// bit for bit what std::from_chars makes of "1e<k>". (std::pow agrees but where it
// is not correctly rounded itself: this host's at 10^23, a tie it rounds away from
// the even neighbour, and at 10^210.)
TEST_F(IntegerConversionTest, PowerOfTenIsTheCorrectlyRoundedPowerForEveryExponent) {
  double exact = 1;
  for (int k = 0; k <= 22; ++k) {
    EXPECT_EQ(powerOfTen(k), exact) << k;
    EXPECT_EQ(powerOfTen(-k), 1 / exact) << -k;
    exact *= 10;
  }
  std::vector<int> exponents;
  for (int k = -400; k <= 400; ++k) exponents.push_back(k);
  exponents.insert(exponents.end(), {-2147483647 - 1, -100000, 100000, 2147483647});
  for (int k : exponents) {
    const std::string text = "1e" + std::to_string(k);
    double expected = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (result.ec == std::errc::result_out_of_range) {
      expected = k < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(powerOfTen(k)), std::bit_cast<std::uint64_t>(expected))
        << k << ": " << bitsOf(powerOfTen(k)) << ", from_chars " << bitsOf(expected);
  }
}

}  // namespace
}  // namespace kalmirox::text
