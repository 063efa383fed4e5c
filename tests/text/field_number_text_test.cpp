// The numeric field shortcut: where it answers, its bytes are those of the general
// way (read, divide, print 16 digits), and for the common field texts it prints
// their own digits straight.
#include "text/field_number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/lower_state.h"
#include "text/number_parts.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using failure::RunFailure;
using namespace std::literals;

// What the listing prints for a numeric field the general way, or nothing when
// reading the text fails.
std::optional<std::string> generalWay(std::string_view text, int decimalPower) {
  try {
    return std::string(formatDouble(readNumber(text) / powerOfTen(decimalPower)).view());
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

// Whether the shortcut prints a text's own digits, straight.
bool takenStraight(std::string_view text, int decimalPower) {
  std::optional<detail::PlainDecimal> plain =
      detail::scanPlainDecimal(text.substr(detail::leadingBlankCount(text)));
  const bool inRange = decimalPower >= 0 && decimalPower <= 9;
  return inRange && plain && detail::ownDigitsPoint(*plain, decimalPower).has_value();
}

class FieldNumberTextTest : public ::testing::Test {
 protected:
  // The shortcut's answer, which must be the general way's bytes; whether the text's
  // own digits were taken straight.
  bool expectSameAsGeneralWay(std::string_view text, int decimalPower) {
    std::optional<NumberText> shortcut = fieldNumberText(text, decimalPower);
    expectSameInPlace(text, decimalPower, shortcut);
    if (!shortcut) return false;
    std::optional<std::string> general = generalWay(text, decimalPower);
    EXPECT_EQ(general, std::string(shortcut->view()))
        << "text \"" << text << "\", decimal power " << decimalPower;
    return takenStraight(text, decimalPower);
  }

  // The bytes written in place are the same, and none after them.
  static void expectSameInPlace(std::string_view text, int decimalPower,
                                const std::optional<NumberText>& shortcut) {
    std::array<char, 40> out;
    out.fill('\xEE');
    const char* end = putFieldNumberText(text, decimalPower, out.data());
    ASSERT_EQ(end != nullptr, shortcut.has_value()) << "text \"" << text << "\"";
    if (end == nullptr) {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\xEE'), 40);
      return;
    }
    EXPECT_EQ(std::string_view(out.data(), static_cast<std::size_t>(end - out.data())),
              shortcut->view());
    EXPECT_TRUE(std::all_of(out.begin() + (end - out.data()), out.end(),
                            [](char c) { return c == '\xEE'; }))
        << "text \"" << text << "\"";
  }

  support::TextState state;
};

TEST_F(FieldNumberTextTest, PlainTextsAreAnsweredAndTheCommonOnesStraightFromTheirDigits) {
  const struct {
    const char* name;
    std::string_view text;
    int decimalPower;
    std::optional<std::string_view> shown;  // nothing: left to the general way
    bool straight;
  } cases[] = {
      {"two decimals", "   12.50", 0, " 12.5", true},
      {"negative", "-1234.56", 0, "-1234.56", true},
      {"below one", "    0.05", 0, " .05", true},
      {"point only in front", ".125", 0, " .125", true},
      {"point at the end", "5.", 0, " 5", true},
      {"plus sign", "+7", 0, " 7", true},
      {"whole", "     123", 0, " 123", true},
      {"whole, trailing zeros", "  120000", 0, " 120000", true},
      {"divided by the decimal count", "    1250", 2, " 12.5", true},
      {"divided into a fraction", "       5", 9, " .000000005", true},
      {"16 places to the last digit", ".0000000000000012", 0, " .0000000000000012", true},
      {"2^53, a whole double", "9007199254740992", 0, " 9007199254740992", true},
      {"63.99: below 64 in its decade", "63.99", 0, " 63.99", true},
      {"99.98: high in its decade, its double near enough", "99.98", 0, " 99.98", true},
      {"9999.99, high in its decade", "  9999.99", 0, " 9999.99", true},
      {"a power of ten with a point, its double exact", "10.00", 0, " 10", true},
      {"a power of ten whose double lies in the decade beneath", "0.000001", 0, " .000001", false},
      {"a tab after blanks", "  \t5", 0, " 5", true},
      {"zero", "   -0.00", 0, " 0", false},
      {"blanks", "        ", 3, " 0", false},
      {"empty", "", 0, " 0", false},
      {"lone sign", "-", 0, " 0", false},
      {"tab and line feed are leading blanks", "\t\n42", 0, " 42", true},
      {"99.99: its double prints as 99.98999999999999", "99.99", 0, " 99.98999999999999", false},
      {"9999 / 100: the same double", "9999", 2, " 99.98999999999999", false},
      {"a power of ten below one, its double just above it", "0.10", 0, " .1", true},
      {"a point and a division: two roundings", "12.5", 2, " .125", false},
      // 2^49 + 0.25 lies halfway between two 16-digit decimals, and is the double of
      // the three texts: ties go to the even one.
      {"a tie at the 16th digit, to even: down", "562949953421312.3", 0, " 562949953421312.2",
       false},
      {"a tie at the 16th digit, to even: up", "562949953421312.7", 0, " 562949953421312.8", false},
      {"a tie whose even neighbour is the text's own", "562949953421312.2", 0, " 562949953421312.2",
       true},
      {"the exponent form below 10^-16", ".00000000000000012", 0, " 1.2D-16", false},
      {"17 significant digits, above 2^53", "1234567890.1234567", 0, " 1234567890.123457", false},
      {"16 digits above 2^53, even", "9007199254740994", 0, " 9007199254740994", false},
      {"the exponent form from 10^16", "12345678901234560", 0, " 1.234567890123456D+16", false},
      {"the exponent form from 10^16, with a point", "12345678901234560.0", 0,
       " 1.234567890123456D+16", false},
      {"10^16 with a point", "10000000000000000.0", 0, " 1D+16", false},
      {"more than 2^53, read to even, and a division", "9007199254740993", 1, " 900719925474099.2",
       false},
      {"19 digits, the last counted as 0", "1234567890123456789", 0, " 1.234567890123457D+18",
       false},
      {"20 bytes", "12345678901234567890", 0, std::nullopt, false},
      {"20 bytes with a sign", "-1234567890123456789", 0, "-1.234567890123457D+18", false},
      {"blank inside", "1 2", 0, std::nullopt, false},
      {"blank after", "12 ", 0, std::nullopt, false},
      {"blank after the sign", "- 5", 0, std::nullopt, false},
      {"two points", "1.2.3", 0, std::nullopt, false},
      {"a byte below the digits", "1/2", 0, std::nullopt, false},
      {"a byte above the digits", "1:2", 0, std::nullopt, false},
      {"exponent", "1E3", 0, std::nullopt, false},
      {"type suffix", "100%", 0, std::nullopt, false},
      {"radix", "&H1F", 0, std::nullopt, false},
      {"carriage return is no leading blank", "\r5", 0, std::nullopt, false},
      {"NUL byte", "12\0"sv, 0, std::nullopt, false},
      {"decimal power out of range", "1250", 10, std::nullopt, false},
      {"negative decimal power", "1250", -1, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<NumberText> shown = fieldNumberText(c.text, c.decimalPower);
    ASSERT_EQ(shown.has_value(), c.shown.has_value());
    EXPECT_EQ(takenStraight(c.text, c.decimalPower), c.straight);
    if (!shown) continue;
    EXPECT_EQ(shown->view(), *c.shown);
    EXPECT_EQ(generalWay(c.text, c.decimalPower), std::string(*c.shown));
  }
}

// Every text of up to four digits, with or without a sign and a point anywhere,
// under every decimal power.
TEST_F(FieldNumberTextTest, ShortTextsMatchTheGeneralWay) {
  for (int length = 1; length <= 4; ++length) {
    const int count = static_cast<int>(std::pow(10, length));
    for (int n = 0; n < count; ++n) {
      std::string digits = std::to_string(n);
      digits.insert(0, static_cast<std::size_t>(length) - digits.size(), '0');
      for (int point = -1; point <= length; ++point) {
        std::string text = digits;
        if (point >= 0) text.insert(static_cast<std::size_t>(point), ".");
        for (int decimalPower = 0; decimalPower <= 9; ++decimalPower) {
          expectSameAsGeneralWay(text, decimalPower);
          expectSameAsGeneralWay("-" + text, decimalPower);
        }
      }
    }
  }
}

// Right-aligned field texts of 1 to 19 digits and bytes from the plain form's
// alphabet, under every decimal power. Most of the plain ones are taken.
TEST_F(FieldNumberTextTest, RandomFieldTextsMatchTheGeneralWay) {
  std::mt19937_64 random(14);
  int plainTaken = 0;
  const int plainTexts = 60000;
  for (int i = 0; i < plainTexts; ++i) {
    int digits = 1 + static_cast<int>(random() % 19);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 4 != 0) text.insert(random() % (text.size() + 1), ".");
    if (random() % 5 == 0) text.insert(0, "-");
    text.insert(0, random() % 6, ' ');
    int decimalPower = random() % 2 == 0 ? 0 : static_cast<int>(random() % 10);
    plainTaken += expectSameAsGeneralWay(text, decimalPower) ? 1 : 0;
  }
  EXPECT_GT(plainTaken, plainTexts / 4);
  constexpr std::string_view alphabet = " \t\r+-.0123456789Ee%&#\0"sv;
  for (int i = 0; i < 60000; ++i) {
    std::string text(random() % 12, ' ');
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    expectSameAsGeneralWay(text, static_cast<int>(random() % 10));
  }
  // Mostly digits, with the bytes beside them and those whose low half is a digit's,
  // up to lengths past the 19 bytes that the digits' integer holds.
  constexpr std::string_view nearDigits =
      "0123456789012345678901234567890123456789 .-+/:\xB5\x35"sv;
  for (int i = 0; i < 60000; ++i) {
    std::string text(random() % 23, ' ');
    for (char& byte : text) byte = nearDigits[random() % nearDigits.size()];
    text.insert(0, random() % 4, ' ');
    expectSameAsGeneralWay(text, random() % 2 == 0 ? 0 : static_cast<int>(random() % 10));
  }
}

// Whole texts of 16 to 19 digits, above 2^53: ids and codes. Their 16 digits are
// mostly their own first 16, or those one up in the last place, which the nines
// before it carry into; the digits from the 12th on are drawn mostly from 9 and 0
// so that carries of every length come up, into the first digit and past it.
TEST_F(FieldNumberTextTest, LargeWholeTextsMatchTheGeneralWay) {
  std::mt19937_64 random(21);
  int answered = 0;
  for (int i = 0; i < 100'000; ++i) {
    const int digits = 16 + static_cast<int>(random() % 4);
    std::string text(1, static_cast<char>('1' + random() % 9));
    for (int d = 1; d < digits; ++d) {
      const int kind = d >= 11 ? static_cast<int>(random() % 4) : 3;
      text += kind == 0 ? '0' : kind <= 1 + (i % 2) ? '9' : static_cast<char>('0' + random() % 10);
    }
    if (i % 7 == 0) text.replace(0, static_cast<std::size_t>(digits - 1), digits - 1, '9');
    if (random() % 3 == 0) text.insert(0, "-");
    if (random() % 4 == 0 && digits < 19) text += ".";  // 19 bytes at most after the sign
    text.insert(0, random() % 3, ' ');
    expectSameAsGeneralWay(text, 0);
    answered += fieldNumberText(text, 0).has_value() ? 1 : 0;
  }
  EXPECT_EQ(answered, 100'000);
}

// Texts of 15 to 20 bytes, about the length up to which the one pass takes every text
// with a point as the fixed form's: 15 to 19 digits of every kind (all 9s, a 1 then
// 0s, 0s then a 1, mixed) with the point at every place, blanks or a sign in front.
// The longer ones need the checks for 16 digits and for the exponent form.
TEST_F(FieldNumberTextTest, TextsAroundTheOnePassNarrowLengthMatchTheGeneralWay) {
  int taken = 0;
  for (int digits = 14; digits <= 19; ++digits) {
    const std::size_t count = static_cast<std::size_t>(digits);
    const std::vector<std::string> kinds = {
        std::string(count, '9'), "1" + std::string(count - 1, '0'),
        std::string(count - 1, '0') + "1", std::string("1234567890123456789").substr(0, count)};
    for (const std::string& kind : kinds) {
      for (std::size_t place = 0; place <= count; ++place) {
        std::string text = kind;
        text.insert(place, ".");
        for (std::string_view front : {""sv, "-"sv, " "sv, "  "sv}) {
          if (front.size() + text.size() > 20) continue;
          taken += expectSameAsGeneralWay(std::string(front) + text, 0) ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(taken, 100);
}

// The bound is tightest at the powers of two inside each decade, where the doubles'
// spacing doubles: 16-digit values on both sides of each, as point texts and, where
// they fit, as whole texts under a decimal power.
TEST_F(FieldNumberTextTest, ValuesAroundEachPowerOfTwoMatchTheGeneralWay) {
  int taken = 0;
  for (int e = -50; e <= 62; ++e) {
    const double power = std::ldexp(1.0, e);
    const int point = static_cast<int>(std::floor(std::log10(power))) + 1;  // of 2^e
    for (int digits = 1; digits <= 16; ++digits) {
      // The digits' integer nearest to 2^e at this many significant digits.
      const double unit = std::pow(10.0, point - digits);
      const auto middle = static_cast<std::int64_t>(std::llround(power / unit));
      for (std::int64_t n = middle - 300; n <= middle + 300; ++n) {
        if (n <= 0) continue;
        std::string whole = std::to_string(n);
        const int places = static_cast<int>(whole.size()) - point;  // digits after the point
        if (places <= 0) {
          taken += expectSameAsGeneralWay(whole + std::string(-places, '0'), 0) ? 1 : 0;
          continue;
        }
        std::string text = whole;
        if (places >= static_cast<int>(whole.size())) {
          text.insert(0, static_cast<std::size_t>(places) - whole.size() + 1, '0');
        }
        text.insert(text.size() - static_cast<std::size_t>(places), ".");
        if (text.size() <= 19) taken += expectSameAsGeneralWay(text, 0) ? 1 : 0;
        if (places <= 9) taken += expectSameAsGeneralWay(whole, places) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(taken, 100000);
}

// The top of each decade, where the doubles lie furthest apart for the digits shown
// (there the exact rounding decides), and its bottom, the power of ten itself, whose
// double may lie in the decade beneath: every digit count and place of the point.
TEST_F(FieldNumberTextTest, ValuesAtTheEdgesOfEachDecadeMatchTheGeneralWay) {
  int topTexts = 0;
  int topTaken = 0;
  for (int digits = 1; digits <= 16; ++digits) {
    const auto top = static_cast<std::int64_t>(std::llround(std::pow(10.0, digits)));
    const std::int64_t bottom = top / 10;
    const std::int64_t topFrom = std::max(bottom + 101, top - 400);
    auto expectAllPlaces = [&](std::int64_t n) {
      const std::string whole = std::to_string(n);
      for (int places = 0; places <= 15; ++places) {
        std::string text = whole;
        if (places >= static_cast<int>(text.size())) {
          text.insert(0, static_cast<std::size_t>(places) - text.size() + 1, '0');
        }
        if (places > 0) text.insert(text.size() - static_cast<std::size_t>(places), ".");
        if (text.size() > 19) continue;
        for (const std::string& withSign : {text, "-" + text}) {
          const bool taken = expectSameAsGeneralWay(withSign, 0);
          // From 10^4 on, these lie above 0.96 times the decade's top: the doubles'
          // spacing bound (below 0.91 times it everywhere) takes none of them.
          if (digits >= 4 && n >= topFrom && places > 0) {
            ++topTexts;
            topTaken += taken ? 1 : 0;
          }
        }
      }
    };
    for (std::int64_t n = bottom; n <= std::min(bottom + 100, top - 1); ++n) expectAllPlaces(n);
    for (std::int64_t n = topFrom; n < top; ++n) expectAllPlaces(n);
  }
  // Yet many of them print their own digits, by the exact rounding.
  EXPECT_GT(topTaken, topTexts / 3);
}

}  // namespace
}  // namespace kalmirox::text
