// The text forms of numbers.
//
// A double is shown by its 16 significant digits, rounded to the nearest 16-digit
// decimal of its exact binary value. Values from 10^-7 up to 10^16 get those digits
// exactly in 128-bit integer arithmetic; every other value, and any case the fast
// way does not settle, goes to std::to_chars, which rounds exactly as well.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "text/text.h"

namespace kalmirox::text {
namespace {

// Significant digits shown for a double.
constexpr int doubleDigits = 16;

// The decimal digits of |value| with no leading zeros; the magnitude is taken in
// 32 bits unsigned, so that -2147483648 has one too.
std::to_chars_result integerDigits(char* first, char* last, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  return std::to_chars(first, last, magnitude);
}

// A finite, non-zero magnitude rounded to 16 significant digits, trailing zeros
// dropped: it is 0.d1...dn * 10^point, with d1 and dn not "0".
struct RoundedDecimal {
  std::array<char, doubleDigits> digits{};
  int count = 0;
  int point = 0;
};

// Keeps the digits of `first`..`last` without their trailing zeros.
void keepDigits(RoundedDecimal& out, const char* first, const char* last) {
  while (last - first > 1 && last[-1] == '0') --last;
  out.count = static_cast<int>(last - first);
  std::copy(first, last, out.digits.begin());
}

// Divides the trailing zeros away. REQUIRES: n > 0.
template <std::uint64_t power>
void divideAway(std::uint64_t& n) {
  while (n % power == 0) n /= power;  // a constant divisor: multiplications only
}
// Field values have few significant digits: dividing their zeros away, a few at a
// time, leaves fewer digits to write.
std::uint64_t withoutTrailingZeros(std::uint64_t n) {
  divideAway<100'000'000>(n);
  divideAway<10'000>(n);
  divideAway<100>(n);
  divideAway<10>(n);
  return n;
}

__extension__ using UInt128 = unsigned __int128;

constexpr std::array<UInt128, 23> powersOfTen128 = [] {
  std::array<UInt128, 23> powers{};
  UInt128 power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();
constexpr std::uint64_t lowestSixteenDigits = 1'000'000'000'000'000;   // 10^15
constexpr std::uint64_t beyondSixteenDigits = 10'000'000'000'000'000;  // 10^16

// The exact way: magnitude = m * 2^q, and its 16 digits are m * 10^s / 2^-q rounded
// to an integer, for the s that puts that integer in 10^15..10^16. With s at most 22,
// m * 10^s stays below 2^127. False when the magnitude lies outside that reach.
bool roundExactly(double magnitude, RoundedDecimal& out) {
  auto bits = std::bit_cast<std::uint64_t>(magnitude);
  int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;  // subnormal: far out of reach anyway
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int q = biased - 1075;
  if (q > 1 || q < -120) return false;
  // floor(log10 |x|) is floor(e2 * log10 2) or one more, e2 being floor(log2 |x|).
  int point = static_cast<int>(std::floor((q + 52) * 0.30102999566398120)) + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {  // a wrong estimate is put right once
    int s = doubleDigits - point;
    if (s < 0 || s >= static_cast<int>(powersOfTen128.size())) return false;
    UInt128 scaled = UInt128{m} * powersOfTen128[static_cast<std::size_t>(s)];
    UInt128 whole = q >= 0 ? scaled << q : scaled >> -q;
    if (whole < lowestSixteenDigits) {
      --point;
    } else if (whole >= beyondSixteenDigits) {
      ++point;
    } else {
      auto n = static_cast<std::uint64_t>(whole);
      if (q < 0) {
        UInt128 rest = scaled & ((UInt128{1} << -q) - 1);
        UInt128 half = UInt128{1} << (-q - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;  // ties to even
      }
      if (n == beyondSixteenDigits) {  // carried through all 16 digits
        n = 1;
        ++point;
      }
      char* first = out.digits.data();
      char* last = std::to_chars(first, first + out.digits.size(), withoutTrailingZeros(n)).ptr;
      out.count = static_cast<int>(last - first);
      out.point = point;
      return true;
    }
  }
  return false;
}

// Any finite, non-zero magnitude: "d.ddddddddddddddde+XX" from std::to_chars.
RoundedDecimal roundToSixteenDigits(double magnitude) {
  RoundedDecimal out;
  if (roundExactly(magnitude, out)) return out;
  std::array<char, 32> text{};
  char* end = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                            std::chars_format::scientific, doubleDigits - 1)
                  .ptr;
  char* letter = std::find(text.data(), end, 'e');
  int exponent = 0;
  std::from_chars(letter + 2, end, exponent);
  if (letter[1] == '-') exponent = -exponent;
  text[1] = text[0];  // drop the point: the 16 digits are then text[1..16]
  keepDigits(out, text.data() + 1, letter);
  out.point = exponent + 1;
  return out;
}

// Writes a number text byte by byte, in place; `finish` sets its size.
class TextBuilder {
 public:
  explicit TextBuilder(NumberText& text) : text_(text), next_(text.bytes.data()) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  void put(char byte) { *next_++ = byte; }
  void put(std::string_view bytes) { next_ = std::copy(bytes.begin(), bytes.end(), next_); }
  void putZeros(int count) { next_ = std::fill_n(next_, count, '0'); }
  void putDecimal(int value) {
    next_ = std::to_chars(next_, text_.bytes.data() + text_.bytes.size(), value).ptr;
  }
  void finish() { text_.size = static_cast<std::uint8_t>(next_ - text_.bytes.data()); }

 private:
  NumberText& text_;
  char* next_;  // the longest form, 23 bytes, fits
};

// The body of a rounded decimal: fixed while the point lies no more than 16 places
// from the digits' ends, else d1.d2...dnD+XX with at least two exponent digits.
void putBody(TextBuilder& out, const RoundedDecimal& number) {
  std::string_view digits(number.digits.data(), static_cast<std::size_t>(number.count));
  int n = number.count;
  int point = number.point;
  if (point <= doubleDigits && point - n >= -doubleDigits) {
    if (point >= n) {
      out.put(digits);
      out.putZeros(point - n);
    } else if (point > 0) {
      out.put(digits.substr(0, static_cast<std::size_t>(point)));
      out.put('.');
      out.put(digits.substr(static_cast<std::size_t>(point)));
    } else {
      out.put('.');  // no "0" before the point
      out.putZeros(-point);
      out.put(digits);
    }
    return;
  }
  out.put(digits[0]);
  if (n > 1) {
    out.put('.');
    out.put(digits.substr(1));
  }
  int exponent = point - 1;
  out.put('D');
  out.put(exponent >= 0 ? '+' : '-');
  if (std::abs(exponent) < 10) out.put('0');
  out.putDecimal(std::abs(exponent));
}

// The body of an infinity or a not-a-number.
std::string_view nonFiniteBody(double value) {
  // The indefinite value: sign bit, all exponent bits and only the top mantissa bit.
  constexpr std::uint64_t indefinite = 0xFFF8'0000'0000'0000;
  if (std::isinf(value)) return "1.#INF";
  return std::bit_cast<std::uint64_t>(value) == indefinite ? "1.#IND" : "1.#NAN";
}

}  // namespace

NumberText formatInteger(std::int32_t value) {
  NumberText text;
  text.bytes[0] = value < 0 ? '-' : ' ';
  auto result = integerDigits(text.bytes.data() + 1, text.bytes.data() + text.bytes.size(), value);
  text.size = static_cast<std::uint8_t>(result.ptr - text.bytes.data());
  return text;
}

NumberText formatDouble(double value) {
  NumberText text;  // built in place: copying bytes just written would stall on them
  TextBuilder out(text);
  // Zero of either sign shows a blank; a not-a-number's sign follows its sign bit.
  out.put(std::signbit(value) && value != 0.0 ? '-' : ' ');
  if (!std::isfinite(value)) {
    out.put(nonFiniteBody(value));
  } else if (value == 0.0) {
    out.put('0');
  } else {
    putBody(out, roundToSixteenDigits(std::fabs(value)));
  }
  out.finish();
  return text;
}

DecimalDigits decimalDigits(std::int32_t value) {
  DecimalDigits digits;
  digits.negative = value < 0;
  auto result =
      integerDigits(digits.digits.data(), digits.digits.data() + digits.digits.size(), value);
  digits.count = static_cast<std::uint8_t>(result.ptr - digits.digits.data());
  return digits;
}

DecimalDigits decimalDigits(double value) {
  DecimalDigits digits;
  if (value == 0.0 || !std::isfinite(value)) {  // a value that is not finite has none: "0"
    digits.digits[0] = '0';
    digits.count = 1;
    return digits;
  }
  RoundedDecimal number = roundToSixteenDigits(std::fabs(value));
  digits.negative = value < 0;
  std::copy_n(number.digits.begin(), number.count, digits.digits.begin());
  digits.count = static_cast<std::uint8_t>(number.count);
  digits.exponent = static_cast<std::int16_t>(number.point - number.count);
  return digits;
}

DecimalDigits roundDigits(const DecimalDigits& digits, int keep) {
  DecimalDigits rounded = digits;
  keep = std::max(keep, 0);
  if (keep < digits.count) {
    rounded.count = static_cast<std::uint8_t>(keep);
    rounded.exponent = static_cast<std::int16_t>(digits.exponent + (digits.count - keep));
    if (digits.digits[static_cast<std::size_t>(keep)] >= '5') {
      // Nines that carry become zeros, which the trailing-zero rule below drops.
      int last = keep - 1;
      while (last >= 0 && rounded.digits[static_cast<std::size_t>(last)] == '9') {
        rounded.digits[static_cast<std::size_t>(last)] = '0';
        --last;
      }
      if (last >= 0) {
        ++rounded.digits[static_cast<std::size_t>(last)];
      } else {  // every kept digit carried, or none was kept: 10^k
        rounded.digits[0] = '1';
        rounded.count = 1;
        rounded.exponent = static_cast<std::int16_t>(rounded.exponent + keep);
      }
    } else if (keep == 0) {  // rounded to zero
      rounded.digits[0] = '0';
      rounded.count = 1;
      rounded.exponent = 0;
      return rounded;
    }
  }
  while (rounded.count > 1 && rounded.digits[rounded.count - 1u] == '0') {
    --rounded.count;
    ++rounded.exponent;
  }
  return rounded;
}

}  // namespace kalmirox::text
