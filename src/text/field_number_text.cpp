// The shortcut from a numeric field's digits to its printed digits.
//
// The general way reads the text to a double, divides it by 10^decimalPower and
// prints the quotient's 16 correctly rounded significant digits. For most field
// texts those digits are the text's own, and the shortcut prints them without the
// double where the steps below show that they are. The other plain texts take the
// general way's own steps from the digits already read (the double readNumber makes
// of them, divided the same way); texts of any other form are left to the caller.
//
// Let x be the exact value: the text's digits as an integer N, times 10^-k, where k
// is the count of digits after the point plus decimalPower. Let x have at most 16
// significant digits, and 10^(P-1) <= x < 10^P.
//
// 1. The general way's double y is the double nearest to x. readNumber gives the
//    nearest double to a text of up to 18 significant digits, and a division by
//    10^0 = 1 changes nothing. With decimalPower above 0 and no point, N is at most
//    2^53 and reads exactly, and one IEEE division by the exact 10^decimalPower gives
//    the double nearest to N / 10^decimalPower. (A point and a division would round
//    twice: such texts are not taken straight.)
// 2. With 2^e <= x < 2^(e+1), the doubles there, 2^(e+1) included, lie u = 2^(e-52)
//    apart, so |y - x| <= u/2.
// 3. When u < 10^(P-16), y lies nearer to x than half a unit of its 16th digit.
//    Then y is in x's decade: below 10^P, which x lies at least a unit below, and
//    above 10^(P-1), which x lies at least a unit above unless x = 10^(P-1). And x,
//    a 16-digit decimal of that decade, is the one nearest to y: the general way
//    prints x's digits.
// 4. x = 10^(P-1) itself may have y below it, in the decade beneath, which asks for
//    u < 10^(P-17); that never holds (u = 2^(e-52) > 10^(P-1) * 2^-53). Such x are
//    left to 6.
// 5. u < 10^(P-16) means e <= maxExponent(P), that is x < 2^(maxExponent(P) + 1). With
//    x's digits scaled to 18 places, D = x * 10^(18-P) with 10^17 <= D < 10^18, that is
//    D < reach(P) = 2^(maxExponent(P) + 1) * 10^(18-P), rounded up. The lower part of
//    each decade passes; between 10 and 100 the values below 64 do.
// 6. For N at most 2^53, y = N / 10^k is worked out, one IEEE division of two exact
//    doubles as in 1, and its 16 digits exactly: y = m * 2^q, and Y = y * 10^(16-P)
//    = m * 5^(16-P) * 2^(q+16-P) in 128 bits, split into its whole part and the rest,
//    rounded to nearest, halves to even, as the general way rounds the same Y. When
//    10^15 <= Y (y is in x's decade, the one whose 16 digits the general way prints)
//    and Y rounds to X = x * 10^(16-P), the general way prints x's digits; otherwise
//    it prints Y's: 99.99's double is 99.98999999999999488..., nearer to
//    99.98999999999999 than to 99.99. The one pass takes this for every such N and
//    does not ask 5 first: which part of its decade a value lies in is a branch that
//    misses for every other value of a column. 5 serves N above 2^53.
// 7. A whole x of at most 2^53 (no point, no division) is a double: y = x.
// 8. The digits the general way then prints are x's, in its fixed form, P <= 16 and no
//    more than 16 places from the point to the last digit: the text's own digits
//    without the zeros in front and, after the point, at the end; with the point
//    moved decimalPower places to the left (a text with a division has none), and
//    no "0" in front of it. x of the exponent form takes the general way's steps.
//
// Texts under decimalPower 0, which numeric fields mostly have, are read and decided
// in one pass over their bytes (oneDivisorNumberText below); the others, and those that
// pass does not show to be plain, take the byte by byte steps that follow it.
#include "text/field_number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "text/byte_scan.h"
#include "text/number_core.h"
#include "text/number_parts.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using detail::UInt128;

// The decades the fixed form reaches (8 above): from 10^-16 (P = -15) up to 10^16.
constexpr int lowestPoint = -15;
constexpr int highestPoint = 16;
constexpr int shownDigits = 16;

using detail::powersOfTen;
constexpr std::uint64_t lowestEighteenDigits = powersOfTen[17];
using detail::digitCount;
using detail::exactIntegerLimit;
constexpr int highestDecimalPower = 9;

constexpr UInt128 powerOfTen128(int k) {
  UInt128 power = 1;
  while (k-- > 0) power *= 10;
  return power;
}

constexpr int bitWidth(UInt128 n) {
  int width = 0;
  for (; n != 0; n >>= 1) ++width;
  return width;
}

// The largest e with 2^(e-52) < 10^(P-16). For P-16 = j: 2^a < 10^j holds up to
// a = bit_width(10^j) - 1 for j > 0 (10^j is no power of two), a = -1 for j = 0, and
// a = -bit_width(10^-j) for j < 0 (then 2^-a > 10^-j).
constexpr int maxExponent(int point) {
  int j = point - 16;
  int a = j > 0 ? bitWidth(powerOfTen128(j)) - 1 : j == 0 ? -1 : -bitWidth(powerOfTen128(-j));
  return a + 52;
}

// reach(P) = 2^(maxExponent(P) + 1) * 10^(18-P), rounded up: the 18-digit D below
// which the decade's values are near enough to their doubles.
constexpr std::uint64_t reach(int point) {
  int b = maxExponent(point) + 1;
  UInt128 scale = powerOfTen128(18 - point);  // at most 10^33
  UInt128 bound = b >= 0 ? scale << b : (scale + (UInt128{1} << -b) - 1) >> -b;
  return static_cast<std::uint64_t>(bound);
}

constexpr std::array<std::uint64_t, highestPoint - lowestPoint + 1> reaches = [] {
  std::array<std::uint64_t, highestPoint - lowestPoint + 1> bounds{};
  for (int point = lowestPoint; point <= highestPoint; ++point) {
    bounds[static_cast<std::size_t>(point - lowestPoint)] = reach(point);
  }
  return bounds;
}();
// Between 10 and 100 (P = 2) the bound is 64; from 10^15 to 10^16 it is 2^52.
static_assert(reaches[2 - lowestPoint] == 64 * powersOfTen[16]);
static_assert(reaches[16 - lowestPoint] == (std::uint64_t{1} << 52) * 100);
// In every decade a lower part passes and an upper part does not.
static_assert([] {
  for (std::uint64_t bound : reaches) {
    if (bound <= lowestEighteenDigits || bound >= 10 * lowestEighteenDigits) return false;
  }
  return true;
}());

// m * 5^(16-P) < 2^53 * 2^72 for every P of the fixed form: 5^0 to 5^31 are used.
using detail::powersOfFive;
static_assert(powersOfFive.size() > shownDigits - lowestPoint);

// The 16 digits the general way prints for x = n / 10^k (6 above): those of y = n /
// 10^k, rounded exactly; digits 0 where they leave x's decade, below it or carried
// into the next, and for the smallest values (5 or the general way's steps decide
// those). REQUIRES: 1 <= n <= 2^53 of `count` digits, 1 <= k <= 22, lowestPoint <=
// count - k.
[[gnu::noinline]] detail::SixteenDigits quotientDigits(std::uint64_t n, int count, int k) {
  const double y = static_cast<double>(static_cast<std::int64_t>(n)) /
                   detail::exactPowersOfTen[static_cast<std::size_t>(k)];
  const auto bits = std::bit_cast<std::uint64_t>(y);  // y >= 10^-15: a normal double
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int q = static_cast<int>(bits >> 52) - 1075;
  const int point = count - k;
  const int s = shownDigits - point;  // 0 to 31
  const UInt128 scaled = UInt128{m} * powersOfFive[static_cast<std::size_t>(s)];
  const int shift = q + s;  // Y = y * 10^s = scaled * 2^shift, near X = x * 10^s < 10^16
  std::uint64_t digits = 0;
  if (shift >= 0) {
    digits = static_cast<std::uint64_t>(scaled << shift);  // Y is whole
  } else {
    // Y in 64.64 fixed point. Values below about 10^-12 need more than 64 bits of
    // fraction: left undecided.
    const int drop = -shift;
    if (drop > 64) return {};
    const UInt128 fixed = scaled << (64 - drop);
    const auto whole = static_cast<std::uint64_t>(fixed >> 64);
    const auto fraction = static_cast<std::uint64_t>(fixed);
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (whole < powersOfTen[shownDigits - 1]) return {};  // the decade beneath
    // Ties to even, without a branch: texts round up and down at random.
    digits = whole + ((fraction > half) | ((fraction == half) & (whole & 1)));
  }
  if (digits == powersOfTen[shownDigits]) return {};  // carried through all 16
  return {digits, point};
}

// x's own 16 digits and point, as the general way would print them.
detail::SixteenDigits ownDigits(std::uint64_t n, int count, int k) {
  return {n * powersOfTen[static_cast<std::size_t>(shownDigits - count)], count - k};
}

// Whether the bound on the doubles' spacing shows that the general way prints the
// digits of x = n / 10^k, rounded once (5 above). REQUIRES: n of `count` digits, k
// from 1 to 22, P = count - k from lowestPoint to highestPoint (the fixed form's
// decades, which the bounds cover).
inline bool nearItsDouble(std::uint64_t n, int count, int k) {
  if (count > 18) return false;  // the 18-place scale takes no more
  const std::uint64_t scaled = n * powersOfTen[static_cast<std::size_t>(18 - count)];
  return scaled != lowestEighteenDigits &&
         scaled < reaches[static_cast<std::size_t>(count - k - lowestPoint)];
}

// Whether the general way prints the digits of x = n / 10^k, rounded once (5 and 6
// above); the same REQUIRES.
inline bool printsOwnDigits(std::uint64_t n, int count, int k) {
  if (n > exactIntegerLimit) return nearItsDouble(n, count, k);
  const detail::SixteenDigits shown = quotientDigits(n, count, k);
  return shown.digits != 0 ? shown == ownDigits(n, count, k) : nearItsDouble(n, count, k);
}

// ---- the common texts, in one pass ----------------------------------------------

enum class Answer : std::uint8_t { shown, notPlain };

// Writes a number text's bytes at `out`; returns their end.
char* putNumberText(const NumberText& number, char* out) {
  byte_scan::copyShort(out, number.bytes.data(), number.size);
  return out + number.size;
}

// A whole text above 2^53, of `count` digits from `first` (not "0") to the text's end.
// Its double is not always its value, but the double's 16 digits are mostly the
// text's own first 16, or those with one added in the last place: what follows them
// rounded off. Then they are the text's own bytes, in the fixed form up to 16 digits
// and in the exponent form from 17 on, the last digit stepped up where they round
// up. Otherwise (a carry past the first digit, or a double further off) the general
// way's text.
[[gnu::noinline]] char* putLargeWholeText(const char* first, int count, std::uint64_t digits,
                                          bool negative, char* out) {
  // The double is a whole number too, below 10^19 < 2^64: its digits are rounded in
  // integers.
  const double value = detail::plainDigitsValue(digits, 0, false);
  const detail::SixteenDigits shown =
      detail::integerSixteenDigits(static_cast<std::uint64_t>(value));
  // With the shown digits in the same decade (16 <= count <= 19), shown.digits * 10^j -
  // digits for j = count - 16 lies in (-10^j, 0] where they are the text's first 16,
  // in (0, 10^j] where they are those one up; a product, not a division.
  const std::uint64_t scale = powersOfTen[static_cast<std::size_t>(count - shownDigits)];
  const auto over = static_cast<std::int64_t>(shown.digits * scale - digits);
  const auto reach = static_cast<std::int64_t>(scale);
  if (shown.point != count || over <= -reach || over > reach) {
    return putDoubleText(negative ? -value : value, out);
  }
  const int up = over > 0 ? 1 : 0;  // one added in the last place
  *out++ = negative ? '-' : ' ';
  if (count == shownDigits) {  // the fixed form: all the digits, nines that carry turned to zeros
    byte_scan::copyShort(out, first, static_cast<std::size_t>(count));
    char* digit = out + count - 1;
    out += count;
    if (up) {
      while (*digit == '9') *digit-- = '0';
      ++*digit;  // d1 takes no carry: the point stays
    }
    return out;
  }
  // d1 and the digits up to the last that is not "0": the text's, the last of them one
  // up where the nines after it carried (they are then zeros, dropped).
  int shownCount = shownDigits;
  for (std::uint64_t rest = shown.digits; rest % 10 == 0; rest /= 10) --shownCount;
  *out++ = first[0];
  if (shownCount > 1) {
    *out++ = '.';
    byte_scan::copyShort(out, first + 1, static_cast<std::size_t>(shownCount - 1));
    out += shownCount - 1;
  }
  out[-1] = static_cast<char>(out[-1] + up);  // without a branch: at random
  const int exponent = count - 1;             // 16 to 18
  *out++ = 'D';
  *out++ = '+';
  *out++ = static_cast<char>('0' + exponent / 10);
  *out++ = static_cast<char>('0' + exponent % 10);
  return out;
}

// A text under decimalPower 0, read in one pass: its number text, written at `out`,
// which is then its end; or what else. A text this pass does not show to be plain and
// in the fixed form is left to the byte by byte steps below, which decide it the same way.
// A `narrow` text, of at most 17 bytes, is always in the fixed form: its digits fit,
// at most 16 of them with a point, so P <= 15, and its last digit stands at most 16
// places after the point, so the tests for those are left out.
constexpr std::size_t narrowText = 17;
template <bool narrow>
Answer oneDivisorNumberText(std::string_view text, char*& out) {
  const char* const bytes = text.data();
  const char* const end = bytes + text.size();
  const char* at = bytes;
  while (at != end && *at == ' ') ++at;  // tabs and line feeds too: left to the steps below
  bool negative = false;
  if (at != end && (*at == '-' || *at == '+')) negative = *at++ == '-';
  if (!narrow && end - at > 19) return Answer::notPlain;  // 10^19 - 1 < 2^64: the digits fit
  const char* const body = at;
  const char* point = end;  // none
  std::uint64_t digits = 0;
  // The digits up to the point, then those after it: no test for the point per digit.
  auto readDigits = [&digits, end](const char* from) {
    return detail::takeDigits(from, end, digits);
  };
  at = readDigits(at);
  if (at != end) {
    if (*at != '.') return Answer::notPlain;
    point = at;
    if (readDigits(at + 1) != end) return Answer::notPlain;
  }
  if (digits == 0) {  // +0 whatever the sign, as for no digit at all
    *out++ = ' ';
    *out++ = '0';
    return Answer::shown;
  }
  // The first and the last digit other than 0: mostly no zero in front, none or one
  // at the end.
  auto isZero = [](char byte) { return byte == '0' || byte == '.'; };
  const char* first = body;
  while (isZero(*first)) ++first;
  const char* last = end - 1;
  while (isZero(*last)) --last;
  const bool fraction = point < last;  // a digit other than 0 after the point
  const int k = point != end ? static_cast<int>(end - point - 1) : 0;
  // The general way's own steps: the double readNumber makes of the digits, printed.
  auto general = [&] {
    out = putDoubleText(detail::plainDigitsValue(digits, k, negative), out);
    return Answer::shown;
  };
  if (k == 0) {  // a whole number: a double itself when it is at most 2^53 (7 above)
    if (digits > exactIntegerLimit) {
      out = putLargeWholeText(first, static_cast<int>(point - first), digits, negative, out);
      return Answer::shown;
    }
  } else {
    const int count = digitCount(digits);
    if (!narrow) {
      const int significant = static_cast<int>(last - first) + 1 - (first < point && fraction);
      const int point10 = count - k;  // P
      if (significant > shownDigits || point10 > highestPoint ||
          point10 - significant < -shownDigits) {
        return general();  // more than 16 digits, or the exponent form
      }
    }
    // Up to 2^53 the exact 16 digits, always: mostly the own ones, else printed as
    // they are (99.99 as 99.98999999999999). The bound of 5 would spare their work
    // for the lower part of each decade, but which part a value lies in is a branch
    // that misses for every other value of a column.
    if (digits > exactIntegerLimit) {
      if (!nearItsDouble(digits, count, k)) return general();
    } else {
      const detail::SixteenDigits shown = quotientDigits(digits, count, k);
      if (shown != ownDigits(digits, count, k)) {
        if (shown.digits == 0) {
          if (!nearItsDouble(digits, count, k)) return general();
        } else {
          out = detail::putSixteenDigitsText(shown, negative, out);
          return Answer::shown;
        }
      }
    }
  }
  // The own digits (8 above): from the first digit other than 0 (or the point, when
  // digits other than 0 follow it) to the last one (or to the point, when none does).
  const char* const from = fraction ? std::min(first, point) : first;
  const char* const to = fraction ? last + 1 : point;
  *out++ = negative ? '-' : ' ';
  byte_scan::copyShort(out, from, static_cast<std::size_t>(to - from));
  out += to - from;
  return Answer::shown;
}

// ---- any plain text, byte by byte ---------------------------------------------------

// The digits other than 0 of a plain text whose digits are not all 0: the first and
// the last, by their offsets in the text's body and by their digit indices (which
// count the digits alone, from 0, the point left out).
struct Significant {
  std::size_t firstAt = 0;
  std::size_t lastAt = 0;
  int first = 0;
  int last = 0;
};

Significant significantOf(const detail::PlainDecimal& plain) {
  auto isZero = [](char byte) { return byte == '0' || byte == '.'; };
  auto indexOf = [&plain](std::size_t offset) {
    return static_cast<int>(offset) - (offset > plain.point ? 1 : 0);
  };
  Significant digits;
  while (isZero(plain.body[digits.firstAt])) ++digits.firstAt;  // mostly no zero in front
  digits.lastAt = plain.body.size() - 1;
  while (isZero(plain.body[digits.lastAt])) --digits.lastAt;  // and none or one at the end
  digits.first = indexOf(digits.firstAt);
  digits.last = indexOf(digits.lastAt);
  return digits;
}

// When the general way prints x's own digits (1 to 8 above), the digit index
// before which x's point stands; nothing otherwise.
std::optional<int> straightSplit(const detail::PlainDecimal& plain, const Significant& digits,
                                 int decimalPower) {
  // Rounded once only (1 above).
  if (decimalPower != 0 && (plain.hasPoint() || plain.digits > exactIntegerLimit)) {
    return std::nullopt;
  }
  const int split = static_cast<int>(plain.point) - decimalPower;
  const int point = split - digits.first;  // P
  const int significant = digits.last - digits.first + 1;
  if (significant > shownDigits || point > highestPoint || point - significant < -shownDigits) {
    return std::nullopt;  // more than 16 digits, or the exponent form
  }
  const bool whole = split == plain.count;  // no point and no division
  if (whole ? plain.digits > exactIntegerLimit
            : !printsOwnDigits(plain.digits, plain.count - digits.first,
                               plain.fractionDigits + decimalPower)) {
    return std::nullopt;
  }
  return split;
}

// Appends body[from, to) at `out`; returns the end.
char* putBytes(char* out, std::string_view body, std::size_t from, std::size_t to) {
  byte_scan::copyShort(out, body.data() + from, to - from);
  return out + (to - from);
}

// The text of x's fixed form (7 above), whose point stands before digit `split`.
NumberText fixedForm(const detail::PlainDecimal& plain, const Significant& digits, int split,
                     int decimalPower) {
  NumberText text;
  char* out = text.bytes.data();
  *out++ = plain.negative ? '-' : ' ';
  const bool fraction = digits.last >= split;  // a digit other than 0 after x's point
  if (decimalPower == 0) {
    // x's point is the text's own, or there is none: the bytes shown lie together in
    // the text, from the first digit other than 0 (or the point) to the last one (or
    // to the point, when none follows it).
    std::size_t from = fraction ? std::min(digits.firstAt, plain.point) : digits.firstAt;
    std::size_t to = fraction ? digits.lastAt + 1 : plain.point;
    out = putBytes(out, plain.body, from, to);
  } else {  // the text has no point: the digits before x's point, ".", the rest
    if (digits.first < split) {
      out = putBytes(out, plain.body, digits.firstAt, static_cast<std::size_t>(split));
    }
    if (fraction) {
      *out++ = '.';
      for (int zero = split; zero < 0; ++zero) *out++ = '0';
      out = putBytes(out, plain.body, static_cast<std::size_t>(std::max(split, 0)),
                     digits.lastAt + 1);
    }
  }
  text.size = static_cast<std::uint8_t>(out - text.bytes.data());
  return text;
}

}  // namespace

namespace detail {

std::optional<int> ownDigitsPoint(const PlainDecimal& plain, int decimalPower) {
  if (plain.digits == 0) return std::nullopt;
  return straightSplit(plain, significantOf(plain), decimalPower);
}

}  // namespace detail

namespace {

// Any plain text, and any decimalPower: byte by byte. Apart from the one pass, which
// then needs fewer registers saved.
[[gnu::noinline]] std::optional<NumberText> stepByStepNumberText(std::string_view text,
                                                                 int decimalPower) {
  if (decimalPower < 0 || decimalPower > highestDecimalPower) return std::nullopt;
  std::optional<detail::PlainDecimal> plain =
      detail::scanPlainDecimal(text.substr(detail::leadingBlankCount(text)));
  if (!plain) return std::nullopt;
  if (plain->digits != 0) {
    const Significant digits = significantOf(*plain);
    if (std::optional<int> split = straightSplit(*plain, digits, decimalPower)) {
      return fixedForm(*plain, digits, *split, decimalPower);
    }
  }
  // The general way's own steps: the double readNumber makes of a plain text, divided.
  return formatDouble(detail::plainValue(*plain) /
                      detail::exactPowersOfTen[static_cast<std::size_t>(decimalPower)]);
}

}  // namespace

char* putFieldNumberText(std::string_view text, int decimalPower, char* out) {
  if (decimalPower == 0) {
    const Answer answer = text.size() <= narrowText ? oneDivisorNumberText<true>(text, out)
                                                    : oneDivisorNumberText<false>(text, out);
    switch (answer) {
      case Answer::shown:
        return out;
      case Answer::notPlain:
        break;
    }
  }
  std::optional<NumberText> shown = stepByStepNumberText(text, decimalPower);
  return shown ? putNumberText(*shown, out) : nullptr;
}

std::optional<NumberText> fieldNumberText(std::string_view text, int decimalPower) {
  NumberText shown;
  char* end = putFieldNumberText(text, decimalPower, shown.bytes.data());
  if (end == nullptr) return std::nullopt;
  shown.size = static_cast<std::uint8_t>(end - shown.bytes.data());
  return shown;
}

}  // namespace kalmirox::text
