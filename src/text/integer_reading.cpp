#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/number_parts.h"
#include "text/text.h"

namespace kalmirox::text {

namespace {

// Nine digits are below 2^31: their value is a 32-bit integer and an exact double.
constexpr std::size_t straightDigitLimit = 9;

}  // namespace

std::int32_t readInteger32(const TextValue& text) {
  const std::string_view bytes = text.view();
  std::size_t at = detail::leadingBlankCount(bytes);
  // Blanks and then digits up to the end: the reading takes every digit (they lie
  // within its window) and nothing else, and its double is the integer itself.
  if (bytes.size() - at <= straightDigitLimit) {
    std::uint32_t value = 0;
    for (; at < bytes.size(); ++at) {
      const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) - '0');
      if (digit > 9) break;
      value = 10 * value + digit;
    }
    if (at == bytes.size()) return static_cast<std::int32_t>(value);
  }
  return toInteger32(readNumber(text));
}

}  // namespace kalmirox::text
