// What the number reading and the numeric field shortcut share inside the text
// module, inline so that each of them gets it without a call. Not part of the
// module's interface (text/text.h).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kalmirox::text::detail {

// 10^0 to 10^22: the powers of ten that are exact doubles.
constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers up to this size are exact doubles.
constexpr std::uint64_t exactIntegerLimit = std::uint64_t{1} << 53;

__extension__ using UInt128 = unsigned __int128;

// base^0 to base^(N-1), worked out when the program is built.
template <class T, std::size_t N>
constexpr std::array<T, N> powersOf(T base) {
  std::array<T, N> powers{};
  T power = 1;
  for (auto& p : powers) {
    p = power;
    power *= base;
  }
  return powers;
}

// 10^0 to 10^19: the powers of ten below 2^64.
constexpr std::array<std::uint64_t, 20> powersOfTen = powersOf<std::uint64_t, 20>(10);

// The decimal digits of 1 <= n < 2^64: the bit width times log10 2, rounded down, is
// the count or one less; 1233 / 2^12 lies just below log10 2.
constexpr int digitCount(std::uint64_t n) {
  const int guess = (std::bit_width(n) * 1233) >> 12;
  return guess + (guess < 20 && n >= powersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}
static_assert(digitCount(1) == 1 && digitCount(9) == 1 && digitCount(10) == 2 &&
              digitCount(999'999'999'999'999'999) == 18 &&
              digitCount(1'000'000'000'000'000'000) == 19 && digitCount(~std::uint64_t{0}) == 20);

// 5^0 to 5^32. The exact 16-digit roundings scale a double's significand m < 2^53
// by one of them: m * 5^32 < 2^128 still.
constexpr std::array<UInt128, 33> powersOfFive = powersOf<UInt128, 33>(5);
static_assert(powersOfFive.back() < (UInt128{1} << 75));

// A carriage return is no leading blank, though decimal mode ignores it further on.
constexpr bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The bytes before the first that is no leading blank of a reading (a space, a tab or
// a line feed). Right-aligned field texts begin with runs of spaces: eight bytes are
// compared at once, and the spaces at the front of the first other word are counted
// from its bits.
inline std::size_t leadingBlankCount(std::string_view bytes) {
  std::size_t start = 0;
  if constexpr (std::endian::native == std::endian::little) {  // the first byte lowest
    constexpr std::uint64_t eightSpaces = 0x2020'2020'2020'2020;
    for (std::uint64_t word = 0; bytes.size() - start >= sizeof word; start += sizeof word) {
      std::memcpy(&word, bytes.data() + start, sizeof word);
      if (std::uint64_t others = word ^ eightSpaces; others != 0) {  // bytes other than spaces
        start += static_cast<std::size_t>(std::countr_zero(others) / 8);
        break;
      }
    }
  }
  while (start < bytes.size() && isLeadingBlank(bytes[start])) ++start;
  return start;
}

// A text of the plain form that numeric fields mostly hold: an optional sign, then
// digits with at most one point among them, and nothing else; no more than 19 bytes
// after the sign, so that the digits always fit. |value| = digits / 10^fractionDigits.
struct PlainDecimal {
  std::string_view body;  // the bytes after the sign: the digits and the point
  bool negative = false;
  std::uint64_t digits = 0;  // all of them as one integer
  std::size_t point = 0;     // the point's offset in body: body.size() when there is none
  int count = 0;             // of digits
  int fractionDigits = 0;    // the digits after the point

  bool hasPoint() const { return point < body.size(); }
};

// Whether each of a word's eight bytes is a digit, "0" (30 hex) to "9" (39 hex): no
// byte lies below 30 hex, which the subtraction would show in its top bit or by a
// borrow into the next byte's, nor above 39 hex, which adding 46 hex would show so
// (a byte from 80 hex on has its top bit set after the subtraction).
constexpr bool eightDigits(std::uint64_t word) {
  constexpr std::uint64_t topBits = 0x8080'8080'8080'8080;
  return (((word - 0x3030'3030'3030'3030) | (word + 0x4646'4646'4646'4646)) & topBits) == 0;
}

// The value of eight digit bytes loaded as a little-endian word, the first digit the
// lowest byte: pairs of digits joined in the low byte of each 16-bit lane, then the
// four pairs put together by two multiplications that each place two of them.
constexpr std::uint64_t eightDigitsValue(std::uint64_t word) {
  word -= 0x3030'3030'3030'3030;
  word = word * 10 + (word >> 8);  // lane i: digit 2i * 10 + digit 2i+1, below 100
  constexpr std::uint64_t pairMask = 0x0000'00FF'0000'00FF;
  constexpr std::uint64_t firstAndThird = 100 + (std::uint64_t{1'000'000} << 32);
  constexpr std::uint64_t secondAndFourth = 1 + (std::uint64_t{10'000} << 32);
  return ((word & pairMask) * firstAndThird + ((word >> 16) & pairMask) * secondAndFourth) >> 32;
}
static_assert(eightDigitsValue(0x3837'3635'3433'3231) == 12'345'678);  // "12345678"
static_assert(eightDigitsValue(0x3030'3030'3030'3039) == 90'000'000);  // "90000000"
static_assert(eightDigits(0x3837'3635'3433'3231) && !eightDigits(0x3837'3635'342E'3231) &&
              !eightDigits(0x3837'3635'3433'3A31) && !eightDigits(0xB837'3635'3433'3231));

// Appends the digits from `from` on to `value`, eight at a time while eight are left;
// returns the first other byte (or `end`). The digits must fit in 64 bits.
inline const char* takeDigits(const char* from, const char* end, std::uint64_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t word; end - from >= 8; from += 8) {
      std::memcpy(&word, from, sizeof word);
      if (!eightDigits(word)) break;
      value = value * 100'000'000 + eightDigitsValue(word);
    }
  }
  for (; from != end; ++from) {
    const unsigned digit = static_cast<unsigned char>(*from) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return from;
}

// The same by offsets in `bytes`, byte by byte: the plain texts that readNumber is
// given mostly hold a few digits each side of the point, for which the test of a
// word costs more than it saves.
inline std::size_t takeDigitsByBytes(std::string_view bytes, std::size_t offset,
                                     std::uint64_t& value) {
  for (; offset < bytes.size(); ++offset) {
    const unsigned digit = static_cast<unsigned char>(bytes[offset]) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return offset;
}

// The plain form of `window` (which starts after the leading blanks), or nothing.
inline std::optional<PlainDecimal> scanPlainDecimal(std::string_view window) {
  constexpr std::size_t plainDigitLimit = 19;  // 10^19 - 1 < 2^64
  PlainDecimal plain;
  if (!window.empty() && (window.front() == '-' || window.front() == '+')) {
    plain.negative = window.front() == '-';
    window.remove_prefix(1);
  }
  // Digits and point together no more than the digit limit: the digits fit.
  if (window.size() > plainDigitLimit) return std::nullopt;
  plain.body = window;
  plain.point = takeDigitsByBytes(window, 0, plain.digits);
  plain.count = static_cast<int>(window.size());
  if (plain.point < window.size()) {
    if (window[plain.point] != '.' ||
        takeDigitsByBytes(window, plain.point + 1, plain.digits) != window.size()) {
      return std::nullopt;
    }
    --plain.count;
    plain.fractionDigits = plain.count - static_cast<int>(plain.point);
  }
  return plain;
}

}  // namespace kalmirox::text::detail
