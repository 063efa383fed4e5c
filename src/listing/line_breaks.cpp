#include "listing/line_breaks.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kalmirox::listing {
namespace {

constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t softBreak = 141;

// The offset of the first byte 10 or 141 at or after `from`, or the size when
// there is none. Eight bytes at a time while none of them is one.
std::size_t nextBreakByte(std::span<const std::uint8_t> bytes, std::size_t from) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highBits = 0x8080808080808080u;
  auto hasZeroByte = [](std::uint64_t v) { return ((v - ones) & ~v & highBits) != 0; };
  std::size_t at = from;
  while (at + 8 <= bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    if (hasZeroByte(word ^ (lineFeed * ones)) || hasZeroByte(word ^ (softBreak * ones))) break;
    at += 8;
  }
  while (at < bytes.size() && bytes[at] != lineFeed && bytes[at] != softBreak) ++at;
  return at;
}

}  // namespace

void convertLineBreaks(text::TextValue& s) {
  std::size_t first = nextBreakByte(s.bytes(), 0);
  if (first == s.bytes().size()) return;
  // The converted text is never longer, so it is written over the old one from the
  // front: runs without break bytes move down whole.
  s.rewriteInPlace([first](std::span<std::uint8_t> text) {
    std::size_t out = first;
    std::size_t at = first;
    while (at < text.size()) {
      std::uint8_t byte = text[at++];
      if (byte == softBreak) text[out++] = carriageReturn;
      std::size_t runEnd = nextBreakByte(text, at);
      std::memmove(text.data() + out, text.data() + at, runEnd - at);
      out += runEnd - at;
      at = runEnd;
    }
    return out;
  });
}

}  // namespace kalmirox::listing
