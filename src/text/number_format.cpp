// The text forms of numbers.
#include <charconv>
#include <cstdlib>

#include "text/text.h"

namespace kalmirox::text {
namespace {

// The decimal digits of |value| with no leading zeros; the magnitude is taken in
// 32 bits unsigned, so that -2147483648 has one too.
std::to_chars_result integerDigits(char* first, char* last, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  return std::to_chars(first, last, magnitude);
}

}  // namespace

NumberText formatInteger(std::int32_t value) {
  NumberText text;
  text.bytes[0] = value < 0 ? '-' : ' ';
  auto result = integerDigits(text.bytes.data() + 1, text.bytes.data() + text.bytes.size(), value);
  text.size = static_cast<std::uint8_t>(result.ptr - text.bytes.data());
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

}  // namespace kalmirox::text
