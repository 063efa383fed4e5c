#include "listing/line_breaks.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.h"

namespace kalmirox::listing {
namespace {

constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t softBreak = 141;

// The offset of the first byte 10 or 141 at or after `from`, or the size when
// there is none.
std::size_t nextBreakByte(std::span<const std::uint8_t> bytes, std::size_t from) {
  auto breakBytes = [](auto v) { return (v == lineFeed) | (v == softBreak); };
  auto isBreakByte = [](std::uint8_t byte) { return byte == lineFeed || byte == softBreak; };
  std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text::findFirstHit(view, from, breakBytes, isBreakByte);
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
