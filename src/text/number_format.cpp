// The text forms of numbers.
//
// A double is shown by its 16 significant digits, rounded to the nearest 16-digit
// decimal of its exact binary value, ties to even (text/number_core.h). Nothing here
// needs the math library (text/number_reading.cpp says why).
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "text/byte_scan.h"
#include "text/number_core.h"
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

// A finite, non-zero magnitude rounded to 16 significant digits: it is
// 0.d1...d16 * 10^point, d1 not "0". The first `count` digits end with the last
// one that is not "0"; the digits after them are zeros.
struct RoundedDecimal {
  std::array<char, doubleDigits> digits{};
  int count = 0;
  int point = 0;
};

// Whether x * factor >> shift is x / divisor for every x below limit.
constexpr bool dividesByMultiplying(std::uint64_t limit, std::uint64_t divisor,
                                    std::uint64_t factor, int shift) {
  for (std::uint64_t x = 0; x < limit; ++x) {
    if ((x * factor >> shift) != x / divisor) return false;
  }
  return true;
}
static_assert(dividesByMultiplying(10'000, 100, 10486, 20));
static_assert(dividesByMultiplying(100, 10, 103, 10));

// The eight digits of n < 10^8 as the bytes of a word, the first digit lowest, each
// from 0 to 9. The digits are split in halves, then all lanes at once in quarters
// and in single digits, dividing by multiplications proven above; no lane's
// product reaches into the next.
constexpr std::uint64_t eightDigitValues(std::uint32_t n) {
  std::uint64_t halves = n / 10'000 | std::uint64_t{n % 10'000} << 32;      // 32-bit lanes
  std::uint64_t hundreds = (halves * 10486 >> 20) & 0x0000'007F'0000'007F;  // lane / 100
  std::uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;      // 16-bit lanes
  std::uint64_t tens = (quarters * 103 >> 10) & 0x000F'000F'000F'000F;      // lane / 10
  return tens | (quarters - tens * 10) << 8;                                // 8-bit lanes
}
static_assert(eightDigitValues(12'345'678) == 0x0807'0605'0403'0201);
static_assert(eightDigitValues(90'000'100) == 0x0000'0100'0000'0009);

// The digits of such a word as "0" to "9", the lowest byte first.
void putDigitBytes(char* out, std::uint64_t values) {
  values += 0x3030'3030'3030'3030;  // "0" in every byte
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &values, sizeof values);  // one store
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(values >> (8 * i));
  }
}

// The digits of 10^15 <= n < 10^16, with `point`.
void setDigits(RoundedDecimal& out, std::uint64_t n, int point) {
  std::uint64_t high = eightDigitValues(static_cast<std::uint32_t>(n / 100'000'000));
  std::uint64_t low = eightDigitValues(static_cast<std::uint32_t>(n % 100'000'000));
  putDigitBytes(out.digits.data(), high);
  putDigitBytes(out.digits.data() + 8, low);
  // Zeros at the end are zero bytes at the top; the first digit is not "0".
  auto zeroBytes = [](std::uint64_t word) { return std::countl_zero(word) >> 3; };
  out.count = low != 0 ? doubleDigits - zeroBytes(low) : 8 - zeroBytes(high);
  out.point = point;
}

RoundedDecimal roundedDecimal(const detail::SixteenDigits& rounded) {
  RoundedDecimal out;
  setDigits(out, rounded.digits, rounded.point);
  return out;
}

RoundedDecimal roundToSixteenDigits(double magnitude) {
  return roundedDecimal(detail::sixteenDigits(magnitude));
}

// Writes a number text byte by byte, in place, into room for a NumberText's bytes;
// no byte after the text is written.
class TextBuilder {
 public:
  explicit TextBuilder(char* out) : next_(out) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  void put(char byte) { *next_++ = byte; }
  // Up to 16 bytes: copied without a call, which would cost more than the copy.
  void put(std::string_view bytes) {
    byte_scan::copyShort(next_, bytes.data(), bytes.size());
    next_ += bytes.size();
  }
  // The first `count` of the 16 digits.
  void putLeading(const std::array<char, doubleDigits>& digits, int count) {
    put(std::string_view(digits.data(), static_cast<std::size_t>(count)));
  }
  void putZeros(int count) { next_ = std::fill_n(next_, count, '0'); }
  char* end() const { return next_; }

 private:
  char* next_;  // the longest form, 23 bytes, fits
};

// The body of a rounded decimal: fixed while the point lies no more than 16 places
// from the digits' ends, else d1.d2...dnD+XX with at least two exponent digits.
void putBody(TextBuilder& out, const RoundedDecimal& number) {
  std::string_view digits(number.digits.data(), static_cast<std::size_t>(number.count));
  int n = number.count;
  int point = number.point;
  if (point <= doubleDigits && point - n >= -doubleDigits) {
    if (point > 0) {  // the first `point` of the 16 digits (zeros past the n), then the rest
      out.putLeading(number.digits, point);
      if (point < n) {
        out.put('.');
        out.put(digits.substr(static_cast<std::size_t>(point)));
      }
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
  const int exponent = point - 1;
  const int size = exponent < 0 ? -exponent : exponent;  // 1 to 324
  out.put('D');
  out.put(exponent >= 0 ? '+' : '-');
  if (size >= 100) out.put(static_cast<char>('0' + size / 100));
  out.put(static_cast<char>('0' + size / 10 % 10));
  out.put(static_cast<char>('0' + size % 10));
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

char* putDoubleText(double value, char* out) {
  TextBuilder text(out);
  // Zero of either sign shows a blank; a not-a-number's sign follows its sign bit.
  text.put(std::signbit(value) && value != 0.0 ? '-' : ' ');
  if (!std::isfinite(value)) {
    text.put(nonFiniteBody(value));
  } else if (value == 0.0) {
    text.put('0');
  } else {
    putBody(text, roundToSixteenDigits(std::fabs(value)));
  }
  return text.end();
}

char* detail::putSixteenDigitsText(const SixteenDigits& rounded, bool negative, char* out) {
  TextBuilder text(out);
  text.put(negative ? '-' : ' ');
  putBody(text, roundedDecimal(rounded));
  return text.end();
}

NumberText formatDouble(double value) {
  NumberText text;
  text.size =
      static_cast<std::uint8_t>(putDoubleText(value, text.bytes.data()) - text.bytes.data());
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
