// Numbers and texts: the numbers read from the front of texts, the 32-bit
// conversions, and the text forms that numbers are written in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text_value.h"

namespace kalmirox::text {

// The number at the front of the text as a double. A text that holds no number
// reads as 0. Failure 6 for a magnitude of the largest finite double or more,
// failure 13 for a "%" or "&" type suffix that the number does not meet.
double readNumber(TextArg text);
// x rounded to the nearest integer, halves to even; failure 6 outside the 32-bit range.
std::int32_t toInteger32(double x);
// toInteger32(readNumber(text)), failures included. A text of leading blanks and
// then up to nine digits alone (a memo field's block number, as tables hold it) is
// read straight: nine digits are below 2^31, so their value is the integer itself.
std::int32_t readInteger32(const TextValue& text);
// -1, 0 or 1 as a is less than, equal to or greater than b.
int compareInteger32(std::int32_t a, std::int32_t b);
// The low 32 bits of a * b, as a signed value. Never fails.
std::int32_t multiplyInteger32(std::int32_t a, std::int32_t b);
// 10 raised to the integer k: exact from 10^0 to 10^22 (the powers of ten that are
// doubles), the double nearest to it for every other k (0 and infinity far out).
// The listing's k is a decimal count's one-byte text read as a number: 0 to 9.
double powerOfTen(int k);

// ---- writing numbers as texts ---------------------------------------------------

// A number's text: a sign position ("-" or a blank) and its body. Not a store text:
// it lives only while the console writes it.
struct NumberText {
  std::array<char, 32> bytes{};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};

// The decimal digits of a number: |value| = digits * 10^exponent.
struct DecimalDigits {
  bool negative = false;
  std::array<char, 16> digits{};  // ASCII "0" to "9", `count` of them
  std::uint8_t count = 0;
  std::int16_t exponent = 0;
  std::string_view view() const { return {digits.data(), count}; }
};

NumberText formatInteger(std::int32_t value);  // 16-bit values take the same form
NumberText formatDouble(double value);
// The same bytes written at `out`, which has room for a NumberText's 32: their end.
char* putDoubleText(double value, char* out);
DecimalDigits decimalDigits(std::int32_t value);
DecimalDigits decimalDigits(double value);
// The digits rounded to `keep` significant digits, a half away from zero.
DecimalDigits roundDigits(const DecimalDigits& digits, int keep);

// ---- the shortcut for numeric fields --------------------------------------------

// The bytes of formatDouble(readNumber(text) / powerOfTen(decimalPower)) for a text
// of the plain form that numeric fields hold: leading blanks, an optional sign,
// digits with at most one point among them, and nothing after them. `decimalPower`
// is 0 to 9; 0 stands for no division as well, since x / 1 is x. For most such
// texts the bytes come straight from the digits: where the value has at most 16
// significant digits, is rounded to a double once only (a point in the text and a
// decimalPower above 0 would round twice), and lies so near that double that the
// double's 16 printed digits are the value's own (12.5, -1234.56, 0.05 and 99.98 are,
// 99.99 is not: it prints as 99.98999999999999): the double's 16 digits worked out
// exactly show it up to 2^53, a bound on the doubles' spacing above it, and whole
// texts above 2^53 round the integer their double holds (text/field_number_text.cpp
// shows why each holds). Where the exact digits are not the text's own they are
// printed; the other plain texts take the general way's own steps. Nothing for a text of any other
// form and for another decimalPower: the caller then takes the general way. It never fails (no
// plain text can fail to read) and takes no room.
std::optional<NumberText> fieldNumberText(std::string_view text, int decimalPower);
// The same bytes written at `out`, which has room for a NumberText's 32: their end,
// or nullptr where fieldNumberText gives nothing. No byte past the end is written.
char* putFieldNumberText(std::string_view text, int decimalPower, char* out);

}  // namespace kalmirox::text
