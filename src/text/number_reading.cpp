// Reading numbers from texts, and the 32-bit conversions that memo block numbers
// and decimal counts go through.
//
// A reading examines at most `scanWindow` bytes; the end of the window, the end of
// the text and a NUL byte all end a number alike, so the work is bounded and no
// byte string can make it read past its end. The decimal digits are gathered into
// an integer significand and a power of ten, which text/number_core.h turns into
// the nearest double. The plain texts of numeric fields take a shorter way to the
// same double.
//
// Nothing here needs the math library: the tool links only the C library, which
// saves loading one more shared library at every start.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "text/number_core.h"
#include "text/number_parts.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

// Bytes examined by one reading, counted from the first byte after the leading
// blanks, or in radix mode from the first byte after the radix prefix "&".
constexpr std::size_t scanWindow = 255;
// Digits past this many significant ones count as zeros.
constexpr int significantDigitLimit = 18;
// The largest exponent size its digits can give.
constexpr int exponentCap = 32767;

// The largest finite double is 0.17976931348623157081... * 10^309. A significand of
// at most 18 digits, written as 0.s * 10^p, is at or above it exactly when p exceeds
// 309, or p is 309 and s padded to 18 digits is at least this.
constexpr int largestDoublePoint = 309;
constexpr std::uint64_t largestDoubleDigits = 179769313486231571;
// Below 0.1 * 10^-323 a value is less than half the smallest subnormal and rounds to 0.
constexpr int smallestDoublePoint = -323;

using detail::exactPowersOfTen;

constexpr std::uint64_t integerPowerOfTen(int k) {
  std::uint64_t power = 1;
  while (k-- > 0) power *= 10;
  return power;
}
constexpr bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The bytes of one reading. Past the window's end it yields NUL, which fits no
// rule and so ends a number exactly as an embedded NUL byte does.
class Scanner {
 public:
  explicit Scanner(std::string_view window) : window_(window) {}
  unsigned char peek() const {
    return offset_ < window_.size() ? static_cast<unsigned char>(window_[offset_]) : 0;
  }
  // The next byte that is not a blank; decimal mode ignores blanks wherever they stand.
  unsigned char peekPastBlanks() {
    while (isBlank(peek())) ++offset_;
    return peek();
  }
  void advance() { ++offset_; }

 private:
  std::string_view window_;
  std::size_t offset_ = 0;
};

// What decimal mode gathered: |value| = significand * 10^(shift + exponent).
struct DecimalNumber {
  bool negative = false;
  bool anyDigit = false;          // the mantissa holds at least one digit
  bool plainInteger = true;       // neither a point nor an exponent letter was taken
  std::uint64_t significand = 0;  // the first 18 significant digits, < 10^18
  int significantDigits = 0;
  int shift = 0;     // from digits after the point and from dropped digits before it
  int exponent = 0;  // the exponent's signed value, its size capped at exponentCap

  void takeDigit(int digit, bool afterPoint) {
    anyDigit = true;
    if (significantDigits == 0 && digit == 0) {
      if (afterPoint) --shift;  // a leading zero only places the point
    } else if (significantDigits < significantDigitLimit) {
      significand = significand * 10 + static_cast<std::uint64_t>(digit);
      ++significantDigits;
      if (afterPoint) --shift;
    } else if (!afterPoint) {
      ++shift;  // counted as a zero: it still moves the point
    }
  }
};

int takeExponent(Scanner& scan) {
  bool negative = false;
  unsigned char c = scan.peekPastBlanks();
  if (c == '+' || c == '-') {
    negative = c == '-';
    scan.advance();
  }
  int size = 0;
  while (isDigit(c = scan.peekPastBlanks())) {
    size = std::min(size * 10 + (c - '0'), exponentCap);
    scan.advance();
  }
  return negative ? -size : size;
}

// Takes sign, mantissa and exponent; the scanner is left on the byte that ends the number.
DecimalNumber scanDecimal(Scanner& scan) {
  DecimalNumber number;
  unsigned char c = scan.peekPastBlanks();
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    scan.advance();
  }
  bool afterPoint = false;
  for (;;) {
    c = scan.peekPastBlanks();
    if (isDigit(c)) {
      number.takeDigit(c - '0', afterPoint);
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      number.plainInteger = false;
    } else {
      break;
    }
    scan.advance();
  }
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    number.plainInteger = false;
    scan.advance();
    number.exponent = takeExponent(scan);
  }
  return number;
}

// The double nearest to significand * 10^power, for a significand other than 0.
// Failure 6 when the exact value is not below the largest finite double.
double nearestDouble(std::uint64_t significand, int digits, int power) {
  int point = digits + power;  // |value| = 0.s * 10^point
  if (point > largestDoublePoint ||
      (point == largestDoublePoint &&
       significand * integerPowerOfTen(significantDigitLimit - digits) >= largestDoubleDigits)) {
    failure::raiseFailure(failure::FailureCode::overflow);
  }
  if (point < smallestDoublePoint) return 0.0;
  return detail::nearestDouble(significand, power);
}

[[noreturn]] void suffixMismatch() { failure::raiseFailure(failure::FailureCode::typeMismatch); }

bool fitsInteger16(double value) { return value >= -32768.0 && value <= 32767.0; }
bool fitsInteger32(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

// Out of line, so that the plain texts do not pay for the registers this needs.
[[gnu::noinline]] double readDecimal(std::string_view window) {
  Scanner scan(window);
  DecimalNumber number = scanDecimal(scan);
  double value = 0.0;  // no digit, or only zeros: +0 whatever the sign
  if (number.significand != 0) {
    value =
        nearestDouble(number.significand, number.significantDigits, number.shift + number.exponent);
    if (number.negative && value != 0.0) value = -value;  // too small a value is +0 too
  }
  switch (scan.peekPastBlanks()) {
    case '%':
      if (!number.anyDigit || !number.plainInteger || !fitsInteger16(value)) suffixMismatch();
      break;
    case '&':
      if (!number.anyDigit || !number.plainInteger || !fitsInteger32(value)) suffixMismatch();
      break;
    default:  // "#" and "!" keep the double; anything else is no suffix
      break;
  }
  return value;
}

int radixDigit(unsigned char c, unsigned radix) {
  unsigned digit = 16;
  if (isDigit(c)) {
    digit = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    digit = c - 'A' + 10u;
  } else if (c >= 'a' && c <= 'f') {
    digit = c - 'a' + 10u;
  }
  return digit < radix ? static_cast<int>(digit) : -1;
}

// `window` starts after the radix prefix "&". No blanks are ignored here.
[[gnu::noinline]] double readRadix(std::string_view window) {
  Scanner scan(window);
  unsigned radix = 8;
  unsigned char c = scan.peek();
  if (c == 'H' || c == 'h') {
    radix = 16;
    scan.advance();
  } else if (c == 'O' || c == 'o') {
    scan.advance();
  }  // any other byte selects octal and is the first candidate digit
  bool negative = false;
  c = scan.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    scan.advance();
  }
  std::uint32_t digits = 0;  // the digits' value, modulo 2^32
  bool anyDigit = false;
  bool wide = false;  // the digits need more than 32 bits
  for (int digit; (digit = radixDigit(scan.peek(), radix)) >= 0; scan.advance()) {
    std::uint64_t next = std::uint64_t{digits} * radix + static_cast<std::uint64_t>(digit);
    wide = wide || next > std::numeric_limits<std::uint32_t>::max();
    digits = static_cast<std::uint32_t>(next);
    anyDigit = true;
  }
  unsigned char suffix = scan.peek();
  if (suffix == '&') {
    // The digits' value with its sign, which must be a 32-bit integer.
    std::int64_t value = negative ? -std::int64_t{digits} : std::int64_t{digits};
    if (!anyDigit || wide || !fitsInteger32(static_cast<double>(value))) suffixMismatch();
    return static_cast<double>(value);
  }
  std::uint32_t bits = negative ? 0u - digits : digits;
  // 0..FFFF is a 16-bit pattern, anything else a 32-bit one.
  double value =
      bits <= 0xFFFFu ? static_cast<std::int16_t>(bits) : static_cast<std::int32_t>(bits);
  if (suffix == '%' && (!anyDigit || wide || !fitsInteger16(value))) suffixMismatch();
  return value;
}

}  // namespace

double readNumber(TextArg text) {
  std::string_view bytes = text.view();
  std::size_t start = detail::leadingBlankCount(bytes);
  if (start == bytes.size()) return 0.0;
  if (bytes[start] == '&') return readRadix(bytes.substr(start + 1, scanWindow));
  std::string_view window = bytes.substr(start, scanWindow);
  // A numeric field's text is mostly of the plain form, which takes a shorter way
  // to the same double.
  if (std::optional<detail::PlainDecimal> plain = detail::scanPlainDecimal(window)) {
    return detail::plainValue(*plain);
  }
  return readDecimal(window);
}

std::int32_t toInteger32(double x) {
  // The values that round into the 32-bit range, halves to even: -2147483648.5
  // rounds to -2147483648, 2147483647.5 to 2147483648. NaN fails here too.
  if (!(x >= -2147483648.5 && x < 2147483647.5))
    failure::raiseFailure(failure::FailureCode::overflow);
  // The conversion drops the fraction, which is then exact: x and its whole part
  // differ by less than 1, in bits that x itself holds.
  auto whole = static_cast<std::int64_t>(x);
  double fraction = x - static_cast<double>(whole);
  bool odd = (whole & 1) != 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) ++whole;
  if (fraction < -0.5 || (fraction == -0.5 && odd)) --whole;
  return static_cast<std::int32_t>(whole);
}

int compareInteger32(std::int32_t a, std::int32_t b) { return (a > b) - (a < b); }

std::int32_t multiplyInteger32(std::int32_t a, std::int32_t b) {
  // Unsigned arithmetic wraps; the conversion back is modulo 2^32 as well.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

double powerOfTen(int k) {
  if (k >= 0 && k < static_cast<int>(exactPowersOfTen.size())) {
    return exactPowersOfTen[static_cast<std::size_t>(k)];
  }
  // 10^-324 lies below half the smallest subnormal, 10^309 above the largest double.
  if (k < smallestDoublePoint - 1) return 0.0;
  if (k >= largestDoublePoint) return std::numeric_limits<double>::infinity();
  return detail::nearestDouble(1, k);
}

}  // namespace kalmirox::text
